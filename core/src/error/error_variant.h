#pragma once

// The shape every error class of the core shares: one of a fixed set of
// alternatives, the structs of `Kinds` listed in `Kinds::Variant`, each
// with its own message. An error always holds one of them; there is no
// default error, since any default would read as a real failure.
//
//     struct ThingKinds {
//         struct Gone { std::string path; friend bool operator==(Gone const&, Gone const&) = default; };
//         using Variant = std::variant<Gone>;
//     };
//     class ThingError : public ErrorVariant<ThingKinds> {
//     public:
//         using ErrorVariant::ErrorVariant;
//         std::string message() const;
//     };
//     extern template class ErrorVariant<ThingKinds>; // instantiated in thing_error.cpp

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

template<typename Kinds>
class ErrorVariant : public Kinds {
public:
    using Variant = typename Kinds::Variant;

    template<typename V>
        requires std::is_constructible_v<Variant, V&&>
    ErrorVariant(V&& value)
        : m_value(std::forward<V>(value))
    {
    }

    // Out of line (error_variant_members.h, instantiated beside each
    // error's messages): GCC 12 reports false "may be used uninitialized"
    // errors when it inlines the copy of the variant into callers.
    ErrorVariant(ErrorVariant const&);
    ErrorVariant(ErrorVariant&&) noexcept;
    ErrorVariant& operator=(ErrorVariant const&);
    ErrorVariant& operator=(ErrorVariant&&) noexcept;
    ~ErrorVariant();

    Variant const& value() const { return m_value; }
    // The alternative's place in Kinds::Variant.
    std::size_t index() const { return m_value.index(); }
    template<typename V>
    bool is() const
    {
        return std::holds_alternative<V>(m_value);
    }
    template<typename V>
    V const* get_if() const
    {
        return std::get_if<V>(&m_value);
    }

    friend bool operator==(ErrorVariant const& a, ErrorVariant const& b) { return a.m_value == b.m_value; }

private:
    Variant m_value;
};

}

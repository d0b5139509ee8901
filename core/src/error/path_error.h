#pragma once

// Why a requested path or a new name was refused.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

class PathError {
public:
    struct LeavesProject {
        std::string path;
        friend bool operator==(LeavesProject const&, LeavesProject const&) = default;
    };
    struct AbsolutePath {
        std::string path;
        friend bool operator==(AbsolutePath const&, AbsolutePath const&) = default;
    };
    struct EmptyName {
        friend bool operator==(EmptyName const&, EmptyName const&) = default;
    };
    struct BadName {
        std::string name;
        friend bool operator==(BadName const&, BadName const&) = default;
    };
    using Variant = std::variant<LeavesProject, AbsolutePath, EmptyName, BadName>;

    // Only so that a value-or-error of nothing can hold one; every real
    // error is made from one of the variants.
    PathError() = default;
    // Out of line: GCC 12 reports false "may be used uninitialized" errors
    // when it inlines the copy of the variant into callers.
    PathError(PathError const&);
    PathError(PathError&&) noexcept;
    PathError& operator=(PathError const&);
    PathError& operator=(PathError&&) noexcept;
    ~PathError();
    template<typename V>
        requires std::is_constructible_v<Variant, V&&>
    PathError(V&& value)
        : m_value(std::forward<V>(value))
    {
    }

    static PathError leaves_project(std::string_view path) { return LeavesProject { std::string(path) }; }
    static PathError absolute_path(std::string_view path) { return AbsolutePath { std::string(path) }; }
    static PathError empty_name() { return EmptyName {}; }
    static PathError bad_name(std::string_view name) { return BadName { std::string(name) }; }

    Variant const& value() const { return m_value; }
    template<typename V>
    bool is() const { return std::holds_alternative<V>(m_value); }
    template<typename V>
    V const* get_if() const { return std::get_if<V>(&m_value); }

    std::string message() const;
    friend bool operator==(PathError const&, PathError const&) = default;

private:
    Variant m_value;
};

}

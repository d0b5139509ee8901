#pragma once

// A value-or-error holder. std::expected is missing from the libc++ that
// builds the shared core for the front end, so the core carries its own.

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

template<typename E>
struct Unexpected {
    E error;
};

template<typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error)
{
    return { std::forward<E>(error) };
}

template<typename T, typename E>
class [[nodiscard]] Expected {
public:
    using ValueType = T;
    using ErrorType = E;

    Expected(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Expected(E error)
        : m_storage(std::in_place_index<1>, std::move(error))
    {
    }
    template<typename U>
    Expected(Unexpected<U> error)
        : m_storage(std::in_place_index<1>, E(std::move(error.error)))
    {
    }

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        assert(ok() && "value() on an error result");
        return std::get<0>(m_storage);
    }
    T const& value() const&
    {
        assert(ok() && "value() on an error result");
        return std::get<0>(m_storage);
    }
    T&& value() &&
    {
        assert(ok() && "value() on an error result");
        return std::get<0>(std::move(m_storage));
    }
    E& error() &
    {
        assert(!ok() && "error() on a successful result");
        return std::get<1>(m_storage);
    }
    E const& error() const&
    {
        assert(!ok() && "error() on a successful result");
        return std::get<1>(m_storage);
    }
    E&& error() &&
    {
        assert(!ok() && "error() on a successful result");
        return std::get<1>(std::move(m_storage));
    }

    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }

private:
    std::variant<T, E> m_storage;
};

// A success holds no error at all, so E needs no default value: a
// default-made error would read as a real failure.
template<typename E>
class [[nodiscard]] Expected<void, E> {
public:
    using ValueType = void;
    using ErrorType = E;

    Expected() = default;
    Expected(E error)
        : m_error(std::move(error))
    {
    }
    template<typename U>
    Expected(Unexpected<U> error)
        : m_error(E(std::move(error.error)))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    void value() const { assert(ok() && "value() on an error result"); }
    E& error() &
    {
        assert(!ok() && "error() on a successful result");
        return *m_error;
    }
    E const& error() const&
    {
        assert(!ok() && "error() on a successful result");
        return *m_error;
    }
    E&& error() &&
    {
        assert(!ok() && "error() on a successful result");
        return std::move(*m_error);
    }

private:
    std::optional<E> m_error;
};

}

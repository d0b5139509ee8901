/*
 * Keeps a JSON value as a type tag, m_type, and a union, m_data, of which only the member the tag
 * names is alive; construction, copying, destruction and comparison switch on that tag. Object
 * members sit in a list in the order they were added, and a key may occur more than once. push
 * appends without looking, while find and set work on the last member with the key, and canonical
 * keeps that same one, so all three agree on which duplicate counts.
 */
#include "json/json.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>

namespace tarnwick::json {

Value::Value(bool value)
    : m_type(Type::Bool)
{
    m_data.b = value;
}

Value::Value(Number value)
    : m_type(Type::Number)
{
    new (&m_data.n) Number(value);
}

Value::Value(int value)
    : Value(Number::from_signed(value))
{
}

Value::Value(std::int64_t value)
    : Value(Number::from_signed(value))
{
}

Value::Value(std::uint64_t value)
    : Value(Number::from_unsigned(value))
{
}

Value::Value(double value)
    : Value(Number::from_float(value))
{
}

Value::Value(std::string value)
    : m_type(Type::String)
{
    // The union's string is raw storage until now, so it is built in place; assigning to it would
    // act on a string that was never constructed.
    new (&m_data.s) std::string(std::move(value));
}

Value::Value(std::string_view value)
    : m_type(Type::String)
{
    new (&m_data.s) std::string(value);
}

Value::Value(char const* value)
    : m_type(Type::String)
{
    new (&m_data.s) std::string(value);
}

Value::Value(Array value)
    : m_type(Type::Array)
{
    new (&m_data.a) Array(std::move(value));
}

Value::Value(Object value)
    : m_type(Type::Object)
{
    new (&m_data.o) Object(std::move(value));
}

Value Value::array()
{
    return Value(Array {});
}

Value Value::object()
{
    return Value(Object {});
}

Value::Value(Value const& other)
{
    copy_from(other);
}

Value& Value::operator=(Value const& other)
{
    if (this == &other)
        return *this;
    // Copy first: `other` may live inside this value.
    Value copy(other);
    // The copy is complete by now, so an allocation that throws above leaves this value as it was.
    destroy();
    move_from(std::move(copy));
    return *this;
}

void Value::destroy()
{
    switch (m_type) {
    case Type::String:
        std::destroy_at(&m_data.s);
        break;
    case Type::Array:
        std::destroy_at(&m_data.a);
        break;
    case Type::Object:
        std::destroy_at(&m_data.o);
        break;
    default:
        break;
    }
    // Falling back to Null keeps a second destroy from ending the same member twice.
    m_type = Type::Null;
    m_data.b = false;
}

// Builds into storage taken as raw: a string, array or object still alive here would be
// overwritten without its destructor running, so destroy has to come first.
void Value::copy_from(Value const& other)
{
    m_end = other.m_end;
    switch (other.m_type) {
    case Type::Null:
        m_data.b = false;
        break;
    case Type::Bool:
        m_data.b = other.m_data.b;
        break;
    case Type::Number:
        new (&m_data.n) Number(other.m_data.n);
        break;
    case Type::String:
        new (&m_data.s) std::string(other.m_data.s);
        break;
    case Type::Array:
        new (&m_data.a) Array(other.m_data.a);
        break;
    case Type::Object:
        new (&m_data.o) Object(other.m_data.o);
        break;
    }
    // The tag is set last, so a copy that throws midway never leaves it naming a member that was
    // not built.
    m_type = other.m_type;
}

// The type is checked by assert alone, here and in the accessors below, so callers test it first;
// a build with NDEBUG reads the union member regardless.
bool Value::as_bool() const
{
    assert(is_bool() && "as_bool on a value that is not a boolean");
    return m_data.b;
}

Number const& Value::as_number() const
{
    assert(is_number() && "as_number on a value that is not a number");
    return m_data.n;
}

std::string const& Value::as_string() const
{
    assert(is_string() && "as_string on a value that is not a string");
    return m_data.s;
}

std::string& Value::as_string()
{
    assert(is_string() && "as_string on a value that is not a string");
    return m_data.s;
}

Array const& Value::as_array() const
{
    assert(is_array() && "as_array on a value that is not an array");
    return m_data.a;
}

Array& Value::as_array()
{
    assert(is_array() && "as_array on a value that is not an array");
    return m_data.a;
}

Object const& Value::as_object() const
{
    assert(is_object() && "as_object on a value that is not an object");
    return m_data.o;
}

Object& Value::as_object()
{
    assert(is_object() && "as_object on a value that is not an object");
    return m_data.o;
}

Value const* Value::find(std::string_view key) const
{
    if (!is_object())
        return nullptr;
    auto const& members = m_data.o;
    // Searching from the back makes the latest duplicate win: in {"a":1,"a":2} the key "a" finds
    // 2.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->key == key)
            return &it->value;
    }
    return nullptr;
}

Value* Value::find(std::string_view key)
{
    return const_cast<Value*>(static_cast<Value const&>(*this).find(key));
}

// Replaces the value where the member stands, so its place in the order is kept, and so are
// earlier duplicates of the key.
Value& Value::set(std::string key, Value value)
{
    assert(is_object() && "set on a value that is not an object");
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return push(std::move(key), std::move(value));
}

// The reference returned points into the member list and holds only until the list next grows or
// is changed.
Value& Value::push(std::string key, Value value)
{
    assert(is_object() && "push of a member on a value that is not an object");
    auto& members = m_data.o;
    members.push_back(Member { std::move(key), std::move(value) });
    return members.back().value;
}

Value& Value::push(Value value)
{
    assert(is_array() && "push of an element on a value that is not an array");
    auto& elements = m_data.a;
    elements.push_back(std::move(value));
    return elements.back();
}

// m_end takes no part in the comparison here.
bool operator==(Value const& a, Value const& b)
{
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case Type::Null:
        return true;
    case Type::Bool:
        return a.m_data.b == b.m_data.b;
    case Type::Number:
        return a.m_data.n == b.m_data.n;
    case Type::String:
        return a.m_data.s == b.m_data.s;
    case Type::Array:
        return a.m_data.a == b.m_data.a;
    case Type::Object:
        return a.m_data.o == b.m_data.o;
    }
    return false;
}

// Array elements keep their order and are made canonical one by one; object members are also
// sorted by key. For example {"b":1,"a":2,"b":3} sorts to the indexes 1, 0, 2, index 0 is dropped
// because index 2 has the same key, and {"a":2,"b":3} remains.
Value Value::canonical() const
{
    if (is_array()) {
        Array elements;
        elements.reserve(m_data.a.size());
        for (auto const& element : m_data.a)
            elements.push_back(element.canonical());
        Value result(std::move(elements));
        result.m_end = m_end;
        return result;
    }
    if (!is_object())
        return *this;

    Object const& members = m_data.o;
    std::vector<std::size_t> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The sort must be stable: equal keys then stay in written order, which is what makes the last
    // of a run the latest.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return members[x].key < members[y].key; });

    Object sorted;
    sorted.reserve(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Of a run of equal keys only the last (the latest written) stays.
        if (i + 1 < order.size() && members[order[i]].key == members[order[i + 1]].key)
            continue;
        Member const& source = members[order[i]];
        Member member { source.key, source.value.canonical(), source.key_end, source.value_offset, source.value_length };
        sorted.push_back(std::move(member));
    }
    Value result(std::move(sorted));
    result.m_end = m_end;
    return result;
}

}

#include "json/json.h"

namespace tarnwick::json {

Number Number::from_unsigned(std::uint64_t value)
{
    Number number;
    number.m_kind = Kind::Unsigned;
    number.m_bits.u = value;
    return number;
}

Number Number::from_signed(std::int64_t value)
{
    if (value >= 0)
        return from_unsigned(static_cast<std::uint64_t>(value));
    Number number;
    number.m_kind = Kind::Signed;
    number.m_bits.i = value;
    return number;
}

Number Number::from_float(double value)
{
    Number number;
    number.m_kind = Kind::Float;
    number.m_bits.f = value;
    return number;
}

double Number::to_double() const
{
    switch (m_kind) {
    case Kind::Unsigned:
        return static_cast<double>(m_bits.u);
    case Kind::Signed:
        return static_cast<double>(m_bits.i);
    case Kind::Float:
        return m_bits.f;
    }
    return m_bits.f;
}

bool operator==(Number const& a, Number const& b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case Number::Kind::Unsigned:
        return a.m_bits.u == b.m_bits.u;
    case Number::Kind::Signed:
        return a.m_bits.i == b.m_bits.i;
    case Number::Kind::Float:
        return a.m_bits.f == b.m_bits.f;
    }
    return false;
}

}

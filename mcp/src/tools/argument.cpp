#include "tools/argument.h"

#include <cmath>

namespace tarnwick::mcp {

json::Value Number::property() const
{
    auto const whole = minimum >= 0 && std::floor(minimum) == minimum;
    return number_property(whole ? json::Number::from_unsigned(static_cast<std::uint64_t>(minimum)) : json::Number::from_float(minimum), description);
}

json::Value Choice::property() const
{
    return enum_property(values, description);
}

}

#include "tools/argument.h"

#include "util/white_space.h"

#include <cmath>
#include <string>

namespace tarnwick::mcp {

json::Value Number::property() const
{
    auto const whole = minimum >= 0 && std::floor(minimum) == minimum;
    return number_property(whole ? json::Number::from_unsigned(static_cast<std::uint64_t>(minimum)) : json::Number::from_float(minimum), description);
}

Expected<std::string, ToolError> NonBlankText::read(json::Value const& arguments) const
{
    auto text = optional_text_argument(arguments, name);
    if (!text || trim_white_space(*text).empty())
        return ToolError { std::string(refusal) };
    return std::string(*text);
}

json::Value Choice::property() const
{
    return enum_property(values, description);
}

}

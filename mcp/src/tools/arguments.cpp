#include "tools/arguments.h"

#include <algorithm>
#include <string>

namespace tarnwick::mcp {

Expected<std::string_view, ToolError> required_text_argument(json::Value const& arguments, std::string_view key)
{
    if (auto text = optional_text_argument(arguments, key))
        return *text;
    return ToolError { "\"" + std::string(key) + "\" is required and must be a string" };
}

std::optional<std::string_view> optional_text_argument(json::Value const& arguments, std::string_view key)
{
    auto const* value = arguments.find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string_view(value->as_string());
}

std::optional<std::string> optional_string_argument(json::Value const& arguments, std::string_view key)
{
    auto text = optional_text_argument(arguments, key);
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

Expected<void, ToolError> check_name_lengths(std::string_view key, std::string_view text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = std::min(text.find_first_of("/\\", start), text.size());
        if (auto length = end - start; length > longest_name) {
            return ToolError { "\"" + std::string(key) + "\" holds a name of " + std::to_string(length) + " bytes; a file or folder name can be at most "
                + std::to_string(longest_name) + " bytes" };
        }
        start = end + 1;
    }
    return {};
}

Expected<std::string_view, ToolError> required_path_argument(json::Value const& arguments, std::string_view key)
{
    auto text = required_text_argument(arguments, key);
    if (!text.ok())
        return text;
    if (auto fits = check_name_lengths(key, text.value()); !fits.ok())
        return fits.error();
    return text;
}

Expected<std::optional<std::string_view>, ToolError> optional_path_argument(json::Value const& arguments, std::string_view key)
{
    auto text = optional_text_argument(arguments, key);
    if (!text)
        return text;
    if (auto fits = check_name_lengths(key, *text); !fits.ok())
        return fits.error();
    return text;
}

std::optional<std::uint64_t> optional_whole_number(json::Value const& arguments, std::string_view key)
{
    auto const* value = arguments.find(key);
    if (!value || !value->is_number() || !value->as_number().is_unsigned())
        return std::nullopt;
    return value->as_number().as_unsigned();
}

std::optional<std::uint64_t> read_optional_index(json::Value const& arguments)
{
    return optional_whole_number(arguments, "index");
}

Expected<std::uint64_t, ToolError> required_index(json::Value const& arguments, IndexRefusal refusal)
{
    return required_whole_number(arguments, "index", refusal);
}

Expected<std::uint64_t, ToolError> required_whole_number(json::Value const& arguments, std::string_view key, IndexRefusal refusal)
{
    if (auto number = optional_whole_number(arguments, key))
        return *number;
    auto const named = "\"" + std::string(key) + "\" is required";
    if (refusal == IndexRefusal::Required)
        return ToolError { named };
    return ToolError { named + " and must be a whole number" };
}

std::optional<double> read_optional_number(json::Value const& arguments, std::string_view key)
{
    auto const* value = arguments.find(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->as_number().to_double();
}

std::optional<bool> optional_bool_argument(json::Value const& arguments, std::string_view key)
{
    auto const* value = arguments.find(key);
    if (!value || !value->is_bool())
        return std::nullopt;
    return value->as_bool();
}

bool read_optional_bool(json::Value const& arguments, std::string_view key)
{
    auto const* value = arguments.find(key);
    return value && value->is_bool() && value->as_bool();
}

Expected<std::optional<bool>, ToolError> read_true_or_false(json::Value const& arguments, std::string_view key)
{
    auto const* value = arguments.find(key);
    if (!value || value->is_null())
        return std::optional<bool> {};
    if (!value->is_bool())
        return must_be_true_or_false(key);
    return std::optional<bool> { value->as_bool() };
}

ToolError must_be_true_or_false(std::string_view key)
{
    return { "\"" + std::string(key) + "\" must be true or false" };
}

}

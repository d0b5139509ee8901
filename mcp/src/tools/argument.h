#pragma once

// One declaration per tool argument: its name, JSON type, description,
// whether it is required and its limits. A tool's input schema is made from
// its declarations (`schema_of`), and its handler reads each argument
// through the same declaration, so the schema and the reading cannot drift
// apart. The readings are those of arguments.h, with their texts.

#include "json/json.h"
#include "tools/arguments.h"
#include "tools/schema.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

enum class Need {
    Optional,
    Required,
};

// Whether a text names a path or a file name, whose names the system
// takes only up to longest_name bytes.
enum class Names {
    Any,
    Checked,
};

// A JSON string. A required one fails as required_text_argument does; an
// optional one that is not a string is not given. With Names::Checked it
// is refused as check_name_lengths refuses.
template<Need need = Need::Optional, Names names = Names::Any>
struct Text {
    std::string_view name;
    std::string_view description {};

    static constexpr bool required = need == Need::Required;
    json::Value property() const { return string_property(description); }
    auto read(json::Value const& arguments) const
    {
        if constexpr (names == Names::Checked && required)
            return required_path_argument(arguments, name);
        else if constexpr (names == Names::Checked)
            return optional_path_argument(arguments, name);
        else if constexpr (required)
            return required_text_argument(arguments, name);
        else
            return optional_text_argument(arguments, name);
    }
    // Whether the member is there at all, whatever its value.
    bool present(json::Value const& arguments) const { return arguments.find(name) != nullptr; }
    // An optional text as a text of its own.
    std::optional<std::string> read_owned(json::Value const& arguments) const
        requires(!required && names == Names::Any)
    {
        return optional_string_argument(arguments, name);
    }
};

// A path or a file name.
template<Need need = Need::Optional>
using Path = Text<need, Names::Checked>;

// A required JSON string with more than white space in it. Anything else
// (absent, blank, another type) is refused with `refusal`, the tool's own
// words for what the member should hold.
struct NonBlankText {
    std::string_view name;
    std::string_view description;
    std::string_view refusal;

    static constexpr bool required = true;
    json::Value property() const { return string_property(description); }
    Expected<std::string, ToolError> read(json::Value const& arguments) const;
};

// A JSON boolean where only true counts; anything else is false.
struct Flag {
    std::string_view name;
    std::string_view description {};

    static constexpr bool required = false;
    json::Value property() const { return boolean_property(description); }
    bool read(json::Value const& arguments) const { return read_optional_bool(arguments, name); }
    // True or false as given; any other value is not given.
    std::optional<bool> read_given(json::Value const& arguments) const { return optional_bool_argument(arguments, name); }
};

// A JSON boolean the tool refuses to guess (read_true_or_false).
struct TrueOrFalse {
    std::string_view name;
    std::string_view description {};

    static constexpr bool required = false;
    json::Value property() const { return boolean_property(description); }
    Expected<std::optional<bool>, ToolError> read(json::Value const& arguments) const { return read_true_or_false(arguments, name); }
};

// A whole number from `minimum`, and up to `maximum` when one is given.
// The reading is optional_whole_number's; a required one fails with the
// text `refusal` picks.
template<Need need = Need::Optional>
struct Whole {
    std::string_view name;
    std::string_view description;
    std::uint64_t minimum { 0 };
    std::optional<std::uint64_t> maximum {};
    IndexRefusal refusal { IndexRefusal::WholeNumber };

    static constexpr bool required = need == Need::Required;
    json::Value property() const
    {
        if (maximum)
            return bounded_integer_property(minimum, *maximum, description);
        return integer_property(minimum, description);
    }
    auto read(json::Value const& arguments) const
    {
        if constexpr (required)
            return required_whole_number(arguments, name, refusal);
        else
            return optional_whole_number(arguments, name);
    }
};

// Any JSON number from `minimum` (written as a whole number when it is
// one), read as a 64-bit float.
struct Number {
    std::string_view name;
    std::string_view description;
    double minimum { 0 };

    static constexpr bool required = false;
    json::Value property() const;
    std::optional<double> read(json::Value const& arguments) const { return read_optional_number(arguments, name); }
};

// A JSON string from a fixed list; the tool says what a text outside it
// means.
struct Choice {
    std::string_view name;
    std::string_view description;
    std::span<std::string_view const> values;

    static constexpr bool required = false;
    json::Value property() const;
    std::optional<std::string_view> read(json::Value const& arguments) const { return optional_text_argument(arguments, name); }
};

// A JSON array of `items` (an element schema of schema.h). Its tool walks
// the elements itself: the reading is the member as given, or null.
template<Need need = Need::Optional>
struct List {
    std::string_view name;
    std::string_view description;
    json::Value (*items)();
    std::optional<std::uint64_t> min_items {};

    static constexpr bool required = need == Need::Required;
    json::Value property() const { return array_property(items(), description, min_items); }
    json::Value const* read(json::Value const& arguments) const { return arguments.find(name); }
};

// The `properties` object of the declared arguments, sorted by name.
template<auto const&... declared>
json::Value properties_of()
{
    return properties({ NamedProperty { declared.name, declared.property() }... });
}

// The object schema of a tool's declared arguments: the properties sorted
// by name, the required ones in the order given.
template<auto const&... declared>
json::Value schema_of()
{
    std::array<std::string_view, sizeof...(declared)> required_names {};
    std::size_t count = 0;
    ((declared.required ? void(required_names[count++] = declared.name) : void()), ...);
    return object_schema(properties_of<declared...>(), std::span<std::string_view const>(required_names.data(), count));
}

}

// Reads arbitrary bytes; whatever the reader accepts must survive writing
// in both styles and reading again unchanged, and writing must be stable.

#include "json/decode.h"
#include "json/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Touches every value through the decoders too, so their message builders
// run on whatever the reader produced.
void describe_all(tarnwick::json::Value const& value)
{
    (void)tarnwick::json::describe(value);
    if (value.is_array()) {
        for (auto const& element : value.as_array())
            describe_all(element);
    }
    if (value.is_object()) {
        for (auto const& member : value.as_object())
            describe_all(member.value);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace tarnwick::json;
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto parsed = parse(text);
    if (!parsed.ok()) {
        require(!parsed.error().message.empty());
        require(parsed.error().position.known());
        return 0;
    }
    Value const& value = parsed.value();
    describe_all(value);

    for (auto style : { Style::Compact, Style::Pretty }) {
        std::string written = write(value, style);
        auto again = parse(written);
        require(again.ok());
        require(again.value() == value);
        require(write(again.value(), style) == written);
    }

    Value canonical = value.canonical();
    require(canonical.canonical() == canonical);
    if (value.is_object()) {
        // Each member's source span holds exactly its value's text.
        for (auto const& member : value.as_object()) {
            auto span = parse(text.substr(member.value_offset, member.value_length));
            require(span.ok());
            require(span.value() == member.value);
        }
    }
    return 0;
}

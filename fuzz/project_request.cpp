// Decodes arbitrary bytes as a project request: no crash, no position in a
// refusal, and the same answer for the parsed value and for its generic form
// (keys sorted, repeats collapsed), since the decoder must judge members in
// that order whatever order the text gave.

#include "wire/project_request_decode.h"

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

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto value = tarnwick::json::parse(text);
    if (!value.ok())
        return 0;

    auto decoded = tarnwick::decode_project_request(value.value());
    auto again = tarnwick::decode_project_request(value.value().canonical());
    require(decoded.ok() == again.ok());
    if (decoded.ok())
        return 0;
    require(!decoded.error().position.known());
    require(!decoded.error().message.empty());
    require(decoded.error().message == again.error().message);
    return 0;
}

// Reads arbitrary text as an agent's JSON configuration file (Claude Code's
// and Claude Desktop's), member by member as the connection writer does.
// A refusal must say why; an object written out must read back with the
// same members, byte for byte, and so must every member that is an object.

#include "agents/raw_object.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace tarnwick::mcp;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void check_round_trip(RawObject const& object, int depth)
{
    auto const text = render_raw_object(object, depth);
    auto again = read_raw_object(text);
    require(again.ok());
    require(again.value() == object);
    if (depth > 3)
        return;
    for (auto const& member : object.members()) {
        auto inner = read_member_object(&member.raw);
        if (inner.kind == MemberObject::Kind::Object)
            check_round_trip(inner.object, depth + 1);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto object = read_raw_object(text);
    if (!object.ok()) {
        require(object.error().message.starts_with("it isn't a JSON object ("));
        return 0;
    }
    check_round_trip(object.value(), 0);
    return 0;
}

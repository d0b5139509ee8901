#pragma once

// A JSON object held as its members' exact source text, so that an agent's
// configuration file can be rewritten member by member: every value that is
// not replaced goes back out byte for byte.

#include "agents/reason.h"
#include "util/expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::mcp {

class RawObject {
public:
    struct Member {
        std::string key;
        // The value's characters in the source, first to last.
        std::string raw;
        friend bool operator==(Member const&, Member const&) = default;
    };

    RawObject() = default;

    // Members in source order; a key given twice in the source stands once,
    // at its first place, with its last value.
    std::vector<Member> const& members() const { return m_members; }
    bool empty() const { return m_members.empty(); }

    // The raw text of `key`, or nullptr.
    std::string const* find(std::string_view key) const;
    // Replaces the value at the key's place, or appends the key at the end.
    void set(std::string_view key, std::string raw);

    friend bool operator==(RawObject const&, RawObject const&) = default;

private:
    std::vector<Member> m_members;
};

// The object of a whole file's text. Absent text, the empty text and text
// of Unicode white space only give the empty object. Otherwise the trimmed
// text must be exactly one JSON object; the error is "it isn't a JSON object
// (<reader message>)".
[[nodiscard]] Expected<RawObject, Reason> read_raw_object(std::optional<std::string_view> text);

// What a member holding an object turned out to be.
struct MemberObject {
    enum class Kind {
        // No such member, or the member is null.
        Absent,
        Object,
        // An array, a string, a number or a boolean.
        NotObject,
    };
    Kind kind { Kind::Absent };
    RawObject object;
};

// Reads a member's raw text (nullptr when the key is not there) as an object.
[[nodiscard]] MemberObject read_member_object(std::string const* raw);

// The object at nesting `depth` (0 for the top level): "{}" when empty,
// else one member per line indented (depth + 1) * 2 spaces as
// `"key": raw`, the closing brace indented depth * 2 spaces, LF line breaks.
[[nodiscard]] std::string render_raw_object(RawObject const& object, int depth);

}

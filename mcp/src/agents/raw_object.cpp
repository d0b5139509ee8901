/*
 * Holds a JSON object as an ordered list of keys with the raw text of their values, so one member
 * can be replaced while the others keep their exact spelling and order. Reading parses the text to
 * check it and locate the members, then slices them out; rendering lays out the object's own level
 * anew and copies each value as it is.
 */
#include "agents/raw_object.h"

#include "json/decode.h"
#include "json/json.h"
#include "util/white_space.h"

#include <algorithm>

namespace tarnwick::mcp {

// The pointer leads into the member list, so a later set() may overwrite or move what it points
// to.
std::string const* RawObject::find(std::string_view key) const
{
    auto it = std::find_if(m_members.begin(), m_members.end(), [&](Member const& member) { return member.key == key; });
    return it == m_members.end() ? nullptr : &it->raw;
}

void RawObject::set(std::string_view key, std::string raw)
{
    auto it = std::find_if(m_members.begin(), m_members.end(), [&](Member const& member) { return member.key == key; });
    if (it != m_members.end()) {
        it->raw = std::move(raw);
        return;
    }
    m_members.push_back(Member { std::string(key), std::move(raw) });
}

namespace {

// The members of a parsed object as raw slices of `text`.
RawObject raw_members(json::Object const& members, std::string_view text)
{
    RawObject object;
    // Offsets count from the start of `text`, so this must be the same trimmed view that
    // json::parse was given.
    for (auto const& member : members)
        object.set(member.key, std::string(text.substr(member.value_offset, member.value_length)));
    return object;
}

Expected<RawObject, json::Error> parse_raw_object(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return parsed.error();
    if (!parsed.value().is_object())
        return json::invalid_type(parsed.value(), "a map");
    return raw_members(parsed.value().as_object(), text);
}

}

Expected<RawObject, Reason> read_raw_object(std::optional<std::string_view> text)
{
    if (!text)
        return RawObject {};
    auto trimmed = trim_white_space(*text);
    if (trimmed.empty())
        return RawObject {};
    auto object = parse_raw_object(trimmed);
    if (!object.ok())
        return Reason { "it isn't a JSON object (" + object.error().text() + ")" };
    return std::move(object.value());
}

// A missing member and a JSON `null` both give the default MemberObject, while text that doesn't
// parse as an object is reported as NotObject.
MemberObject read_member_object(std::string const* raw)
{
    if (!raw)
        return {};
    auto trimmed = trim_white_space(*raw);
    if (trimmed == "null")
        return {};
    auto object = parse_raw_object(trimmed);
    if (!object.ok())
        return MemberObject { MemberObject::Kind::NotObject, {} };
    return MemberObject { MemberObject::Kind::Object, std::move(object.value()) };
}

// The opening brace gets no indent, because a nested object follows its key on the same line. At
// depth 1, members sit at 4 spaces and the closing brace at 2.
std::string render_raw_object(RawObject const& object, int depth)
{
    if (object.empty())
        return "{}";
    std::string const inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
    std::string text = "{\n";
    bool first = true;
    for (auto const& member : object.members()) {
        if (!first)
            text += ",\n";
        first = false;
        text += inner;
        json::write_string(text, member.key);
        text += ": ";
        text += member.raw;
    }
    text += '\n';
    text.append(static_cast<std::size_t>(depth) * 2, ' ');
    text += '}';
    return text;
}

}

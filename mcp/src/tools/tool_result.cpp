#include "tools/tool_result.h"

#include "util/utf8.h"
#include "protocol/tool_catalog.h"

#include <cstring>
#include <exception>
#include <string>
#include <utility>

namespace tarnwick::mcp {

namespace {

constexpr std::string_view unwritable = "the tool's answer could not be written as JSON";

void make_valid(std::string& text)
{
    if (!utf8::is_valid(text))
        text = utf8::lossy(text);
}

// Makes every key and text valid UTF-8 in place and answers whether every
// object already has its keys in strictly ascending order (so that no
// sorted copy is needed).
bool tidy(json::Value& value)
{
    bool sorted = true;
    switch (value.type()) {
    case json::Type::String:
        make_valid(value.as_string());
        break;
    case json::Type::Array:
        for (auto& element : value.as_array())
            sorted = tidy(element) && sorted;
        break;
    case json::Type::Object: {
        std::string const* previous = nullptr;
        for (auto& member : value.as_object()) {
            make_valid(member.key);
            if (previous && !(*previous < member.key))
                sorted = false;
            previous = &member.key;
            sorted = tidy(member.value) && sorted;
        }
        break;
    }
    default:
        break;
    }
    return sorted;
}

json::Value answer_result(json::Value answer)
{
    if (!tidy(answer))
        answer = answer.canonical();
    std::string text;
    try {
        text = json::write(answer, json::Style::Pretty);
    } catch (std::exception const&) {
        return tool_error_result(unwritable);
    }
    json::Value item = json::Value::object();
    item.push("text", json::Value(std::move(text)));
    item.push("type", json::Value("text"));
    json::Value content = json::Value::array();
    content.push(std::move(item));

    bool const structured = answer.is_object();
    json::Value result = json::Value::object();
    result.push("content", std::move(content));
    result.push("isError", json::Value(false));
    if (structured)
        result.push("structuredContent", std::move(answer));
    return result;
}

// Pretty JSON without its layout is the compact form: outside strings the
// pretty writer adds only spaces and line feeds, and inside them it writes
// no raw line feed, so the spaces there are the text's own.
void append_compact(std::string& out, std::string_view pretty)
{
    auto const start = out.size();
    out.resize(start + pretty.size());
    char* to = out.data() + start;
    char const* at = pretty.data();
    char const* const end = at + pretty.size();
    while (at < end) {
        char const c = *at;
        if (c == ' ' || c == '\n') {
            ++at;
            continue;
        }
        if (c != '"') {
            *to++ = c;
            ++at;
            continue;
        }
        // The closing quote is the first one after an even run of
        // backslashes (none included).
        char const* close = at + 1;
        while (true) {
            close = static_cast<char const*>(std::memchr(close, '"', static_cast<std::size_t>(end - close)));
            if (!close) {
                close = end - 1;
                break;
            }
            char const* escapes = close;
            while (escapes[-1] == '\\')
                --escapes;
            if ((close - escapes) % 2 == 0)
                break;
            ++close;
        }
        auto const length = static_cast<std::size_t>(close + 1 - at);
        std::memcpy(to, at, length);
        to += length;
        at += length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

}

std::string tool_result_text(WrittenOutcome outcome)
{
    if (!outcome.ok())
        return json::write(tool_result(ToolOutcome(std::move(outcome.error()))));
    auto const& pretty = outcome.value();
    std::string text;
    try {
        // Room for the escaped text as the string writer lays it out (it
        // may double what it first takes, which must not move the text),
        // and so for the shorter compact copy after it and the reply's
        // lead put in front later.
        text.reserve(pretty.size() * 5 / 2 + 256);
        text += R"({"content":[{"text":)";
        json::write_string(text, pretty);
        text += R"(,"type":"text"}],"isError":false,"structuredContent":)";
        append_compact(text, pretty);
        text += '}';
    } catch (std::exception const&) {
        return json::write(tool_error_result(unwritable));
    }
    return text;
}

json::Value tool_result(ToolOutcome outcome)
{
    if (outcome.ok())
        return answer_result(std::move(outcome.value()));
    auto& message = outcome.error().message;
    make_valid(message);
    return tool_error_result(message);
}

}

#include "tools/tool_result.h"

#include "util/utf8.h"
#include "protocol/tool_catalog.h"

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

}

std::string tool_result_text(WrittenOutcome outcome)
{
    if (!outcome.ok())
        return json::write(tool_result(ToolOutcome(std::move(outcome.error()))));
    return std::move(outcome.value());
}

std::string written_result(std::size_t expected, std::function<void(json::PrettyWriter&)> const& write)
{
    constexpr std::string_view lead = R"({"content":[{"text":")";
    constexpr std::string_view middle = R"(","type":"text"}],"isError":false,"structuredContent":)";
    std::string text;
    std::string compact;
    try {
        // Room for the compact copy after the text, so that joining them
        // copies only the compact one.
        text.reserve(lead.size() + expected * 2 + middle.size() + 64);
        text += lead;
        {
            json::PrettyWriter out(json::PrettyWriter::TwoForms { text, compact }, expected);
            write(out);
        }
        text += middle;
        text += compact;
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

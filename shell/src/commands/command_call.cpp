#include "commands/command_call.h"

#include "json/decode.h"
#include "lib/host.h"

namespace tarnwick::shell {

CommandError missing_argument(CommandCall const& call, std::string_view key)
{
    return { "command " + std::string(call.name) + " missing required key " + std::string(key) };
}

CommandError invalid_argument(CommandCall const& call, std::string_view key, json::Error const& error)
{
    return { "invalid args `" + std::string(key) + "` for command `" + std::string(call.name) + "`: " + error.text() };
}

ArgumentResult<json::Value const*> required_argument(CommandCall const& call, std::string_view key)
{
    auto const* value = call.arguments.find(key);
    if (!value)
        return missing_argument(call, key);
    return value;
}

ArgumentResult<std::string> text_argument(CommandCall const& call, std::string_view key)
{
    auto value = required_argument(call, key);
    if (!value.ok())
        return value.error();
    auto text = json::read_string(*value.value());
    if (!text.ok())
        return invalid_argument(call, key, text.error());
    return std::move(text.value());
}

ArgumentResult<std::vector<std::string>> text_list_argument(CommandCall const& call, std::string_view key)
{
    auto value = required_argument(call, key);
    if (!value.ok())
        return value.error();
    auto const& list = *value.value();
    if (!list.is_array())
        return invalid_argument(call, key, json::invalid_type(list, "a sequence"));
    std::vector<std::string> texts;
    for (auto const& item : list.as_array()) {
        auto text = json::read_string(item);
        if (!text.ok())
            return invalid_argument(call, key, text.error());
        texts.push_back(std::move(text.value()));
    }
    return texts;
}

ArgumentResult<std::optional<bool>> optional_flag_argument(CommandCall const& call, std::string_view key)
{
    auto const* value = call.arguments.find(key);
    if (!value || value->is_null())
        return std::optional<bool> {};
    auto flag = json::read_bool(*value);
    if (!flag.ok())
        return invalid_argument(call, key, flag.error());
    return std::optional<bool> { flag.value() };
}

ArgumentResult<Project> open_project(CommandCall const& call)
{
    auto project = require_open_project(*call.host);
    if (!project.ok())
        return CommandError { std::move(project.error().message) };
    return std::move(project.value());
}

ArgumentResult<ProjectText> text_in_open_project(CommandCall const& call, std::string_view key)
{
    auto text = text_argument(call, key);
    if (!text.ok())
        return text.error();
    auto project = open_project(call);
    if (!project.ok())
        return project.error();
    return ProjectText { std::move(project.value()), std::move(text.value()) };
}

CommandOutcome json_answer(json::Value const& value)
{
    return json::write(value);
}

CommandOutcome null_answer()
{
    return std::string("null");
}

CommandOutcome refusal(std::string message)
{
    return CommandError { std::move(message) };
}

CommandOutcome refusal(ShellError error)
{
    return CommandError { std::move(error.message) };
}

}

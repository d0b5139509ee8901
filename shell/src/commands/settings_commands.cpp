// settings and settings_change: the three view settings.

#include "commands/command_call.h"
#include "json/decode.h"
#include "lib/events.h"
#include "lib/host.h"
#include "lib/runtime.h"
#include "lib/settings.h"

namespace tarnwick::shell {

namespace {

// A map from setting name to its new value: another key, a value that is
// not a boolean, or a change that is not an object is refused with the
// reader's message; of a repeated key the last counts.
json::Result<mcp::SettingsChange> decode_settings_change(json::Value const& value)
{
    if (!value.is_object())
        return json::invalid_type(value, "a map");
    mcp::SettingsChange change;
    for (auto const& member : value.as_object()) {
        std::optional<bool>* slot = nullptr;
        if (member.key == "group_projects")
            slot = &change.group_projects;
        else if (member.key == "show_hidden_files")
            slot = &change.show_hidden_files;
        else if (member.key == "show_archive")
            slot = &change.show_archive;
        if (!slot)
            return json::unknown_variant(member.key, { "group_projects", "show_hidden_files", "show_archive" }, member.key_end);
        auto flag = json::read_bool(member.value);
        if (!flag.ok())
            return flag.error();
        *slot = flag.value();
    }
    return change;
}

}

CommandTask settings(CommandCall call)
{
    auto read = read_settings(*call.host);
    if (!read.ok())
        co_return refusal(std::move(read.error()));
    co_return settings_json(read.value());
}

CommandTask settings_change(CommandCall call)
{
    auto value = required_argument(call, "change");
    if (!value.ok())
        co_return value.error();
    auto change = decode_settings_change(*value.value());
    if (!change.ok())
        co_return invalid_argument(call, "change", change.error());
    auto host = call.host;
    auto pending = call.runtime->run_blocking([host, change = change.value()] { return save_settings(*host, change); });
    auto saved = co_await std::move(pending);
    if (!saved.ok())
        co_return refusal(std::move(saved.error().message));
    if (!saved.value().ok())
        co_return refusal(std::move(saved.value().error()));
    co_return saved_settings_json(saved.value().value());
}

}

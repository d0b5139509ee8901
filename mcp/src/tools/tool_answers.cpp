#include "tools/tool_answers.h"

#include "bridge/app_bridge.h"
#include "json/pretty_writer.h"
#include "tools/tool_result.h"

#include <utility>

namespace tarnwick::mcp {

json::Value project_info_json(ProjectInfo const& info, std::optional<bool> open)
{
    json::Value object = json::Value::object();
    if (info.activity)
        object.push("activity", json::Value(*info.activity));
    object.push("done", json::Value(info.done));
    if (info.group)
        object.push("group", json::Value(*info.group));
    object.push("name", json::Value(info.name));
    if (open)
        object.push("open", json::Value(*open));
    object.push("pinned", json::Value(info.pinned));
    object.push("root", json::Value(info.root));
    object.push("setUp", json::Value(info.set_up));
    if (info.status)
        object.push("status", json::Value(*info.status));
    if (info.title)
        object.push("title", json::Value(*info.title));
    object.push("updated", json::Value(info.updated));
    return object;
}

namespace {

void write_entry(json::PrettyWriter& out, Entry const& entry)
{
    out.begin_object();
    out.key("hidden");
    out.boolean(entry.hidden);
    out.key("kind");
    out.string(entry_kind_name(entry.kind));
    out.key("media");
    out.string(media_kind_name(entry.media));
    out.key("name");
    out.string(entry.name);
    out.key("path");
    out.string(entry.path);
    if (entry.review) {
        out.key("review");
        out.boolean(true);
    }
    if (entry.size) {
        out.key("size");
        out.number(*entry.size);
    }
    out.end_object();
}

}

json::Value entry_json(Entry const& entry)
{
    return json::written_value([&](json::PrettyWriter& out) { write_entry(out, entry); });
}

std::string entries_result_text(std::vector<Entry> const& entries)
{
    // An entry's members, indent and punctuation take about 150 bytes; the
    // guess is kept a little high, as a text that outgrows it is doubled
    // and copied whole.
    std::size_t expected = 64;
    for (auto const& entry : entries)
        expected += 150 + entry.name.size() + entry.path.size();
    expected += expected / 16;
    return written_result(expected, [&](json::PrettyWriter& out) {
        out.begin_object();
        out.key("entries");
        out.begin_array();
        for (auto const& entry : entries)
            write_entry(out, entry);
        out.end_array();
        out.end_object();
    });
}

json::Value pages_json(Pages const& pages)
{
    json::Value list = json::Value::array();
    for (auto const& page : pages.pages) {
        json::Value object = json::Value::object();
        object.push("entry", entry_json(page.entry));
        object.push("title", json::Value(page.title));
        object.push("updated", json::Value(page.updated));
        list.push(std::move(object));
    }
    json::Value object = json::Value::object();
    if (pages.group)
        object.push("group", json::Value(*pages.group));
    object.push("pages", std::move(list));
    object.push("setUp", json::Value(pages.set_up));
    if (pages.title)
        object.push("title", json::Value(*pages.title));
    return object;
}

json::Value project_answer(Pages const& pages, AppBridge& bridge)
{
    auto answer = pages_json(pages);
    auto const open = bridge.current_project();
    if (!open)
        return answer;
    auto const summary = project_summary(*open);
    answer.set("name", json::Value(summary.name));
    answer.set("open", json::Value(true));
    answer.set("root", json::Value(summary.root));
    return answer.canonical();
}

}

// project_current, project_open, project_list, project_forget, project_mark.

#include "commands/command_call.h"
#include "lib/events.h"
#include "lib/host.h"
#include "lib/open_project.h"
#include "lib/project_lists.h"
#include "lib/project_marks.h"
#include "lib/project_summaries.h"
#include "lib/runtime.h"

namespace tarnwick::shell {

CommandTask project_current(CommandCall call)
{
    auto project = call.host->current_project();
    if (!project)
        co_return null_answer();
    co_return project_info_json(opened_project_info(*project));
}

CommandTask project_open(CommandCall call)
{
    auto path = text_argument(call, "path");
    if (!path.ok())
        co_return path.error();
    auto opened = open_project_folder(*call.host, path.value());
    if (!opened.ok())
        co_return refusal(std::move(opened.error()));
    co_return project_info_json(opened_project_info(opened.value()));
}

CommandTask project_list(CommandCall call)
{
    auto host = call.host;
    auto pending = call.runtime->run_blocking([host] { return collect_project_summaries(*host); });
    auto listed = co_await std::move(pending);
    if (!listed.ok())
        co_return refusal(std::move(listed.error().message));
    json::Array rows;
    rows.reserve(listed.value().size());
    for (auto const& info : listed.value())
        rows.push_back(project_info_to_json(info));
    co_return json_answer(json::Value(std::move(rows)));
}

CommandTask project_forget(CommandCall call)
{
    auto path = text_argument(call, "path");
    if (!path.ok())
        co_return path.error();
    forget_project(*call.host, path.value());
    co_return null_answer();
}

CommandTask project_mark(CommandCall call)
{
    auto path = text_argument(call, "path");
    if (!path.ok())
        co_return path.error();
    auto pinned = optional_flag_argument(call, "pinned");
    if (!pinned.ok())
        co_return pinned.error();
    auto done = optional_flag_argument(call, "done");
    if (!done.ok())
        co_return done.error();
    auto host = call.host;
    auto pending = call.runtime->run_blocking([host, path = path.value(), pinned = pinned.value(), done = done.value()] {
        return set_project_marks(*host, path, pinned, done);
    });
    auto marked = co_await std::move(pending);
    if (!marked.ok())
        co_return refusal(std::move(marked.error().message));
    if (!marked.value().ok())
        co_return refusal(std::move(marked.value().error()));
    co_return null_answer();
}

}

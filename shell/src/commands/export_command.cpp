// export_timeline: a timeline of the open project rendered to MP4 with
// ffmpeg on the blocking pool, each progress value sent as
// "export-progress".

#include "commands/command_call.h"
#include "export/export_with_ffmpeg.h"
#include "lib/events.h"
#include "lib/host.h"
#include "lib/runtime.h"

namespace tarnwick::shell {

CommandTask export_timeline(CommandCall call)
{
    auto asked = text_in_open_project(call, "path");
    if (!asked.ok())
        co_return asked.error();
    // The project copy keeps the export on the project it started on, also
    // when another folder opens meanwhile.
    auto pending = call.runtime->run_blocking([window = call.window, project = std::move(asked.value().project), path = asked.value().text] {
        return export_with_ffmpeg(project, path, [&](double fraction) { emit_export_progress(*window, path, fraction); });
    });
    auto exported = co_await std::move(pending);
    if (!exported.ok())
        co_return refusal(std::move(exported.error().message));
    if (!exported.value().ok())
        co_return refusal(exported.value().error().message());
    co_return json_answer(json::Value(std::move(exported.value().value())));
}

}

#include "requests/recording_requests.h"

#include "project/project.h"
#include "recording/recording_changes.h"
#include "recording/recording_edit.h"
#include "recording/recording_json.h"
#include "recording/recording_store.h"
#include "requests/answer.h"
#include "wire/strict_base64.h"

#include <cstdint>
#include <utility>

namespace tarnwick {

Result<std::vector<std::uint8_t>> decode_take_audio(std::string_view audio)
{
    auto bytes = decode_base64(audio);
    if (!bytes.ok())
        return CoreError::io("the take's audio is not base64: " + bytes.error());
    return std::move(bytes).value();
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::LoadRecording request)
{
    return answer(load_recording(state, request.path), recording_to_json);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::EditRecording request)
{
    return answer(edit_recording(state, request.path, request.op), recording_edit_json);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::AddTake request)
{
    auto audio = decode_take_audio(request.audio);
    if (!audio.ok())
        return audio.error();
    // Whatever the window put in `path` is not the take's: add_take sets it
    // from the file it writes.
    request.take.path.clear();
    // A view over the decoded bytes, so a long take is held in memory once.
    auto const& bytes = audio.value();
    std::string_view file(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    return answer(add_take(state, request.path, request.line_id, file, std::move(request.take)), recording_edit_json);
}

}

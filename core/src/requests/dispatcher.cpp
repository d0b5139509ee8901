#include "requests/dispatcher.h"

#include "project/project.h"
#include "requests/folder_listing.h"
#include "requests/page_requests.h"
#include "requests/pending_handlers.h"
#include "requests/project_request_decode.h"
#include "requests/search_requests.h"
#include "requests/text_requests.h"

#include <optional>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

json::Value entries_to_json(std::vector<Entry> const& entries)
{
    json::Value list = json::Value::array();
    for (auto const& entry : entries)
        list.push(file_entry_to_json(entry).canonical());
    return list;
}

Result<json::Value> answer_entries(Result<std::vector<Entry>> entries)
{
    if (!entries.ok())
        return entries.error();
    return entries_to_json(entries.value());
}

Result<json::Value> answer_text(Result<std::string> text)
{
    if (!text.ok())
        return text.error();
    return json::Value(std::move(text).value());
}

Result<json::Value> answer_optional_text(Result<std::optional<std::string>> text)
{
    if (!text.ok())
        return text.error();
    if (!text.value())
        return json::Value();
    return json::Value(std::move(*text.value()));
}

Result<json::Value> answer_nothing(Result<void> done)
{
    if (!done.ok())
        return done.error();
    return json::Value();
}

IncludeHidden hidden_flag(bool include) { return include ? IncludeHidden::Yes : IncludeHidden::No; }
IncludeArchive archive_flag(bool include) { return include ? IncludeArchive::Yes : IncludeArchive::No; }

class Dispatch {
public:
    explicit Dispatch(ProjectState& state)
        : m_state(state)
    {
    }

    Result<json::Value> operator()(ProjectRequest::List& r) { return answer_entries(list_folder(m_state, r.path)); }
    Result<json::Value> operator()(ProjectRequest::CreateFolder& r) { return handle_create_folder(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::Rename& r) { return handle_rename(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::Move& r) { return handle_move(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::Duplicate& r) { return handle_duplicate(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::Archive& r) { return handle_archive(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::Restore& r) { return handle_restore(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::DeletePermanently& r)
    {
        return handle_delete_permanently(m_state, std::move(r));
    }
    Result<json::Value> operator()(ProjectRequest::EmptyArchive& r) { return handle_empty_archive(m_state, r); }
    Result<json::Value> operator()(ProjectRequest::Count& r) { return handle_count(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::ReadText& r) { return answer_text(read_text(m_state, r.path)); }
    Result<json::Value> operator()(ProjectRequest::ReadReview& r)
    {
        return answer_optional_text(read_review_baseline(m_state, r.path));
    }
    Result<json::Value> operator()(ProjectRequest::KeepChanges& r) { return answer_nothing(keep_changes(m_state, r.path)); }
    Result<json::Value> operator()(ProjectRequest::RevertChanges& r)
    {
        return answer_nothing(revert_changes(m_state, r.path));
    }
    Result<json::Value> operator()(ProjectRequest::LoadTimeline& r) { return handle_load_timeline(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::EditTimeline& r) { return handle_edit_timeline(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::UndoTimeline& r) { return handle_undo_timeline(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::RedoTimeline& r) { return handle_redo_timeline(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::TimelineHistory& r)
    {
        return handle_timeline_history(m_state, std::move(r));
    }
    Result<json::Value> operator()(ProjectRequest::LoadRecording& r)
    {
        return handle_load_recording(m_state, std::move(r));
    }
    Result<json::Value> operator()(ProjectRequest::EditRecording& r)
    {
        return handle_edit_recording(m_state, std::move(r));
    }
    Result<json::Value> operator()(ProjectRequest::AddTake& r) { return handle_add_take(m_state, std::move(r)); }
    Result<json::Value> operator()(ProjectRequest::Pages&)
    {
        auto pages = project_pages(m_state);
        if (!pages.ok())
            return pages.error();
        return pages_to_json(pages.value());
    }
    Result<json::Value> operator()(ProjectRequest::SeePage& r)
    {
        auto seen = see_page(m_state, r.path);
        if (!seen.ok())
            return seen.error();
        return page_seen_to_json(seen.value());
    }
    Result<json::Value> operator()(ProjectRequest::Search& r)
    {
        return answer_entries(
            search_files(m_state, r.query, hidden_flag(r.include_hidden), archive_flag(r.include_archive)));
    }

private:
    ProjectState& m_state;
};

}

Result<json::Value> handle_project_request(ProjectRequest request, ProjectState& state)
{
    return std::visit(Dispatch { state }, request.kind);
}

Expected<std::string, RequestFailure> handle_request(ProjectState& state, std::string_view request_text)
{
    auto request = parse_project_request(request_text);
    if (!request.ok())
        return RequestFailure { request.error().text() };
    auto answer = handle_project_request(std::move(request).value(), state);
    if (!answer.ok())
        return RequestFailure { answer.error().message() };
    return json::write(answer.value());
}

Expected<std::string, RequestFailure> handle_request(Project const& project, std::string_view request_text)
{
    return handle_request(project.state(), request_text);
}

}

#include "requests/project_request_decode.h"

#include "requests/recording_op_decode.h"
#include "requests/timeline_op_decode.h"
#include "requests/wire_fields.h"

#include <array>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

using wire::field;
using wire::FieldRule;
using wire::Presence;
using Request = ProjectRequest;

// In the order of ProjectRequest::Kind, which is also the order the
// unknown-variant message lists them in.
constexpr std::array<std::string_view, 25> TAGS {
    "list", "createFolder", "rename", "move", "duplicate", "archive", "restore", "deletePermanently",
    "emptyArchive", "count", "readText", "readReview", "keepChanges", "revertChanges", "loadTimeline",
    "editTimeline", "undoTimeline", "redoTimeline", "timelineHistory", "loadRecording", "editRecording",
    "addTake", "pages", "seePage", "search",
};
constexpr std::array<std::string_view, 25> VARIANT_NAMES {
    "List", "CreateFolder", "Rename", "Move", "Duplicate", "Archive", "Restore", "DeletePermanently",
    "EmptyArchive", "Count", "ReadText", "ReadReview", "KeepChanges", "RevertChanges", "LoadTimeline",
    "EditTimeline", "UndoTimeline", "RedoTimeline", "TimelineHistory", "LoadRecording", "EditRecording",
    "AddTake", "Pages", "SeePage", "Search",
};
static_assert(TAGS.size() == std::variant_size_v<ProjectRequest::Kind>);
constexpr std::size_t ADD_TAKE = 21;
static_assert(std::is_same_v<std::variant_alternative_t<ADD_TAKE, ProjectRequest::Kind>, ProjectRequest::AddTake>);

auto const read_text = [](json::Value const& value) { return json::read_string(value); };
auto const read_flag = [](json::Value const& value) { return json::read_bool(value); };
auto const read_number = [](json::Value const& value) { return json::read_f64(value); };
auto const read_bytes = [](json::Value const& value) { return wire::read_bytes(value); };
auto const read_timeline_op = [](json::Value const& value) { return decode_timeline_op(value); };
auto const read_recording_op = [](json::Value const& value) { return decode_recording_op(value); };

struct Fields {
    std::vector<FieldRule> request;
    // addTake only: read once the request fields are all there.
    std::vector<FieldRule> take;
};

template<typename Variant>
Fields path_only(Request::Kind& kind)
{
    auto& request = kind.emplace<Variant>();
    return { { field("path", Presence::Required, request.path, read_text) }, {} };
}

Fields emplace_fields(Request::Kind& kind, std::size_t index)
{
    switch (index) {
    case 0:
        return path_only<Request::List>(kind);
    case 1: {
        auto& request = kind.emplace<Request::CreateFolder>();
        return { {
                     field("parent", Presence::Required, request.parent, read_text),
                     field("name", Presence::Required, request.name, read_text),
                 },
            {} };
    }
    case 2: {
        auto& request = kind.emplace<Request::Rename>();
        return { {
                     field("path", Presence::Required, request.path, read_text),
                     field("name", Presence::Required, request.name, read_text),
                 },
            {} };
    }
    case 3: {
        auto& request = kind.emplace<Request::Move>();
        return { {
                     field("path", Presence::Required, request.path, read_text),
                     field("folder", Presence::Required, request.folder, read_text),
                 },
            {} };
    }
    case 4:
        return path_only<Request::Duplicate>(kind);
    case 5:
        return path_only<Request::Archive>(kind);
    case 6:
        return path_only<Request::Restore>(kind);
    case 7:
        return path_only<Request::DeletePermanently>(kind);
    case 8:
        kind.emplace<Request::EmptyArchive>();
        return {};
    case 9:
        return path_only<Request::Count>(kind);
    case 10:
        return path_only<Request::ReadText>(kind);
    case 11:
        return path_only<Request::ReadReview>(kind);
    case 12:
        return path_only<Request::KeepChanges>(kind);
    case 13:
        return path_only<Request::RevertChanges>(kind);
    case 14:
        return path_only<Request::LoadTimeline>(kind);
    case 15: {
        auto& request = kind.emplace<Request::EditTimeline>();
        return { {
                     field("path", Presence::Required, request.path, read_text),
                     field("op", Presence::Required, request.op, read_timeline_op),
                 },
            {} };
    }
    case 16:
        return path_only<Request::UndoTimeline>(kind);
    case 17:
        return path_only<Request::RedoTimeline>(kind);
    case 18:
        return path_only<Request::TimelineHistory>(kind);
    case 19:
        return path_only<Request::LoadRecording>(kind);
    case 20: {
        auto& request = kind.emplace<Request::EditRecording>();
        return { {
                     field("path", Presence::Required, request.path, read_text),
                     field("op", Presence::Required, request.op, read_recording_op),
                 },
            {} };
    }
    case ADD_TAKE: {
        auto& request = kind.emplace<Request::AddTake>();
        return { {
                     field("path", Presence::Required, request.path, read_text),
                     field("lineId", Presence::Required, request.line_id, read_text),
                     field("audio", Presence::Required, request.audio, read_text),
                 },
            {
                field("duration", Presence::Required, request.take.duration, read_number),
                field("recordedAt", Presence::Defaulted, request.take.recorded_at, read_text),
                field("text", Presence::Defaulted, request.take.text, read_text),
                field("peaks", Presence::Defaulted, request.take.peaks, read_bytes),
            } };
    }
    case 22:
        kind.emplace<Request::Pages>();
        return {};
    case 23:
        return path_only<Request::SeePage>(kind);
    default: {
        auto& request = kind.emplace<Request::Search>();
        return { {
                     field("query", Presence::Required, request.query, read_text),
                     field("includeHidden", Presence::Defaulted, request.include_hidden, read_flag),
                     field("includeArchive", Presence::Defaulted, request.include_archive, read_flag),
                 },
            {} };
    }
    }
}

json::Result<ProjectRequest> decode_object(json::Value const& value)
{
    auto [tag, rest] = wire::split_tag(value, "request");
    if (tag == nullptr)
        return json::missing_field("request");
    auto index = wire::read_tag(tag->value, TAGS, wire::TagForms::NameOnly);
    if (!index.ok())
        return std::move(index).error();

    ProjectRequest request;
    auto fields = emplace_fields(request.kind, index.value());
    auto read = wire::read_members(rest, fields.request);
    if (!read.ok())
        return std::move(read).error();
    read = wire::read_members(rest, fields.take);
    if (!read.ok())
        return std::move(read).error();
    return request;
}

json::Result<ProjectRequest> decode_array(json::Value const& value)
{
    auto const& elements = value.as_array();
    if (elements.empty())
        return json::missing_field("request");
    auto index = wire::read_tag(elements.front(), TAGS, wire::TagForms::NameOnly);
    if (!index.ok())
        return std::move(index).error();
    if (index.value() == ADD_TAKE)
        return wire::bare(json::invalid_type(value, "struct variant ProjectRequest::AddTake"));

    ProjectRequest request;
    auto fields = emplace_fields(request.kind, index.value());
    auto description = wire::variant_description("ProjectRequest", VARIANT_NAMES[index.value()], fields.request.size());
    auto read = wire::read_elements(std::span(elements).subspan(1), fields.request, description, wire::ShortCount::ElementsGiven);
    if (!read.ok())
        return std::move(read).error();
    return request;
}

}

json::Result<ProjectRequest> decode_project_request(json::Value const& value)
{
    if (value.is_object())
        return decode_object(value);
    if (value.is_array())
        return decode_array(value);
    return wire::bare(json::invalid_type(value, "internally tagged enum ProjectRequest"));
}

json::Result<ProjectRequest> parse_project_request(std::string_view text)
{
    auto value = json::parse(text);
    if (!value.ok())
        return std::move(value).error();
    return decode_project_request(value.value());
}

}

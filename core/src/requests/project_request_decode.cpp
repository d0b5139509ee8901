/*
 * Builds a request from text in two steps, parsing and then decoding by the tag under "request".
 * Only a parsing error keeps its position; decoding errors are stripped of theirs.
 */
#include "requests/project_request_decode.h"

#include "json/record.h"

namespace tarnwick {

json::Result<ProjectRequest> decode_project_request(json::Value const& value)
{
    // Requests are chosen by name only, while the operations inside them also accept an index.
    static constexpr json::Tagging family { "ProjectRequest", "request", json::TagForms::NameOnly, json::ShortCount::ElementsGiven };
    ProjectRequest request;
    auto read = json::decode_tagged(value, request.kind, family, json::MemberOrder::Generic);
    if (!read.ok())
        return json::without_position(std::move(read).error());
    return request;
}

json::Result<ProjectRequest> parse_project_request(std::string_view text)
{
    auto value = json::parse(text);
    if (!value.ok())
        return std::move(value).error();
    return decode_project_request(value.value());
}

}

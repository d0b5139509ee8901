#include "wire/project_request_decode.h"

#include "json/record.h"

namespace tarnwick {

json::Result<ProjectRequest> decode_project_request(json::Value const& value)
{
    static constexpr json::Tagging family { "ProjectRequest", "request", json::TagForms::NameOnly, json::ShortCount::ElementsGiven };
    auto kind = json::decode_tagged<ProjectRequest::Kind>(value, family, json::MemberOrder::Generic);
    if (!kind.ok())
        return json::without_position(std::move(kind).error());
    return ProjectRequest { std::move(kind).value() };
}

json::Result<ProjectRequest> parse_project_request(std::string_view text)
{
    auto value = json::parse(text);
    if (!value.ok())
        return std::move(value).error();
    return decode_project_request(value.value());
}

}

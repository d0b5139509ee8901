#include "update/build_records.h"

namespace tarnwick::update {

namespace {

json::Result<UpdateSource> source_named(std::string const& name, json::Position position)
{
    if (name == "release")
        return UpdateSource::Release;
    if (name == "ci")
        return UpdateSource::Ci;
    return json::unknown_variant(name, { "release", "ci" }, position);
}

}

json::Result<UpdateSource> Candidate::read_source(json::Value const& value)
{
    if (value.is_string())
        return source_named(value.as_string(), value.end());
    // The externally tagged form of a unit variant: {"ci": null}.
    if (value.is_object() && value.as_object().size() == 1 && value.as_object()[0].value.is_null())
        return source_named(value.as_object()[0].key, value.as_object()[0].key_end);
    return json::invalid_type(value, "enum UpdateSource");
}

json::Result<Build> read_build(json::Value const& value)
{
    return json::decode<Build>(value);
}

json::Result<Candidate> read_candidate(json::Value const& value)
{
    return json::decode<Candidate>(value);
}

char const* source_name(UpdateSource source)
{
    return source == UpdateSource::Release ? "release" : "ci";
}

}

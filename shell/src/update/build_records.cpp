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

void write_optional_text(json::PrettyWriter& out, std::optional<std::string> const& text)
{
    if (text)
        out.string(*text);
    else
        out.value(json::Value());
}

void write_optional_number(json::PrettyWriter& out, std::optional<std::uint64_t> number)
{
    if (number)
        out.number(*number);
    else
        out.value(json::Value());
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

void write_build(json::PrettyWriter& out, Build const& build)
{
    out.begin_object();
    out.key("commit");
    write_optional_text(out, build.commit);
    out.key("branch");
    write_optional_text(out, build.branch);
    out.key("run");
    write_optional_number(out, build.run);
    out.key("builtAt");
    write_optional_text(out, build.built_at);
    out.end_object();
}

void write_candidate(json::PrettyWriter& out, Candidate const& candidate)
{
    out.begin_object();
    out.key("source");
    out.string(source_name(candidate.source));
    out.key("commit");
    out.string(candidate.commit);
    out.key("branch");
    write_optional_text(out, candidate.branch);
    out.key("run");
    write_optional_number(out, candidate.run);
    out.key("url");
    write_optional_text(out, candidate.url);
    out.key("builtAt");
    write_optional_text(out, candidate.built_at);
    out.key("version");
    write_optional_text(out, candidate.version);
    out.end_object();
}

char const* source_name(UpdateSource source)
{
    return source == UpdateSource::Release ? "release" : "ci";
}

}

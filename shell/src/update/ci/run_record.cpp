#include "update/ci/run_record.h"

#include "json/decode.h"

namespace tarnwick::update {

json::Result<Run> read_run(json::Value const& value)
{
    return json::decode<Run>(value);
}

json::Result<Run> parse_run(std::string_view output)
{
    auto parsed = json::parse(output);
    if (!parsed.ok())
        return parsed.error();
    return read_run(parsed.value());
}

json::Result<std::vector<Run>> parse_run_list(std::string_view output)
{
    auto parsed = json::parse(output);
    if (!parsed.ok())
        return parsed.error();
    return json::decode<std::vector<Run>>(parsed.value());
}

}

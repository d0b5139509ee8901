#include "timeline/new_option_decode.h"

#include "json/record.h"

namespace tarnwick {

json::Result<NewOption> decode_new_option(json::Value const& value)
{
    return json::without_position(json::decode<NewOption>(value, json::MemberOrder::Generic));
}

json::Result<NewPart> decode_new_part(json::Value const& value)
{
    return json::without_position(json::decode<NewPart>(value, json::MemberOrder::Generic));
}

json::Result<std::vector<NewPart>> decode_new_parts(json::Value const& value)
{
    return json::without_position(json::decode<std::vector<NewPart>>(value, json::MemberOrder::Generic));
}

}

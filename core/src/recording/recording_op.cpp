#include "recording/recording_op.h"

namespace tarnwick {

char const* RecordingApplied::kind() const
{
    if (is<Line>())
        return "line";
    if (is<Take>())
        return "take";
    return "nothing";
}

std::string_view RecordingApplied::id() const
{
    if (auto const* line = std::get_if<Line>(&m_value))
        return line->id;
    if (auto const* take = std::get_if<Take>(&m_value))
        return take->id;
    return {};
}

}

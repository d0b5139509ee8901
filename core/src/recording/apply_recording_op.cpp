#include "recording/apply_recording_op.h"

#include "recording/numbered_id.h"
#include "timeline/trimmed.h"
#include "util/white_space.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

namespace {

constexpr std::string_view line_prefix = "line-";
constexpr std::string_view take_prefix = "take-";
constexpr std::uint8_t highest_peak = 100;

// "a take" for one, else "{count} takes".
std::string take_count_text(std::size_t count)
{
    if (count == 1)
        return "a take";
    return std::to_string(count) + " takes";
}

bool is_blank(std::string_view text)
{
    return trim_white_space(text).empty();
}

std::size_t line_position(std::vector<Line> const& lines, std::string_view line_id)
{
    auto found = std::find_if(lines.begin(), lines.end(), [&](Line const& line) { return line.id == line_id; });
    return static_cast<std::size_t>(std::distance(lines.begin(), found));
}

// Clamps a requested place to [0, count]: past the end means last.
std::size_t insert_position(std::uint64_t index, std::size_t count)
{
    if (index >= count)
        return count;
    return static_cast<std::size_t>(index);
}

std::uint64_t next_line_number(Recording const& recording)
{
    std::optional<std::uint64_t> highest;
    for (auto const& line : recording.lines) {
        auto number = numbered_id_value(line_prefix, line.id);
        if (number && (!highest || *number > *highest))
            highest = number;
    }
    auto next = highest ? saturating_next(*highest) : 1;
    return std::max(next, recording.next_line);
}

std::uint64_t next_take_number(std::vector<Line> const& lines)
{
    std::optional<std::uint64_t> highest;
    for (auto const& line : lines) {
        for (auto const& take : line.takes) {
            auto number = numbered_id_value(take_prefix, take.id);
            if (number && (!highest || *number > *highest))
                highest = number;
        }
    }
    return highest ? saturating_next(*highest) : 1;
}

Expected<RecordingApplied, RecordingEditError> add_line(Recording& recording, AddLine const& op)
{
    auto text = trim_white_space(op.text);
    if (text.empty())
        return RecordingEditError(RecordingEditError::LineNeedsWords {});

    auto number = next_line_number(recording);
    Line line;
    line.id = numbered_id(line_prefix, number);
    line.title = trimmed_nonempty(op.title);
    line.text = std::string(text);
    line.direction = trimmed_nonempty(op.direction);

    auto position = recording.lines.size();
    if (op.index)
        position = insert_position(*op.index, recording.lines.size());
    recording.next_line = saturating_next(number);
    auto id = line.id;
    recording.lines.insert(recording.lines.begin() + static_cast<std::ptrdiff_t>(position), std::move(line));
    return RecordingApplied::line(std::move(id));
}

Expected<RecordingApplied, RecordingEditError> update_line(Recording& recording, UpdateLine const& op)
{
    // Blank words are refused before the line is looked for.
    if (op.text && is_blank(*op.text))
        return RecordingEditError(RecordingEditError::LineNeedsWords {});
    auto* line = find_line(recording.lines, op.line_id);
    if (!line)
        return RecordingEditError(RecordingEditError::NoLine { op.line_id });

    if (op.title)
        line->title = trimmed_nonempty(op.title);
    if (op.text)
        line->text = std::string(trim_white_space(*op.text));
    if (op.direction)
        line->direction = trimmed_nonempty(op.direction);
    return RecordingApplied::nothing();
}

Expected<RecordingApplied, RecordingEditError> move_line(Recording& recording, MoveLine const& op)
{
    auto& lines = recording.lines;
    auto from = line_position(lines, op.line_id);
    if (from == lines.size())
        return RecordingEditError(RecordingEditError::NoLine { op.line_id });
    auto line = std::move(lines[from]);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from));
    auto to = insert_position(op.index, lines.size());
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(to), std::move(line));
    return RecordingApplied::nothing();
}

Expected<RecordingApplied, RecordingEditError> remove_line(Recording& recording, RemoveLine const& op)
{
    auto& lines = recording.lines;
    auto position = line_position(lines, op.line_id);
    if (position == lines.size())
        return RecordingEditError(RecordingEditError::NoLine { op.line_id });
    // Takes are never thrown away, so a recorded line stays.
    auto const& takes = lines[position].takes;
    if (!takes.empty())
        return RecordingEditError(RecordingEditError::LineHasTakes { op.line_id, take_count_text(takes.size()) });
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(position));
    return RecordingApplied::nothing();
}

Expected<RecordingApplied, RecordingEditError> keep_take(Recording& recording, KeepTake const& op)
{
    for (auto& line : recording.lines) {
        for (auto& take : line.takes) {
            if (take.id != op.take_id)
                continue;
            take.kept = op.kept;
            return RecordingApplied::nothing();
        }
    }
    return RecordingEditError(RecordingEditError::NoTake { op.take_id });
}

}

Expected<RecordingApplied, RecordingEditError> apply_recording_op(Recording& recording, RecordingOp const& op)
{
    return std::visit(
        [&](auto const& edit) -> Expected<RecordingApplied, RecordingEditError> {
            using Edit = std::decay_t<decltype(edit)>;
            if constexpr (std::is_same_v<Edit, AddLine>)
                return add_line(recording, edit);
            else if constexpr (std::is_same_v<Edit, UpdateLine>)
                return update_line(recording, edit);
            else if constexpr (std::is_same_v<Edit, MoveLine>)
                return move_line(recording, edit);
            else if constexpr (std::is_same_v<Edit, RemoveLine>)
                return remove_line(recording, edit);
            else
                return keep_take(recording, edit);
        },
        op);
}

Line* find_line(std::vector<Line>& lines, std::string_view line_id)
{
    auto position = line_position(lines, line_id);
    return position == lines.size() ? nullptr : &lines[position];
}

Line const* find_line(std::vector<Line> const& lines, std::string_view line_id)
{
    auto position = line_position(lines, line_id);
    return position == lines.size() ? nullptr : &lines[position];
}

Expected<std::string, RecordingEditError> append_take(std::vector<Line>& lines, std::string_view line_id, TakeInput input)
{
    if (!std::isfinite(input.duration) || !(input.duration > 0.0))
        return RecordingEditError(RecordingEditError::TakeTooShort {});
    auto id = numbered_id(take_prefix, next_take_number(lines));
    auto* line = find_line(lines, line_id);
    if (!line)
        return RecordingEditError(RecordingEditError::NoLine { std::string(line_id) });

    Take take;
    take.id = id;
    take.path = std::move(input.path);
    take.duration = input.duration;
    take.recorded_at = std::move(input.recorded_at);
    take.text = is_blank(input.text) ? line->text : std::move(input.text);
    take.peaks = std::move(input.peaks);
    for (auto& peak : take.peaks)
        peak = std::min(peak, highest_peak);
    line->takes.push_back(std::move(take));
    return id;
}

}

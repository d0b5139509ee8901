// Feeds arbitrary recording documents, and edits picked by the bytes after a
// NUL, through loading, editing, adding takes and saving: a refused edit
// changes nothing, and whatever loads and is edited saves to a text that
// loads again to the same recording.

#include "recording/apply_recording_op.h"
#include "recording/recording_json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string_view const sample_words[] = { "", " ", "Hello", "  spaced  ", "\xE3\x80\x80", "line \"quoted\"" };
double const sample_seconds[] = { 0.5, 0, -1, 1e300, std::numeric_limits<double>::infinity(), std::nan("") };

std::string line_id(Recording const& recording, std::uint8_t pick)
{
    if (recording.lines.empty() || pick % 7 == 0)
        return "line-404";
    return recording.lines[pick % recording.lines.size()].id;
}

std::string take_id(Recording const& recording, std::uint8_t pick)
{
    for (auto const& line : recording.lines) {
        if (!line.takes.empty())
            return line.takes[pick % line.takes.size()].id;
    }
    return "take-404";
}

RecordingOp op_for(Recording const& recording, std::uint8_t kind, std::uint8_t pick)
{
    std::string words(sample_words[pick % std::size(sample_words)]);
    switch (kind % 5) {
    case 0:
        return AddLine { pick % 3 == 0 ? std::nullopt : std::optional<std::uint64_t>(pick % 5), words, words, {} };
    case 1:
        return UpdateLine { line_id(recording, pick), words, pick & 1 ? std::optional<std::string>(words) : std::nullopt, words };
    case 2:
        return MoveLine { line_id(recording, pick), pick % 6u };
    case 3:
        return RemoveLine { line_id(recording, pick) };
    default:
        return KeepTake { take_id(recording, pick), (pick & 1) != 0 };
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<char const*>(data), size);
    auto split = input.find('\0');
    auto document = input.substr(0, split);
    std::string_view edits = split == std::string_view::npos ? std::string_view {} : input.substr(split + 1);

    auto loaded = parse_recording(document);
    if (!loaded.ok())
        return 0;
    auto recording = std::move(loaded.value());
    for (std::size_t i = 0; i + 1 < edits.size() && i < 32; i += 2) {
        auto kind = static_cast<std::uint8_t>(edits[i]);
        auto pick = static_cast<std::uint8_t>(edits[i + 1]);
        auto before = recording;
        if (kind >= 250) {
            TakeInput input { "takes/x/take-01.wav", "", std::string(sample_words[pick % std::size(sample_words)]), { pick, 255 },
                sample_seconds[pick % std::size(sample_seconds)] };
            auto id = append_take(recording.lines, line_id(recording, pick), std::move(input));
            if (!id.ok())
                require(recording == before);
            continue;
        }
        auto applied = apply_recording_op(recording, op_for(recording, kind, pick));
        if (!applied.ok())
            require(recording == before);
        require(recording.next_line >= before.next_line);
    }

    auto text = recording_json_text(recording);
    auto again = parse_recording(text);
    require(again.ok());
    require(recording_json_text(again.value()) == text);
    (void)recording_to_json(recording);
    return 0;
}

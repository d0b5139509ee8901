#pragma once

// The timelines a project read last, each beside the file text it was read
// from. A read whose file holds the same bytes again takes the timeline
// from here instead of parsing it: reading a long file costs far more than
// comparing it. Keyed by the bytes themselves, not by a file time, so a
// change by any writer (the window, the agent, an editor outside) within
// one tick of the clock is still seen.

#include "timeline/timeline.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

using SharedTimeline = std::shared_ptr<Timeline const>;

class TimelineReads {
public:
    // How many timelines are kept; the one used longest ago goes first.
    static constexpr std::size_t capacity = 4;

    // The timeline read from exactly `bytes` in the folder `key`, or null.
    [[nodiscard]] SharedTimeline find(std::string_view key, std::string_view bytes) const;
    // Remembers the timeline read from (or saved as) `bytes` in `key`, in
    // place of what the key held, and answers it as kept.
    SharedTimeline keep(std::string key, std::string bytes, Timeline timeline);
    // What find answers, no longer kept, to be changed and saved: moved out
    // when no reader holds it any more, else copied. None when find would
    // answer null.
    [[nodiscard]] std::optional<Timeline> take(std::string_view key, std::string_view bytes);

private:
    struct Kept {
        std::string key;
        std::string bytes;
        // Not const, so that take can move it out once no one else has it.
        std::shared_ptr<Timeline> timeline;
    };

    mutable std::mutex m_mutex;
    // The one used last at the back.
    mutable std::vector<Kept> m_kept;
};

}

/*
 * Declares four closed sets of failures, for loading and for editing a timeline or a recording.
 * Each set is a trio: a Kinds struct with the alternatives, an error class that adds message(),
 * and an extern template line answered in document_errors.cpp. ErrorVariant supplies the storage,
 * the comparison and the tests is() and get_if(). CoreError has a converting constructor for each
 * class, so an error passes into it with its fields intact.
 */
#pragma once

// Failures of loading and editing timelines and recordings. Each is carried
// inside a CoreError and shows only its own message.

#include "error/error_variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tarnwick {

// index() follows the order in Variant, here NotTimeline 0, MadeInOldApp 1, TooNew 2 and
// Unreadable 3, so reordering that list changes the numbers.
struct TimelineLoadKinds {
    struct NotTimeline {
        friend bool operator==(NotTimeline const&, NotTimeline const&) = default;
    };
    struct MadeInOldApp {
        friend bool operator==(MadeInOldApp const&, MadeInOldApp const&) = default;
    };
    struct TooNew {
        std::uint64_t version { 0 };
        friend bool operator==(TooNew const&, TooNew const&) = default;
    };
    struct Unreadable {
        std::string detail;
        friend bool operator==(Unreadable const&, Unreadable const&) = default;
    };
    using Variant = std::variant<NotTimeline, MadeInOldApp, TooNew, Unreadable>;
};

// Must be built from an alternative, for example TimelineLoadError { TimelineLoadError::TooNew { 7
// } }, whose index() is 2 and whose message mentions version 7.
class TimelineLoadError : public ErrorVariant<TimelineLoadKinds> {
public:
    using ErrorVariant::ErrorVariant;

    std::string message() const;
};

extern template class ErrorVariant<TimelineLoadKinds>;

struct TimelineEditKinds {
    struct NoScene {
        std::string scene_id;
        friend bool operator==(NoScene const&, NoScene const&) = default;
    };
    struct NoPart {
        std::string part_id;
        friend bool operator==(NoPart const&, NoPart const&) = default;
    };
    // Needs both ids because the part exists but lacks this option. NoPart covers a part id that
    // is not found, and NoOptions a part with nothing to choose between.
    struct NoOption {
        std::string part_id;
        std::string option_id;
        friend bool operator==(NoOption const&, NoOption const&) = default;
    };
    // Says "at least min_scene_seconds seconds" (timeline_limits.h).
    struct TooShort {
        friend bool operator==(TooShort const&, TooShort const&) = default;
    };
    struct NotFinite {
        // Opens the sentence, so it should read as a noun: "length" gives "length must be a finite
        // number".
        std::string field;
        friend bool operator==(NotFinite const&, NotFinite const&) = default;
    };
    struct NoOptions {
        std::string part_id;
        friend bool operator==(NoOptions const&, NoOptions const&) = default;
    };
    struct PartNeedsName {
        friend bool operator==(PartNeedsName const&, PartNeedsName const&) = default;
    };
    using Variant = std::variant<NoScene, NoPart, NoOption, TooShort, NotFinite, NoOptions, PartNeedsName>;
};

class TimelineEditError : public ErrorVariant<TimelineEditKinds> {
public:
    using ErrorVariant::ErrorVariant;

    std::string message() const;
};

extern template class ErrorVariant<TimelineEditKinds>;

// Invalid means the metadata could not be accepted as valid and says why in detail; NotRecording
// means it describes something else.
struct RecordingLoadKinds {
    struct Invalid {
        std::string detail;
        friend bool operator==(Invalid const&, Invalid const&) = default;
    };
    struct NotRecording {
        friend bool operator==(NotRecording const&, NotRecording const&) = default;
    };
    struct TooNew {
        std::uint64_t version { 0 };
        friend bool operator==(TooNew const&, TooNew const&) = default;
    };
    using Variant = std::variant<Invalid, NotRecording, TooNew>;
};

class RecordingLoadError : public ErrorVariant<RecordingLoadKinds> {
public:
    using ErrorVariant::ErrorVariant;

    std::string message() const;
};

extern template class ErrorVariant<RecordingLoadKinds>;

// The ids are stored as owned strings, so the error remains usable after the recording it came
// from has changed or gone.
struct RecordingEditKinds {
    struct NoLine {
        std::string line_id;
        friend bool operator==(NoLine const&, NoLine const&) = default;
    };
    struct NoTake {
        std::string take_id;
        friend bool operator==(NoTake const&, NoTake const&) = default;
    };
    struct LineNeedsWords {
        friend bool operator==(LineNeedsWords const&, LineNeedsWords const&) = default;
    };
    // `count` is the ready-made count text: "a take", or "{n} takes".
    struct LineHasTakes {
        std::string line_id;
        std::string count;
        friend bool operator==(LineHasTakes const&, LineHasTakes const&) = default;
    };
    // Has no limit to quote, unlike TimelineEditKinds::TooShort: its message asks only for a take
    // longer than nothing.
    struct TakeTooShort {
        friend bool operator==(TakeTooShort const&, TakeTooShort const&) = default;
    };
    using Variant = std::variant<NoLine, NoTake, LineNeedsWords, LineHasTakes, TakeTooShort>;
};

class RecordingEditError : public ErrorVariant<RecordingEditKinds> {
public:
    using ErrorVariant::ErrorVariant;

    std::string message() const;
};

extern template class ErrorVariant<RecordingEditKinds>;

}

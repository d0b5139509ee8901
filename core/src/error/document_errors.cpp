/*
 * Holds the wording of the four document errors. Each message() visits its variant with a matching
 * visitor that has no state, and the chosen overload returns a finished string, either fixed or
 * filled from the alternative's fields. When the error travels inside a CoreError, CoreMessage
 * appends that string as it is, so each text has to make sense with nothing added around it.
 */
#include "error/document_errors.h"

#include "error/error_variant_members.h"
#include "error/fill_template.h"
#include "error/timeline_limits.h"

namespace tarnwick {

// This and the three instantiations below answer the extern template lines in document_errors.h.
// Dropping one leaves that error's copy, move and destructor undefined at link time.
template class ErrorVariant<TimelineLoadKinds>;

template class ErrorVariant<TimelineEditKinds>;

template class ErrorVariant<RecordingLoadKinds>;

template class ErrorVariant<RecordingEditKinds>;

namespace {

// Unlike CoreMessage, these visitors return their text instead of appending it. std::visit needs
// the same result type from each overload, so those with a fixed text also declare std::string
// rather than returning the literal's own type.
struct TimelineLoadMessage {
    std::string operator()(TimelineLoadError::NotTimeline const&) const
    {
        return "this folder's metadata.json is not a timeline";
    }
    std::string operator()(TimelineLoadError::MadeInOldApp const&) const
    {
        return "this timeline was made in Tarnwick Ossel Old; its entries point at clips, not files, so it opens there";
    }
    std::string operator()(TimelineLoadError::TooNew const& e) const
    {
        return filled("this timeline was written by a newer Tarnwick Ossel (version {})", { decimal(e.version) });
    }
    std::string operator()(TimelineLoadError::Unreadable const& e) const
    {
        return filled("the timeline file cannot be read: {}", { e.detail });
    }
};

struct TimelineEditMessage {
    std::string operator()(TimelineEditError::NoScene const& e) const
    {
        return filled("there is no scene \"{}\" in this timeline", { e.scene_id });
    }
    std::string operator()(TimelineEditError::NoPart const& e) const
    {
        return filled("there is no part \"{}\" in this timeline", { e.part_id });
    }
    std::string operator()(TimelineEditError::NoOption const& e) const
    {
        // Arguments go in by position: the part that was searched, then the option it lacks.
        return filled("part \"{}\" has no option \"{}\"", { e.part_id, e.option_id });
    }
    std::string operator()(TimelineEditError::TooShort const&) const
    {
        // The number comes from min_scene_seconds, so the text follows when the limit changes. A
        // limit of 0.5 would print as "0.5" and one of 2.0 as "2", without trailing zeros.
        return filled("a scene must last at least {} seconds", { shortest_decimal(min_scene_seconds) });
    }
    std::string operator()(TimelineEditError::NotFinite const& e) const
    {
        return filled("{} must be a finite number", { e.field });
    }
    std::string operator()(TimelineEditError::NoOptions const& e) const
    {
        return filled("part \"{}\" has no options to choose between", { e.part_id });
    }
    std::string operator()(TimelineEditError::PartNeedsName const&) const
    {
        return "a part needs a name, such as \"Visuals\" or \"Narration\"";
    }
};

struct RecordingLoadMessage {
    std::string operator()(RecordingLoadError::Invalid const& e) const
    {
        return filled("metadata.json is not valid: {}", { e.detail });
    }
    std::string operator()(RecordingLoadError::NotRecording const&) const
    {
        return "metadata.json is not a recording";
    }
    std::string operator()(RecordingLoadError::TooNew const& e) const
    {
        return filled("this recording was written by a newer Tarnwick Ossel (version {}); update the app to open it",
            { decimal(e.version) });
    }
};

struct RecordingEditMessage {
    std::string operator()(RecordingEditError::NoLine const& e) const
    {
        return filled("there is no line \"{}\" in this recording", { e.line_id });
    }
    std::string operator()(RecordingEditError::NoTake const& e) const
    {
        return filled("there is no take \"{}\" in this recording", { e.take_id });
    }
    std::string operator()(RecordingEditError::LineNeedsWords const&) const { return "a line needs words to read"; }
    std::string operator()(RecordingEditError::LineHasTakes const& e) const
    {
        // The count is already worded, so it fits after "has": with "a take" the text begins: line
        // "x" has a take recorded. The two literals join into one pattern, and the space that ends
        // the first separates "whole" from "recording".
        return filled("line \"{}\" has {} recorded; its takes stay with it, so it can't be removed (archive the whole "
                      "recording instead)",
            { e.line_id, e.count });
    }
    std::string operator()(RecordingEditError::TakeTooShort const&) const
    {
        return "a take must be longer than nothing";
    }
};

}

// Builds the text afresh on each call and stores nothing in the error. The three message()
// functions below work the same way with their own visitors.
std::string TimelineLoadError::message() const
{
    return std::visit(TimelineLoadMessage {}, value());
}

std::string TimelineEditError::message() const
{
    return std::visit(TimelineEditMessage {}, value());
}

std::string RecordingLoadError::message() const
{
    return std::visit(RecordingLoadMessage {}, value());
}

std::string RecordingEditError::message() const
{
    return std::visit(RecordingEditMessage {}, value());
}

}

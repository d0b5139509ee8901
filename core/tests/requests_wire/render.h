/*
 * Turns decoded requests and operations into comparable text and supplies the helpers that table
 * tests share. The show overloads write single values, the render overloads join them into a
 * record, and outcome picks between a rendered record and an error message. A project request that
 * carries an edit renders the inner operation through the other render overloads. Declaration
 * order matters, because the templates find only the overloads declared above them for these
 * types.
 */
#pragma once

// Decoded records written out as one line, so a table of cases can name
// the exact record it expects: `Name key=value ...`, with "-" for an absent
// optional value and texts in double quotes.

#include "wire/project_request.h"

#include "json/json.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

// The quotes keep an empty text apart from an absent one, and a text "-" apart from the absent
// mark. Nothing inside is escaped, so an expected string has to contain the raw quotes,
// backslashes and line breaks.
inline std::string show(std::string const& text)
{
    return "\"" + text + "\"";
}
// Pass a std::string, not a literal, when text is meant: a `char const*` converts to bool more
// readily than to std::string, so show("x") would give `true`.
inline std::string show(bool flag)
{
    return flag ? "true" : "false";
}
// Integer overloads are matched by exact type. An argument of another width, such as a plain
// unsigned int, converts equally well to several of them and does not compile as an ambiguous
// call.
inline std::string show(std::uint64_t number)
{
    return std::to_string(number);
}
inline std::string show(std::int32_t number)
{
    return std::to_string(number);
}
inline std::string show(double number)
{
    // std::to_string would cut a double to six decimals. Seventeen significant digits are enough
    // to tell any two different doubles apart, at the price of longer texts: 0.5 stays `0.5`, but
    // 0.1 becomes `0.10000000000000001`, and 2.0 prints as `2`.
    std::ostringstream out;
    out.precision(17);
    out << number;
    return out.str();
}
// The inner show is looked up among the overloads declared above this point. Argument-dependent
// lookup does not help, since neither the standard types nor those of the outer namespace belong
// to tarnwick::test. An overload for a type that is to be held in an optional must therefore stand
// above this template.
template<typename T>
std::string show(std::optional<T> const& value)
{
    return value ? show(*value) : "-";
}
// Bytes are written as decimal numbers, not characters, so 1, 2 and 255 give `[1,2,255]`. The
// separator goes before each element except the first, which leaves `[]` for an empty list.
inline std::string show(std::vector<std::uint8_t> const& bytes)
{
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text += (i ? "," : "") + std::to_string(bytes[i]);
    return text + "]";
}
inline std::string show(NewPart const& part)
{
    // The two values stand without keys, in the order name, then continues. Expected strings
    // depend on that order.
    return "(" + show(part.name) + " " + show(part.continues) + ")";
}
inline std::string show(std::vector<NewPart> const& parts)
{
    std::string text = "[";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? "," : "") + show(parts[i]);
    return text + "]";
}
inline std::string show(NewOption const& option)
{
    return "(path=" + show(option.path) + " label=" + show(option.label) + " prompt=" + show(option.prompt)
        + " model=" + show(option.model) + ")";
}

inline std::string render(TimelineOp const& op)
{
    // There is no catch-all overload, so a new alternative in the variant stops std::visit from
    // compiling until it gets a line here. Optional members are written even when absent, which
    // makes a value that was wrongly dropped or filled in visible in the comparison.
    struct Visitor {
        std::string operator()(TimelineOp::AddScene const& o) const
        {
            return "AddScene index=" + show(o.index) + " title=" + show(o.title) + " script=" + show(o.script)
                + " notes=" + show(o.notes) + " duration=" + show(o.duration) + " parts=" + show(o.parts);
        }
        std::string operator()(TimelineOp::UpdateScene const& o) const
        {
            return "UpdateScene sceneId=" + show(o.scene_id) + " title=" + show(o.title) + " script=" + show(o.script)
                + " notes=" + show(o.notes) + " duration=" + show(o.duration);
        }
        std::string operator()(TimelineOp::MoveScene const& o) const
        {
            return "MoveScene sceneId=" + show(o.scene_id) + " index=" + show(o.index);
        }
        std::string operator()(TimelineOp::RemoveScene const& o) const { return "RemoveScene sceneId=" + show(o.scene_id); }
        std::string operator()(TimelineOp::AddPart const& o) const
        {
            return "AddPart sceneId=" + show(o.scene_id) + " name=" + show(o.name) + " index=" + show(o.index)
                + " continues=" + show(o.continues);
        }
        std::string operator()(TimelineOp::UpdatePart const& o) const
        {
            return "UpdatePart partId=" + show(o.part_id) + " name=" + show(o.name) + " trimStart=" + show(o.trim_start)
                + " continues=" + show(o.continues);
        }
        std::string operator()(TimelineOp::MovePart const& o) const
        {
            return "MovePart partId=" + show(o.part_id) + " index=" + show(o.index);
        }
        std::string operator()(TimelineOp::RemovePart const& o) const { return "RemovePart partId=" + show(o.part_id); }
        std::string operator()(TimelineOp::AddOption const& o) const
        {
            // The option brings its own parentheses from show, which keeps its members apart from
            // the partId and select around them.
            return "AddOption partId=" + show(o.part_id) + " option=" + show(o.option) + " select=" + show(o.select);
        }
        std::string operator()(TimelineOp::SelectOption const& o) const
        {
            return "SelectOption partId=" + show(o.part_id) + " optionId=" + show(o.option_id);
        }
        std::string operator()(TimelineOp::StepOption const& o) const
        {
            return "StepOption partId=" + show(o.part_id) + " delta=" + show(o.delta);
        }
        std::string operator()(TimelineOp::RemoveOption const& o) const
        {
            return "RemoveOption partId=" + show(o.part_id) + " optionId=" + show(o.option_id);
        }
    };
    return std::visit(Visitor {}, op.kind);
}

inline std::string render(RecordingOp const& op)
{
    // Keys use the JSON spelling, such as `lineId` for line_id, and follow a fixed order whatever
    // the order of the input. The object and array forms of one operation therefore render to the
    // same text.
    struct Visitor {
        std::string operator()(AddLine const& o) const
        {
            return "AddLine index=" + show(o.index) + " title=" + show(o.title) + " text=" + show(o.text)
                + " direction=" + show(o.direction);
        }
        std::string operator()(UpdateLine const& o) const
        {
            return "UpdateLine lineId=" + show(o.line_id) + " title=" + show(o.title) + " text=" + show(o.text)
                + " direction=" + show(o.direction);
        }
        std::string operator()(MoveLine const& o) const { return "MoveLine lineId=" + show(o.line_id) + " index=" + show(o.index); }
        std::string operator()(RemoveLine const& o) const { return "RemoveLine lineId=" + show(o.line_id); }
        std::string operator()(KeepTake const& o) const { return "KeepTake takeId=" + show(o.take_id) + " kept=" + show(o.kept); }
    };
    // Here the operation is itself the variant, whereas a TimelineOp and a ProjectRequest hold
    // theirs in `kind`.
    return std::visit(Visitor {}, op);
}

inline std::string render(ProjectRequest const& request)
{
    using R = ProjectRequest;
    struct Visitor {
        std::string operator()(R::List const& r) const { return "List path=" + show(r.path); }
        std::string operator()(R::CreateFolder const& r) const
        {
            return "CreateFolder parent=" + show(r.parent) + " name=" + show(r.name);
        }
        std::string operator()(R::Rename const& r) const { return "Rename path=" + show(r.path) + " name=" + show(r.name); }
        std::string operator()(R::Move const& r) const { return "Move path=" + show(r.path) + " folder=" + show(r.folder); }
        std::string operator()(R::Duplicate const& r) const { return "Duplicate path=" + show(r.path); }
        std::string operator()(R::Archive const& r) const { return "Archive path=" + show(r.path); }
        std::string operator()(R::Restore const& r) const { return "Restore path=" + show(r.path); }
        std::string operator()(R::DeletePermanently const& r) const { return "DeletePermanently path=" + show(r.path); }
        // With no members to show, the bare name is the whole text, without a trailing space.
        std::string operator()(R::EmptyArchive const&) const { return "EmptyArchive"; }
        std::string operator()(R::Count const& r) const { return "Count path=" + show(r.path); }
        std::string operator()(R::ReadText const& r) const { return "ReadText path=" + show(r.path); }
        std::string operator()(R::ReadReview const& r) const { return "ReadReview path=" + show(r.path); }
        std::string operator()(R::KeepChanges const& r) const { return "KeepChanges path=" + show(r.path); }
        std::string operator()(R::RevertChanges const& r) const { return "RevertChanges path=" + show(r.path); }
        std::string operator()(R::LoadTimeline const& r) const { return "LoadTimeline path=" + show(r.path); }
        std::string operator()(R::EditTimeline const& r) const
        {
            // The braces mark where the inner operation begins and ends, since its keys may repeat
            // those of the request.
            return "EditTimeline path=" + show(r.path) + " op={" + render(r.op) + "}";
        }
        std::string operator()(R::UndoTimeline const& r) const { return "UndoTimeline path=" + show(r.path); }
        std::string operator()(R::RedoTimeline const& r) const { return "RedoTimeline path=" + show(r.path); }
        std::string operator()(R::TimelineHistory const& r) const { return "TimelineHistory path=" + show(r.path); }
        std::string operator()(R::LoadRecording const& r) const { return "LoadRecording path=" + show(r.path); }
        std::string operator()(R::EditRecording const& r) const
        {
            return "EditRecording path=" + show(r.path) + " op={" + render(r.op) + "}";
        }
        std::string operator()(R::AddTake const& r) const
        {
            // The members of the nested take are written flat beside those of the request, without
            // braces or a `take` key.
            return "AddTake path=" + show(r.path) + " lineId=" + show(r.line_id) + " audio=" + show(r.audio)
                + " duration=" + show(r.take.duration) + " recordedAt=" + show(r.take.recorded_at)
                + " text=" + show(r.take.text) + " peaks=" + show(r.take.peaks);
        }
        std::string operator()(R::Pages const&) const { return "Pages"; }
        std::string operator()(R::SeePage const& r) const { return "SeePage path=" + show(r.path); }
        std::string operator()(R::Search const& r) const
        {
            return "Search query=" + show(r.query) + " includeHidden=" + show(r.include_hidden)
                + " includeArchive=" + show(r.include_archive);
        }
    };
    return std::visit(Visitor {}, request.kind);
}

// The decoded record written out, or the failure's bare message; the two
// cannot be confused since messages start with lower-case words. Asserts
// that a failure carries no position, which the messages never show.
template<typename Decoded>
std::string outcome(json::Result<Decoded> const& result)
{
    // The error is read only once ok() has ruled out a value. As with show on optionals, a render
    // overload for another record type must be declared above this template to be found.
    if (result.ok())
        return render(result.value());
    // The prefix is what makes the check work: an error that carries a position no longer equals
    // the bare message in the table, so the row fails and shows where the position points.
    if (result.error().position.known())
        return "positioned: " + result.error().text();
    return result.error().message;
}

inline json::Value parse_or_fail(std::string_view text)
{
    auto value = json::parse(text);
    // Returning a string value keeps the function free of test macros and lets the remaining rows
    // run. The decoder under test then sees a string where it wants a record, and its complaint
    // normally quotes this text.
    if (!value.ok())
        return json::Value("test input is not JSON: " + value.error().text());
    return std::move(value).value();
}

// Rows are filled by position: name, input, expected. The views own nothing, so they should refer
// to literals or to strings that outlive the table. A view made from a plain literal ends at its
// first NUL.
struct Case {
    std::string_view name;
    std::string_view input;
    std::string_view expected;
};

}

/*
 * Answers one named routine per call, with text going in and text coming out. call_core parses the
 * argument JSON, picks a branch by name, checks and converts what that branch needs, runs the
 * shared routine and wraps the result with ok_answer or error_answer. The helpers ending in _json
 * copy the core's types into JSON values, and the key names they push are what the caller reads.
 * Nothing is kept between calls, so an edited timeline goes back whole in the answer and has to be
 * sent in again for the next edit.
 */
#include "core_calls.h"

#include "json/json.h"
#include "page/page.h"
#include "page/page_links.h"
#include "paths/media_kind.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_layout.h"
#include "timeline/timeline_load.h"
#include "timeline/timeline_op.h"
#include "timeline/timeline_op_decode.h"

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <variant>

namespace tarnwick::wasm {

namespace {

using json::Value;

std::string error_answer(std::string message)
{
    Value answer = Value::object();
    answer.push("error", Value(std::move(message)));
    return json::write(answer);
}

std::string ok_answer(Value value)
{
    Value answer = Value::object();
    answer.push("ok", std::move(value));
    return json::write(answer);
}

// An absent text becomes a default Value rather than an empty string, so the caller can tell
// "none" from "present but empty". The key is pushed in both cases.
Value optional_text(std::optional<std::string> const& text)
{
    return text ? Value(*text) : Value();
}

Value texts(std::vector<std::string> const& list)
{
    Value out = Value::array();
    for (auto const& text : list)
        out.push(Value(text));
    return out;
}

// A component as the page draws it: "type" names the kind.
Value component_json(PageComponent const& component)
{
    Value out = Value::object();
    // The decay is needed because c arrives as a const reference: compared undecayed, no is_same
    // test would match and each component would fall into the last branch. That branch reads
    // c.line, so a new alternative without such a member stops the build here, while one that has
    // it would go out as "Unknown".
    std::visit([&](auto const& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, PageComponent::Video>) {
            out.push("type", Value("Video"));
            out.push("path", Value(c.timeline));
            out.push("repeat", Value(c.repeat));
        } else if constexpr (std::is_same_v<C, PageComponent::Scenes>) {
            out.push("type", Value("Scenes"));
            out.push("path", Value(c.timeline));
        } else if constexpr (std::is_same_v<C, PageComponent::Status>) {
            out.push("type", Value("Status"));
            out.push("text", Value(c.text));
        } else if constexpr (std::is_same_v<C, PageComponent::NeedsYou>) {
            out.push("type", Value("NeedsYou"));
            out.push("items", texts(c.items));
        } else if constexpr (std::is_same_v<C, PageComponent::Gallery>) {
            out.push("type", Value("Gallery"));
            // An empty title is sent as a default Value, not as "", so the reader has one test for
            // "no title".
            out.push("title", c.title.empty() ? Value() : Value(c.title));
            Value items = Value::array();
            for (auto const& item : c.items) {
                Value entry = Value::object();
                entry.push("path", Value(item.path));
                entry.push("caption", Value(item.caption));
                entry.push("chosen", Value(item.chosen));
                items.push(std::move(entry));
            }
            out.push("items", std::move(items));
        } else if constexpr (std::is_same_v<C, PageComponent::Spec>) {
            out.push("type", Value("Spec"));
            out.push("title", c.title.empty() ? Value() : Value(c.title));
            Value rows = Value::array();
            // Rows go out as an array of pairs, which keeps their order and lets a label occur
            // twice.
            for (auto const& [label, value] : c.rows) {
                Value row = Value::object();
                row.push("label", Value(label));
                row.push("value", Value(value));
                rows.push(std::move(row));
            }
            out.push("rows", std::move(rows));
        } else if constexpr (std::is_same_v<C, PageComponent::Include>) {
            out.push("type", Value("Include"));
            out.push("path", Value(c.path));
        } else if constexpr (std::is_same_v<C, PageComponent::Upload>) {
            out.push("type", Value("Upload"));
            out.push("status", Value(c.state));
            out.push("titles", texts(c.titles));
            out.push("link", optional_text(c.link));
            out.push("thumbnail", optional_text(c.thumbnail));
        } else if constexpr (std::is_same_v<C, PageComponent::Links>) {
            out.push("type", Value("Links"));
            out.push("title", c.title.empty() ? Value() : Value(c.title));
            Value items = Value::array();
            for (auto const& link : c.items) {
                Value entry = Value::object();
                entry.push("label", Value(link.label));
                // An entry carries either "url" or "path", never both, and the key itself tells
                // the two kinds of target apart. A third kind of target would need its own branch,
                // since std::get throws when the variant holds something else.
                if (auto const* web = std::get_if<LinkTarget::Web>(&link.target.value))
                    entry.push("url", Value(web->url));
                else
                    entry.push("path", Value(std::get<LinkTarget::ProjectPath>(link.target.value).path));
                items.push(std::move(entry));
            }
            out.push("items", std::move(items));
        } else {
            out.push("type", Value("Unknown"));
            out.push("line", Value(c.line));
        }
    }, component.value);
    return out;
}

Value page_json(std::vector<PageSegment> const& segments)
{
    Value out = Value::array();
    for (auto const& segment : segments) {
        Value piece = Value::object();
        if (auto const* markdown = std::get_if<PageSegment::Markdown>(&segment.value)) {
            piece.push("kind", Value("markdown"));
            piece.push("text", Value(markdown->text));
        } else {
            piece.push("kind", Value("components"));
            Value components = Value::array();
            for (auto const& component : std::get<PageSegment::Components>(segment.value).components)
                components.push(component_json(component));
            piece.push("components", std::move(components));
        }
        // Both kinds of segment carry their bounds. The cast gives Value the same integer type in
        // a 32-bit WebAssembly build and in a 64-bit native one.
        piece.push("start", Value(static_cast<std::uint64_t>(segment.start)));
        piece.push("end", Value(static_cast<std::uint64_t>(segment.end)));
        out.push(std::move(piece));
    }
    return out;
}

// Scene spans are summed up here, while the segments come from layout_segments and the total from
// timeline_total. A change to how a scene's length is counted has to reach all three, or the parts
// of the answer stop agreeing.
Value layout_json(Timeline const& timeline)
{
    Value spans = Value::array();
    double start = 0;
    for (auto const& scene : timeline.scenes) {
        // The length is taken once and used both as the duration and as the step to the next
        // start, so spans join without gaps: lengths 2, 3 and 1.5 give starts 0, 2 and 5.
        double length = effective_length(scene);
        Value span = Value::object();
        span.push("id", Value(scene.id));
        span.push("start", Value(start));
        span.push("duration", Value(length));
        spans.push(std::move(span));
        start += length;
    }
    Value segments = Value::array();
    for (auto const& segment : layout_segments(timeline.scenes)) {
        Value out = Value::object();
        out.push("start", Value(segment.cut.start));
        out.push("duration", Value(segment.cut.duration));
        out.push("trim", Value(segment.cut.trim_start));
        out.push("partId", Value(segment.part_id));
        out.push("path", Value(segment.cut.path));
        out.push("picture", Value(segment.cut.visual));
        out.push("carriedBy", texts(segment.carried_by));
        segments.push(std::move(out));
    }
    Value out = Value::object();
    out.push("spans", std::move(spans));
    out.push("segments", std::move(segments));
    out.push("total", Value(timeline_total(timeline.scenes)));
    return out;
}

// Gives nothing both for an index past the end and for a value that is not a string; an empty
// string counts as present. The caller must already know that args is an array.
std::optional<std::string> text_at(Value const& args, std::size_t index)
{
    auto const& list = args.as_array();
    if (index >= list.size() || !list[index].is_string())
        return std::nullopt;
    return list[index].as_string();
}

std::string bad_arguments(std::string_view name)
{
    return error_answer("bad arguments for " + std::string(name));
}

}

// The checks run in a fixed order that decides which error is seen: unreadable JSON first, then a
// non-array, then the name and its arguments. Surplus arguments are ignored.
std::string call_core(std::string_view name, std::string_view args_json)
{
    auto parsed = json::parse(args_json);
    if (!parsed.ok())
        return error_answer(parsed.error().text());
    auto const& args = parsed.value();
    if (!args.is_array())
        return bad_arguments(name);

    if (name == "media_kind_of") {
        auto path = text_at(args, 0);
        if (!path)
            return bad_arguments(name);
        return ok_answer(Value(media_kind_name(media_kind_of(*path))));
    }
    // These two share a branch because both take exactly two texts, though in different roles:
    // text then folder for parse_page, folder then link for resolve_page_link.
    if (name == "resolve_page_link" || name == "parse_page") {
        auto first = text_at(args, 0);
        auto second = text_at(args, 1);
        if (!first || !second)
            return bad_arguments(name);
        if (name == "parse_page")
            return ok_answer(page_json(parse_page(*first, *second)));
        // A link that resolves to nothing is still an "ok" answer with an empty value, not an
        // error.
        return ok_answer(optional_text(resolve_page_link(*first, *second)));
    }
    // Tested before the list is looked at, so an unknown name with [] is reported as unknown and
    // not as bad arguments. A new routine needs a branch above or a place in this condition.
    if (name != "timeline_layout" && name != "apply_timeline_op")
        return error_answer("no shared routine is called " + std::string(name));

    auto const& list = args.as_array();
    if (list.empty())
        return bad_arguments(name);
    // The decoder gets the canonical form, so the order in which the caller wrote an object's keys
    // does not matter.
    auto timeline = decode_timeline(list[0].canonical());
    if (!timeline.ok())
        return error_answer(timeline.error().text());
    if (name == "timeline_layout")
        return ok_answer(layout_json(timeline.value()));

    // Checked after the timeline is decoded, so a lone broken timeline reports its decoding error
    // and not the absent operation.
    if (list.size() < 2)
        return bad_arguments(name);
    auto op = decode_timeline_op(list[1].canonical());
    if (!op.ok())
        return error_answer(op.error().text());
    // Moves the timeline out of its result, which must not be read after this. The operation then
    // changes this local copy in place; if it fails, the copy is dropped and the answer holds just
    // the message.
    auto edited = std::move(timeline).value();
    auto applied = apply_timeline_op(edited, std::move(op).value());
    if (!applied.ok())
        return error_answer(applied.error().message());
    // As the shell does after every edit: each selection names an option.
    normalize_timeline(edited);
    // The timeline is written after normalizing, whereas "applied" holds what the operation
    // reported before it.
    Value out = Value::object();
    out.push("timeline", timeline_to_json(edited));
    out.push("applied", applied_to_json(applied.value()));
    return ok_answer(std::move(out));
}

}

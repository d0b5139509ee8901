#include "timeline/timeline_load.h"

#include "timeline/timeline_json.h"
#include "timeline/track_timeline.h"
#include "timeline/trimmed.h"
#include "util/upper_case.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace tarnwick {

namespace {

enum class Route { OldApp, TooNew, TrackDocument, Version3, Version4 };

struct Routing {
    Route route;
    std::uint64_t version { 0 };
};

// A version counts only as a plain non-negative integer as written: 4.0,
// 4e0, -1 and integers past 64 bits (which the reader keeps as floats) do
// not.
Routing route_of(json::Value const& document)
{
    auto const* version = document.find("version");
    if (!version || !version->is_number() || !version->as_number().is_unsigned())
        return { Route::OldApp };
    auto number = version->as_number().as_unsigned();
    switch (number) {
    case 0:
    case 1:
        return { Route::OldApp, number };
    case 2:
        return { Route::TrackDocument, number };
    case 3:
        return { Route::Version3, number };
    case 4:
        return { Route::Version4, number };
    default:
        return { Route::TooNew, number };
    }
}

bool is_timeline_document(json::Value const& document)
{
    if (!document.is_object())
        return false;
    auto const* type = document.find("type");
    return type && type->is_string() && type->as_string() == "timeline";
}

std::optional<json::Value> take_member(json::Object& object, std::string_view key)
{
    std::optional<json::Value> taken;
    auto kept = std::remove_if(object.begin(), object.end(), [&](json::Member& member) {
        if (member.key != key)
            return false;
        taken = std::move(member.value);
        return true;
    });
    object.erase(kept, object.end());
    return taken;
}

// Keeps the object in the generic form: keys in ascending byte order.
void insert_sorted(json::Object& object, std::string key, json::Value value)
{
    auto at = std::lower_bound(object.begin(), object.end(), key,
        [](json::Member const& member, std::string const& wanted) { return member.key < wanted; });
    json::Member member;
    member.key = std::move(key);
    member.value = std::move(value);
    object.insert(at, std::move(member));
}

std::string upgraded_part_name(std::optional<json::Value> const& kind, std::optional<json::Value> const& label)
{
    if (label && label->is_string()) {
        if (auto trimmed = trimmed_nonempty(label->as_string()))
            return *trimmed;
    }
    if (kind && kind->is_string())
        return upper_case_first(kind->as_string());
    return "Part";
}

void upgrade_part(json::Value& part)
{
    if (!part.is_object())
        return;
    auto& object = part.as_object();
    auto kind = take_member(object, "kind");
    auto label = take_member(object, "label");
    if (part.find("name"))
        return;
    insert_sorted(object, "name", json::Value(upgraded_part_name(kind, label)));
}

using Loaded = Expected<Timeline, TimelineLoadError>;

// Built out of line: GCC 12 with the sanitizers otherwise warns that the
// variant inside may be used uninitialised when it is moved.
[[gnu::noinline]] Loaded refused(TimelineLoadError error)
{
    return error;
}

}

json::Value upgrade_timeline_v3(json::Value document)
{
    auto* scenes = document.is_object() ? document.find("scenes") : nullptr;
    if (!scenes || !scenes->is_array())
        return document;
    for (auto& scene : scenes->as_array()) {
        auto* parts = scene.is_object() ? scene.find("parts") : nullptr;
        if (!parts || !parts->is_array())
            continue;
        for (auto& part : parts->as_array())
            upgrade_part(part);
    }
    return document;
}

void normalize_timeline(Timeline& timeline)
{
    timeline.type = "timeline";
    timeline.version = timeline_version;
    for (auto& scene : timeline.scenes) {
        for (auto& part : scene.parts) {
            auto names_option = [&](MediaOption const& option) { return option.id == *part.selected_option_id; };
            if (part.selected_option_id && std::any_of(part.options.begin(), part.options.end(), names_option))
                continue;
            if (part.options.empty())
                part.selected_option_id.reset();
            else
                part.selected_option_id = part.options.front().id;
        }
    }
}

namespace {

// The whole load on a document in the generic form.
Loaded load_generic(json::Value document)
{
    if (!is_timeline_document(document))
        return refused(TimelineLoadError::NotTimeline {});

    auto routing = route_of(document);
    std::optional<Timeline> timeline;
    switch (routing.route) {
    case Route::OldApp:
        return refused(TimelineLoadError::MadeInOldApp {});
    case Route::TooNew:
        return refused(TimelineLoadError::TooNew { routing.version });
    case Route::TrackDocument: {
        auto converted = convert_track_timeline(document);
        if (!converted.ok())
            return refused(TimelineLoadError::Unreadable { std::move(converted.error()) });
        timeline = std::move(converted.value());
        break;
    }
    case Route::Version3:
    case Route::Version4: {
        if (routing.route == Route::Version3)
            document = upgrade_timeline_v3(std::move(document));
        auto decoded = decode_timeline(document);
        if (!decoded.ok())
            return refused(TimelineLoadError::Unreadable { decoded.error().message });
        timeline = std::move(decoded.value());
        break;
    }
    }
    normalize_timeline(*timeline);
    return std::move(*timeline);
}

Loaded unreadable(json::Error const& error)
{
    return refused(TimelineLoadError::Unreadable { error.text() });
}

}

std::optional<Timeline> read_current_timeline(std::string_view text)
{
    auto timeline = read_timeline_text(text);
    // The generic route counts only the text "timeline" and the plain
    // whole version 4 as a current document; read_u32 took an integer.
    if (!timeline || timeline->type != "timeline" || timeline->version != timeline_version)
        return std::nullopt;
    normalize_timeline(*timeline);
    return timeline;
}

Expected<Timeline, TimelineLoadError> parse_timeline(std::string_view text)
{
    if (auto direct = read_current_timeline(text))
        return std::move(*direct);
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return unreadable(parsed.error());
    return parse_timeline(text, std::move(parsed.value()));
}

Expected<Timeline, TimelineLoadError> parse_timeline(std::string_view text, json::Value document)
{
    // A current document without repeated keys or faults, which is what
    // this program writes, is read as it stands; the lookups below answer
    // the last of repeated keys, as the generic form keeps it.
    if (is_timeline_document(document) && route_of(document).route == Route::Version4) {
        if (auto taken = take_timeline(document)) {
            normalize_timeline(*taken);
            return std::move(*taken);
        }
        // Partly taken: the generic form comes from the text again.
        auto again = json::parse(text);
        if (!again.ok())
            return unreadable(again.error());
        document = std::move(again.value());
    }
    return load_generic(document.canonical());
}

Expected<Timeline, TimelineLoadError> parse_timeline_generic(std::string_view text)
{
    auto parsed = json::parse_canonical(text);
    if (!parsed.ok())
        return unreadable(parsed.error());
    return load_generic(std::move(parsed.value()));
}

}

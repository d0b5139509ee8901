#include "timeline/timeline_op.h"

#include "error/timeline_limits.h"
#include "timeline/trimmed.h"
#include "util/unsigned_decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

using Outcome = Expected<Applied, TimelineEditError>;

std::optional<std::uint64_t> id_number(std::string_view prefix, std::string_view id)
{
    if (id.size() <= prefix.size() || id.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    return parse_unsigned_decimal(id.substr(prefix.size()));
}

// Rounds to the millisecond, halves away from zero; none when the scaled
// value overflows, which would otherwise store an infinity.
std::optional<double> rounded_to_millisecond(double seconds)
{
    double rounded = std::round(seconds * 1000) / 1000;
    if (!std::isfinite(rounded))
        return std::nullopt;
    return rounded;
}

Expected<double, TimelineEditError> checked_duration(double seconds)
{
    if (!std::isfinite(seconds))
        return TimelineEditError { TimelineEditError::NotFinite { "duration" } };
    if (seconds < min_scene_seconds)
        return TimelineEditError { TimelineEditError::TooShort {} };
    auto rounded = rounded_to_millisecond(seconds);
    if (!rounded)
        return TimelineEditError { TimelineEditError::NotFinite { "duration" } };
    return *rounded;
}

// The trim to store; none clears it: 0, a negative value, or one below half
// a millisecond, which would round to a zero trim.
Expected<std::optional<double>, TimelineEditError> checked_trim_start(double seconds)
{
    if (!std::isfinite(seconds))
        return TimelineEditError { TimelineEditError::NotFinite { "trimStart" } };
    if (seconds <= 0)
        return std::optional<double> {};
    auto rounded = rounded_to_millisecond(seconds);
    if (!rounded)
        return TimelineEditError { TimelineEditError::NotFinite { "trimStart" } };
    if (*rounded <= 0)
        return std::optional<double> {};
    return std::optional<double> { *rounded };
}

std::vector<std::string> scene_ids(Timeline const& timeline)
{
    std::vector<std::string> ids;
    for (auto const& scene : timeline.scenes)
        ids.push_back(scene.id);
    return ids;
}

std::vector<std::string> part_ids(Timeline const& timeline)
{
    std::vector<std::string> ids;
    for (auto const& scene : timeline.scenes) {
        for (auto const& part : scene.parts)
            ids.push_back(part.id);
    }
    return ids;
}

std::vector<std::string> option_ids(Timeline const& timeline)
{
    std::vector<std::string> ids;
    for (auto const& scene : timeline.scenes) {
        for (auto const& part : scene.parts) {
            for (auto const& option : part.options)
                ids.push_back(option.id);
        }
    }
    return ids;
}

Scene* find_scene(Timeline& timeline, std::string_view id)
{
    for (auto& scene : timeline.scenes) {
        if (scene.id == id)
            return &scene;
    }
    return nullptr;
}

struct PartPlace {
    Scene* scene { nullptr };
    std::size_t index { 0 };
    Part& part() const { return scene->parts[index]; }
};

std::optional<PartPlace> find_part(Timeline& timeline, std::string_view id)
{
    for (auto& scene : timeline.scenes) {
        for (std::size_t index = 0; index < scene.parts.size(); ++index) {
            if (scene.parts[index].id == id)
                return PartPlace { &scene, index };
        }
    }
    return std::nullopt;
}

TimelineEditError no_scene(std::string id) { return TimelineEditError { TimelineEditError::NoScene { std::move(id) } }; }
TimelineEditError no_part(std::string id) { return TimelineEditError { TimelineEditError::NoPart { std::move(id) } }; }

template<typename T>
std::size_t insert_position(std::vector<T> const& items, std::optional<std::uint64_t> index)
{
    if (index && *index <= items.size())
        return static_cast<std::size_t>(*index);
    return items.size();
}

template<typename T>
void move_item(std::vector<T>& items, std::size_t from, std::uint64_t index)
{
    T item = std::move(items[from]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
    auto to = insert_position(items, index);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
}

// Tidies a text that is given as a field of an update: a blank text removes
// the value, an absent one leaves it.
void update_text(std::optional<std::string>& field, std::optional<std::string> const& given)
{
    if (given)
        field = trimmed_nonempty(given);
}

Outcome add_scene(Timeline& timeline, TimelineOp::AddScene op)
{
    auto duration = checked_duration(op.duration.value_or(4.0));
    if (!duration.ok())
        return duration.error();
    std::vector<std::string> names;
    for (auto const& new_part : op.parts) {
        auto name = trimmed_nonempty(new_part.name);
        if (!name)
            return TimelineEditError { TimelineEditError::PartNeedsName {} };
        names.push_back(std::move(*name));
    }

    Scene scene;
    scene.id = next_id("scene", scene_ids(timeline));
    auto existing_parts = part_ids(timeline);
    for (std::size_t index = 0; index < op.parts.size(); ++index) {
        Part part;
        part.id = next_id("part", existing_parts);
        part.name = std::move(names[index]);
        part.continues = op.parts[index].continues;
        existing_parts.push_back(part.id);
        scene.parts.push_back(std::move(part));
    }
    scene.title = trimmed_nonempty(op.title);
    scene.script = trimmed_nonempty(op.script);
    scene.notes = trimmed_nonempty(op.notes);
    scene.duration = duration.value();

    auto id = scene.id;
    auto at = insert_position(timeline.scenes, op.index);
    timeline.scenes.insert(timeline.scenes.begin() + static_cast<std::ptrdiff_t>(at), std::move(scene));
    return Applied::scene(std::move(id));
}

Outcome update_scene(Timeline& timeline, TimelineOp::UpdateScene op)
{
    std::optional<double> duration;
    if (op.duration) {
        auto checked = checked_duration(*op.duration);
        if (!checked.ok())
            return checked.error();
        duration = checked.value();
    }
    auto* scene = find_scene(timeline, op.scene_id);
    if (!scene)
        return no_scene(std::move(op.scene_id));
    update_text(scene->title, op.title);
    update_text(scene->script, op.script);
    update_text(scene->notes, op.notes);
    if (duration)
        scene->duration = *duration;
    return Applied::nothing();
}

Outcome move_scene(Timeline& timeline, TimelineOp::MoveScene op)
{
    auto* scene = find_scene(timeline, op.scene_id);
    if (!scene)
        return no_scene(std::move(op.scene_id));
    move_item(timeline.scenes, static_cast<std::size_t>(scene - timeline.scenes.data()), op.index);
    return Applied::nothing();
}

Outcome remove_scene(Timeline& timeline, TimelineOp::RemoveScene op)
{
    auto* scene = find_scene(timeline, op.scene_id);
    if (!scene)
        return no_scene(std::move(op.scene_id));
    timeline.scenes.erase(timeline.scenes.begin() + (scene - timeline.scenes.data()));
    return Applied::nothing();
}

Outcome add_part(Timeline& timeline, TimelineOp::AddPart op)
{
    auto name = trimmed_nonempty(op.name);
    if (!name)
        return TimelineEditError { TimelineEditError::PartNeedsName {} };
    auto id = next_id("part", part_ids(timeline));
    auto* scene = find_scene(timeline, op.scene_id);
    if (!scene)
        return no_scene(std::move(op.scene_id));
    Part part;
    part.id = id;
    part.name = std::move(*name);
    part.continues = op.continues;
    auto at = insert_position(scene->parts, op.index);
    scene->parts.insert(scene->parts.begin() + static_cast<std::ptrdiff_t>(at), std::move(part));
    return Applied::part(std::move(id));
}

Outcome update_part(Timeline& timeline, TimelineOp::UpdatePart op)
{
    std::optional<std::optional<double>> trim_start;
    if (op.trim_start) {
        auto checked = checked_trim_start(*op.trim_start);
        if (!checked.ok())
            return checked.error();
        trim_start = checked.value();
    }
    std::optional<std::string> name;
    if (op.name) {
        name = trimmed_nonempty(op.name);
        if (!name)
            return TimelineEditError { TimelineEditError::PartNeedsName {} };
    }
    auto place = find_part(timeline, op.part_id);
    if (!place)
        return no_part(std::move(op.part_id));
    auto& part = place->part();
    if (name)
        part.name = std::move(*name);
    if (trim_start)
        part.trim_start = *trim_start;
    if (op.continues)
        part.continues = *op.continues;
    return Applied::nothing();
}

Outcome move_part(Timeline& timeline, TimelineOp::MovePart op)
{
    auto place = find_part(timeline, op.part_id);
    if (!place)
        return no_part(std::move(op.part_id));
    move_item(place->scene->parts, place->index, op.index);
    return Applied::nothing();
}

Outcome remove_part(Timeline& timeline, TimelineOp::RemovePart op)
{
    auto place = find_part(timeline, op.part_id);
    if (!place)
        return no_part(std::move(op.part_id));
    auto& parts = place->scene->parts;
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&](Part const& part) { return part.id == op.part_id; }), parts.end());
    return Applied::nothing();
}

Outcome add_option(Timeline& timeline, TimelineOp::AddOption op)
{
    auto id = next_id("option", option_ids(timeline));
    auto place = find_part(timeline, op.part_id);
    if (!place)
        return no_part(std::move(op.part_id));
    auto& part = place->part();
    MediaOption option;
    option.id = id;
    option.path = std::move(op.option.path);
    option.label = trimmed_nonempty(op.option.label);
    option.prompt = trimmed_nonempty(op.option.prompt);
    option.model = trimmed_nonempty(op.option.model);
    part.options.push_back(std::move(option));
    if (op.select || !part.selected_option_id)
        part.selected_option_id = id;
    return Applied::option(std::move(id));
}

std::optional<std::size_t> option_position(Part const& part, std::string_view option_id)
{
    for (std::size_t index = 0; index < part.options.size(); ++index) {
        if (part.options[index].id == option_id)
            return index;
    }
    return std::nullopt;
}

Outcome select_option(Timeline& timeline, TimelineOp::SelectOption op)
{
    auto place = find_part(timeline, op.part_id);
    if (!place)
        return no_part(std::move(op.part_id));
    auto& part = place->part();
    if (!option_position(part, op.option_id))
        return TimelineEditError { TimelineEditError::NoOption { std::move(op.part_id), std::move(op.option_id) } };
    part.selected_option_id = op.option_id;
    return Applied::option(std::move(op.option_id));
}

Outcome step_option(Timeline& timeline, TimelineOp::StepOption op)
{
    auto place = find_part(timeline, op.part_id);
    if (!place)
        return no_part(std::move(op.part_id));
    auto& part = place->part();
    if (part.options.empty())
        return TimelineEditError { TimelineEditError::NoOptions { std::move(op.part_id) } };
    std::optional<std::size_t> current;
    if (part.selected_option_id)
        current = option_position(part, *part.selected_option_id);
    auto count = static_cast<std::int64_t>(part.options.size());
    auto moved = static_cast<std::int64_t>(current.value_or(0)) + op.delta;
    auto position = ((moved % count) + count) % count;
    auto const& id = part.options[static_cast<std::size_t>(position)].id;
    part.selected_option_id = id;
    return Applied::option(id);
}

Outcome remove_option(Timeline& timeline, TimelineOp::RemoveOption op)
{
    auto place = find_part(timeline, op.part_id);
    if (!place)
        return no_part(std::move(op.part_id));
    auto& part = place->part();
    auto position = option_position(part, op.option_id);
    if (!position)
        return TimelineEditError { TimelineEditError::NoOption { std::move(op.part_id), std::move(op.option_id) } };
    part.options.erase(part.options.begin() + static_cast<std::ptrdiff_t>(*position));
    if (part.selected_option_id != op.option_id)
        return Applied::nothing();
    if (part.options.empty())
        part.selected_option_id.reset();
    else
        part.selected_option_id = part.options[std::min(*position, part.options.size() - 1)].id;
    return Applied::nothing();
}

template<typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template<typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}

std::string next_id(std::string_view word, std::span<std::string const> existing)
{
    std::string prefix = std::string(word) + "-";
    std::optional<std::uint64_t> highest;
    for (auto const& id : existing) {
        auto number = id_number(prefix, id);
        if (number && (!highest || *number > *highest))
            highest = number;
    }
    std::uint64_t next = 1;
    if (highest)
        next = *highest == std::numeric_limits<std::uint64_t>::max() ? *highest : *highest + 1;
    return prefix + std::to_string(next);
}

Expected<Applied, TimelineEditError> apply_timeline_op(Timeline& timeline, TimelineOp op)
{
    return std::visit(Overloaded {
                          [&](TimelineOp::AddScene& edit) { return add_scene(timeline, std::move(edit)); },
                          [&](TimelineOp::UpdateScene& edit) { return update_scene(timeline, std::move(edit)); },
                          [&](TimelineOp::MoveScene& edit) { return move_scene(timeline, std::move(edit)); },
                          [&](TimelineOp::RemoveScene& edit) { return remove_scene(timeline, std::move(edit)); },
                          [&](TimelineOp::AddPart& edit) { return add_part(timeline, std::move(edit)); },
                          [&](TimelineOp::UpdatePart& edit) { return update_part(timeline, std::move(edit)); },
                          [&](TimelineOp::MovePart& edit) { return move_part(timeline, std::move(edit)); },
                          [&](TimelineOp::RemovePart& edit) { return remove_part(timeline, std::move(edit)); },
                          [&](TimelineOp::AddOption& edit) { return add_option(timeline, std::move(edit)); },
                          [&](TimelineOp::SelectOption& edit) { return select_option(timeline, std::move(edit)); },
                          [&](TimelineOp::StepOption& edit) { return step_option(timeline, std::move(edit)); },
                          [&](TimelineOp::RemoveOption& edit) { return remove_option(timeline, std::move(edit)); },
                      },
        op.kind);
}

json::Value applied_to_json(Applied const& applied)
{
    auto object = json::Value::object();
    switch (applied.kind) {
    case Applied::Kind::Scene:
        object.push("kind", json::Value("scene"));
        break;
    case Applied::Kind::Part:
        object.push("kind", json::Value("part"));
        break;
    case Applied::Kind::Option:
        object.push("kind", json::Value("option"));
        break;
    case Applied::Kind::Nothing:
        object.push("kind", json::Value("nothing"));
        return object;
    }
    object.push("id", json::Value(applied.id));
    return object;
}

}

#include "tools/scene_objects.h"

#include "tools/object_arguments.h"

#include <utility>

namespace tarnwick::mcp {

namespace {

// Every element is checked before any is read.
Expected<std::vector<json::Value const*>, ToolError> object_list(json::Value const& object, List<> const& declared,
    std::string_view not_a_list, std::string_view not_an_object)
{
    std::vector<json::Value const*> elements;
    auto const* list = declared.read(object);
    if (!list)
        return elements;
    if (!list->is_array())
        return ToolError { std::string(not_a_list) };
    for (auto const& element : list->as_array()) {
        if (!element.is_object())
            return ToolError { std::string(not_an_object) };
        elements.push_back(&element);
    }
    return elements;
}

Expected<OptionSource, ToolError> read_option(json::Value const& object)
{
    auto from = source.read(object);
    if (!from.ok())
        return from.error();
    OptionSource option;
    option.source = std::string(from.value());
    option.option.label = option_label.read_owned(object);
    option.option.prompt = option_prompt.read_owned(object);
    option.option.model = option_model.read_owned(object);
    return option;
}

}

Expected<std::vector<json::Value const*>, ToolError> read_options_argument(json::Value const& object)
{
    return object_list(object, part_options, "\"options\" must be a list", "each of \"options\" must be an object with a source");
}

Expected<BatchScene, ToolError> read_scene_item(json::Value const& object)
{
    auto parts = object_list(object, scene_parts, "\"parts\" must be a list", "each of \"parts\" must be an object with a name");
    if (!parts.ok())
        return parts.error();
    BatchScene item;
    for (auto const* part : parts.value()) {
        auto name = part_name.read(*part);
        if (!name.ok())
            return name.error();
        item.scene.parts.push_back(NewPart { std::move(name).value(), part_continues.read(*part) });
        auto options = read_options_argument(*part);
        if (!options.ok())
            return options.error();
        BatchPart media;
        for (auto const* option : options.value()) {
            auto read = read_option(*option);
            if (!read.ok())
                return read.error();
            media.options.push_back(std::move(read).value());
        }
        media.trim_start = part_trim_start.read(*part);
        item.parts.push_back(std::move(media));
    }
    item.scene.index = scene_index.read(object);
    read_scene_settings(object, item.scene);
    return item;
}

Expected<std::vector<BatchScene>, ToolError> read_scenes_argument(json::Value const* scenes)
{
    if (!scenes || !scenes->is_array() || scenes->as_array().empty())
        return ToolError { "\"scenes\" is required and must be a list of scenes" };
    std::vector<BatchScene> items;
    items.reserve(scenes->as_array().size());
    for (auto const& scene : scenes->as_array()) {
        auto const place = "scenes[" + std::to_string(items.size()) + "]";
        if (!scene.is_object())
            return ToolError { place + " must be an object" };
        auto item = read_scene_item(scene);
        if (!item.ok())
            return ToolError { place + ": " + item.error().message };
        items.push_back(std::move(item).value());
    }
    return items;
}

}

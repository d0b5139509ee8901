#include "tools/object_arguments.h"
#include "tools/scene_objects.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarnwick::mcp {
namespace {

std::set<std::string> keys_of(json::Value const& object)
{
    std::set<std::string> keys;
    for (auto const& member : object.as_object())
        keys.insert(member.key);
    return keys;
}

template<typename Check>
void for_each_setting(Check const& check)
{
    std::apply([&](auto const&... setting) { (check(setting), ...); }, scene_settings);
}

// Each setting is the scene's field of its name in both forms, and the
// scene object, add_scene and update_scene offer exactly the settings
// besides their own members.
TEST(SceneSettings, TheSchemasOfferEverySettingUnderTheScenesOwnName)
{
    std::set<std::string> settings;
    for_each_setting([&](auto const& setting) {
        settings.insert(std::string(setting.adding.name));
        EXPECT_EQ(setting.changing.name, setting.adding.name);
        EXPECT_EQ(setting.adding.description, json::description_of<Scene>(setting.adding.name)) << setting.adding.name;
        EXPECT_FALSE(setting.adding.description.empty()) << setting.adding.name;
    });
    auto with = [&](std::initializer_list<std::string> own) {
        auto keys = settings;
        keys.insert(own.begin(), own.end());
        return keys;
    };
    EXPECT_EQ(keys_of(*scene_object().find("properties")), with({ "index", "parts" }));
    EXPECT_EQ(keys_of(scene_properties(SceneForm::Changing, { named(timeline_path), named(scene_id) })),
        with({ "timeline", "scene_id" }));
}

// An object giving every setting lands each in the member of both edits.
TEST(SceneSettings, EverySettingGivenLandsInBothEdits)
{
    auto const object = json::parse(R"({"duration":2.5,"notes":"dusk","script":"Rome burns.","title":"Fire"})").value();
    auto item = read_scene_item(object);
    ASSERT_TRUE(item.ok());
    TimelineOp::UpdateScene update;
    read_scene_changes(object, update);
    for_each_setting([&](auto const& setting) {
        EXPECT_TRUE((item.value().scene.*setting.added).has_value()) << setting.adding.name;
        EXPECT_EQ(item.value().scene.*setting.added, update.*setting.changed) << setting.adding.name;
    });
    EXPECT_EQ(item.value().scene.duration, 2.5);
    EXPECT_EQ(update.title, "Fire");
    EXPECT_EQ(keys_of(object).size(), std::tuple_size_v<std::remove_const_t<decltype(scene_settings)>>);
}

}
}

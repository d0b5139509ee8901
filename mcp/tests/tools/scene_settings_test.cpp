/*
 * Compares the tools' input schemas with the fields of the records they fill, so that a described
 * field cannot be forgotten in either. The first test walks a record's fields at compile time and
 * looks each described one up in the JSON schema. The second builds one object from the scene's
 * described fields, passes it through the readers for adding and updating, and turns both results
 * back into JSON for comparison. Both get their field list from the record, so a newly described
 * field is covered without editing the tests.
 */
#include "tools/object_arguments.h"
#include "tools/catalog.h"
#include "tools/scene_objects.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::mcp {
namespace {

// Returns a reference into object, or to a shared null value when the key is absent, so object
// must outlive the use of the result. The static is what lets a missing key be returned by
// reference at all.
json::Value const& member(json::Value const& object, std::string_view key)
{
    static json::Value const none;
    auto const* found = object.find(key);
    return found ? *found : none;
}

json::Value tool_properties(std::string_view tool)
{
    auto const* entry = find_tool(tool);
    // An unknown tool gives an empty object, so the caller fails with the name of the first field
    // it lacks instead of reading through a null pointer.
    if (!entry)
        return json::Value::object();
    return member(entry->input_schema(), "properties");
}

std::string_view kind_of_type(bool text, bool flag, bool number)
{
    if (text)
        return "string";
    if (flag)
        return "boolean";
    // A described field that is neither text, flag nor number is expected to be offered as an
    // array.
    return number ? "number" : "array";
}

// Each described field of `Record` is offered in `properties` under its
// agents' name, of its member's kind, with its description and, for a
// number, its least.
template<typename Record>
void expect_offered(json::Value const& properties, std::string_view schema)
{
    json::for_each_field<Record>([&](auto entry) {
        constexpr auto const& field = json::field_at<Record, decltype(entry)::value>;
        // A field without a description is not meant for agents, so it is skipped and need not be
        // in the schema.
        if constexpr (!field.description.empty()) {
            using T = FieldValue<Record, decltype(entry)::value>;
            // One field is offered under a name that differs from its key in the record; the
            // others use their key.
            auto const name = field.key == trim_start_name.key ? trim_start_name.name : field.key;
            auto const& property = member(properties, name);
            // Inside the lambda this returns from the current field only, so the remaining fields
            // are still checked.
            ASSERT_TRUE(property.is_object()) << schema << " lacks " << name;
            EXPECT_EQ(member(property, "description").as_string(), field.description) << schema << ": " << name;
            EXPECT_EQ(member(property, "type").as_string(),
                kind_of_type(std::is_same_v<T, std::string>, std::is_same_v<T, bool>, std::is_same_v<T, double>))
                << schema << ": " << name;
            if constexpr (std::is_same_v<T, double>) {
                EXPECT_EQ(member(property, "minimum").as_number().to_double(), field.least) << schema << ": " << name;
            }
        }
    });
}

TEST(SceneSettings, TheObjectsOfferEveryDescribedFieldOfItsKind)
{
    expect_offered<Scene>(member(scene_object(), "properties"), "the scene object");
    expect_offered<Scene>(tool_properties("add_scene"), "add_scene");
    expect_offered<Part>(member(part_object(), "properties"), "the part object");
    expect_offered<MediaOption>(member(option_object(), "properties"), "the option object");
    expect_offered<TimelineOp::UpdateScene>(tool_properties("update_scene"), "update_scene");
}

// An object giving every described value of the scene: each lands in
// add_scene's edit and in update_scene's, under its own key.
TEST(SceneSettings, EveryDescribedValueGivenLandsInBothEdits)
{
    json::Value object = json::Value::object();
    json::for_each_field<Scene>([&](auto entry) {
        constexpr auto const& field = json::field_at<Scene, decltype(entry)::value>;
        using T = FieldValue<Scene, decltype(entry)::value>;
        // The value has no spaces at its ends, so a reader that trims text still gives back the
        // same string. Likewise 2.5 would show a number cut to a whole one.
        if constexpr (!field.description.empty() && std::is_same_v<T, std::string>)
            object.push(std::string(field.key), json::Value("Rome burns."));
        if constexpr (!field.description.empty() && std::is_same_v<T, double>)
            object.push(std::string(field.key), json::Value(2.5));
    });
    auto item = read_scene_item(object);
    ASSERT_TRUE(item.ok());
    TimelineOp::UpdateScene update;
    read_scene_changes(object, update);
    auto const added = json::to_value(item.value().scene);
    auto const changed = json::to_value(update);
    for (auto const& given : object.as_object()) {
        // A dropped key comes back from member as null, which differs from the given value. Only
        // given keys are compared, so other fields in the two results do not matter.
        EXPECT_EQ(member(added, given.key), given.value) << "add_scene drops " << given.key;
        EXPECT_EQ(member(changed, given.key), given.value) << "update_scene drops " << given.key;
    }
}

}
}

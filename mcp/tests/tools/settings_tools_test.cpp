#include "tools/update_request.h"

#include "update/request/release_site.h"
#include "tools_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

class SettingsTools : public testing::ToolsFixture { };

constexpr std::string_view all_false = R"({"settings":[)"
                                       R"({"description":"List projects in the groups the agent gives them, such as History videos, instead of one list by recent activity.","group":"Project list","label":"Group projects","name":"group_projects","section":"General","value":false},)"
                                       R"({"description":"Show files and folders whose names start with a dot in the files panel.","group":"Files panel","label":"Show hidden files","name":"show_hidden_files","section":"General","value":false},)"
                                       R"({"description":"Show what was archived at the bottom of the files panel, to restore it or delete it for good.","group":"Files panel","label":"Show archive","name":"show_archive","section":"General","value":false}]})";

TEST_F(SettingsTools, GetSettings)
{
    EXPECT_EQ(answer_of(call("get_settings", R"({"ignored":1})")), all_false);
    m_bridge.set_settings_refusals("Tarnwick Ossel couldn't read its settings (settings.json): expected value at line 1 column 1", std::nullopt);
    EXPECT_EQ(error_of(call("get_settings")), "Tarnwick Ossel couldn't read its settings (settings.json): expected value at line 1 column 1");
}

TEST_F(SettingsTools, ChangeSettingsChecksEveryMemberFirst)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view text;
    };
    Case const cases[] = {
        { "nothing named", "{}", "name at least one setting to change; get_settings lists them" },
        { "an unknown key beside a good one", R"({"show_archive":true,"dark_mode":true})",
            R"(there is no setting called "dark_mode"; the settings are group_projects, show_hidden_files, show_archive)" },
        { "a number", R"({"show_archive":1})", R"("show_archive" must be true or false)" },
        { "null", R"({"group_projects":null})", R"("group_projects" must be true or false)" },
        { "the first bad member in key order", R"({"show_hidden_files":"x","group_projects":"y"})", R"("group_projects" must be true or false)" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(error_of(call("change_settings", c.arguments)), c.text) << c.name;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
    }
}

TEST_F(SettingsTools, ChangeSettingsAppliesThroughTheBridge)
{
    auto answer = call("change_settings", R"({"show_archive":true,"group_projects":false})");
    ASSERT_FALSE(answer.find("isError")->as_bool()) << text_of(answer);
    EXPECT_EQ(m_bridge.effects(), std::vector<std::string> { R"(["apply_settings_change",{"group_projects":false,"show_archive":true,"show_hidden_files":null}])" });
    auto const& settings = answer.find("structuredContent")->find("settings")->as_array();
    EXPECT_TRUE(settings[2].find("value")->as_bool());
    EXPECT_FALSE(settings[0].find("value")->as_bool());

    m_bridge.set_settings_refusals(std::nullopt, "Tarnwick Ossel couldn't save its settings: disk full");
    EXPECT_EQ(error_of(call("change_settings", R"({"show_archive":true})")), "Tarnwick Ossel couldn't save its settings: disk full");
}

TEST_F(SettingsTools, UpdateAppArgumentRules)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        // The request handed to the bridge, or the refusal.
        std::string_view outcome;
    };
    Case const cases[] = {
        { "nothing given", "{}", R"({"branch":null,"build":false,"check_only":false,"force":false,"run_id":null,"source":null})" },
        { "release check", R"({"source":"release","check_only":true})", R"({"branch":null,"build":false,"check_only":true,"force":false,"run_id":null,"source":"release"})" },
        { "source as a tagged object", R"({"source":{"ci":null}})", R"({"branch":null,"build":false,"check_only":false,"force":false,"run_id":null,"source":"ci"})" },
        { "nulls are not given", R"({"source":null,"branch":null,"run_id":null,"force":true})", R"({"branch":null,"build":false,"check_only":false,"force":true,"run_id":null,"source":null})" },
        { "run id 0 before the source", R"({"run_id":0,"source":"release"})", "run_id must be the run's id, a whole number above 0" },
        { "a run", R"({"run_id":42})", R"({"branch":null,"build":false,"check_only":false,"force":false,"run_id":42,"source":"ci"})" },
        { "run with branch", R"({"run_id":42,"branch":"main"})", "give either a run_id or a branch to build, not both" },
        { "run with build", R"({"run_id":42,"build":true})", "give either a run_id or a branch to build, not both" },
        { "release with branch", R"({"source":"release","branch":"main"})", "branch, run_id and build are for source ci; a release has neither" },
        { "release with build", R"({"source":"release","build":true})", "branch, run_id and build are for source ci; a release has neither" },
        { "build and check", R"({"build":true,"check_only":true})", "build starts a build, so it cannot also be check_only" },
        { "build of the default branch", R"({"build":true})", R"({"branch":null,"build":true,"check_only":false,"force":false,"run_id":null,"source":"ci"})" },
        { "blank branch is no branch", R"({"branch":"   ","build":true})", R"({"branch":null,"build":true,"check_only":false,"force":false,"run_id":null,"source":"ci"})" },
        { "build of the release branch", R"({"branch":" Release ","build":true})",
            "a build of release publishes it and redeploys " TARNWICK_RELEASE_SITE_HOST_TEXT ", so update_app never starts one; it builds trial builds of other branches only" },
        { "the release branch without build goes out untrimmed", R"({"branch":" Release "})", R"({"branch":" Release ","build":false,"check_only":false,"force":false,"run_id":null,"source":"ci"})" },
        { "branch build with check", R"({"branch":"dev","build":true,"check_only":true})", "build starts a build, so it cannot also be check_only" },
        { "a branch build", R"({"branch":"dev","build":true})", R"({"branch":"dev","build":true,"check_only":false,"force":false,"run_id":null,"source":"ci"})" },
        { "unknown key", R"({"channel":"beta"})", "update_app: unknown field `channel`, expected one of `source`, `branch`, `run_id`, `check_only`, `build`, `force`" },
        { "unknown source", R"({"source":"nightly"})", "update_app: unknown variant `nightly`, expected one of `release`, `ci`" },
        // A value of the wrong type is refused naming the argument, in words.
        { "source of another type", R"({"source":1})", R"("source" must be "release" or "ci")" },
        { "tagged source with content", R"({"source":{"ci":1}})", R"("source" must be "release" or "ci")" },
        { "source with two tags", R"({"source":{"ci":null,"release":null}})", R"("source" must be "release" or "ci")" },
        { "negative run id", R"({"run_id":-3})", "run_id must be the run's id, a whole number above 0" },
        { "fractional run id", R"({"run_id":1.5})", "run_id must be the run's id, a whole number above 0" },
        { "run id in quotes", R"({"run_id":"42"})", "run_id must be the run's id, a whole number above 0" },
        { "branch number", R"({"branch":5})", R"("branch" must be the name of a branch, as a string)" },
        { "null flag", R"({"force":null})", R"("force" must be true or false)" },
        { "flag in quotes", R"({"check_only":"true"})", R"("check_only" must be true or false)" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        auto result = call("update_app", c.arguments);
        auto const effects = m_bridge.effects();
        if (result.find("isError")->as_bool()) {
            EXPECT_EQ(text_of(result), c.outcome) << c.name;
            EXPECT_TRUE(effects.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(effects.size(), 1u) << c.name;
        EXPECT_EQ(effects[0], R"(["request_update",)" + std::string(c.outcome) + "]") << c.name;
    }
}

// The decoder knows exactly the members the schema shows: the refusal of
// an unknown key names each of them, and none of them is unknown.
TEST_F(SettingsTools, UpdateAppReadsWhatItsSchemaShows)
{
    auto const schema = update_app_schema();
    auto const& properties = schema.find("properties")->as_object();
    auto const refusal = error_of(call("update_app", R"({"channel":"beta"})"));
    auto const expected = refusal.substr(refusal.find("expected one of "));
    EXPECT_EQ(static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '`')), 2 * properties.size()) << refusal;
    for (auto const& property : properties) {
        EXPECT_NE(refusal.find("`" + property.key + "`"), std::string::npos) << property.key;
        json::Value arguments = json::Value::object();
        arguments.push(property.key, json::Value(json::Value::array()));
        auto const read = call_tool("update_app", arguments, m_bridge);
        EXPECT_EQ(text_of(read).find("unknown field"), std::string::npos) << property.key << ": " << text_of(read);
    }
}

TEST_F(SettingsTools, UpdateAppPassesTheUpdatersAnswerOn)
{
    json::Value found = json::Value::object();
    found.push("running", json::Value("abc"));
    m_bridge.set_update_answer(found);
    EXPECT_EQ(answer_of(call("update_app", R"({"check_only":true})")), R"({"running":"abc"})");
    m_bridge.set_update_answer(BridgeError { "an update is already under way" });
    EXPECT_EQ(error_of(call("update_app")), "an update is already under way");
}

}
}

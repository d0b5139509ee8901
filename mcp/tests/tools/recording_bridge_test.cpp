/*
 * Drives the fake bridge directly and checks what it answers against what it remembers afterwards.
 * Each test gets two fresh temporary folders, one for the bridge's configuration and one to hold
 * projects. A call goes in through open_folder, set_project_marks or the notification and settings
 * calls, and the result is then read back through the current project, the project list, the
 * settings or the recorded calls. Refusals are compared by their exact message and followed by a
 * check that nothing changed.
 */
#include "test_support/recording_bridge.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick::mcp {
namespace {

// The fake stands in for the shell in every tool test, so where a tool
// relies on the shell's behaviour the fake must behave the same.
class RecordingBridgeTest : public ::testing::Test {
protected:
    // Must stay above m_bridge: members are built in the order declared, and the bridge's
    // initializer already asks this folder for its path.
    tarnwick::testing::TempFolder m_config;
    tarnwick::testing::TempFolder m_projects;
    testing::RecordingBridge m_bridge { m_config.path() };
};

TEST_F(RecordingBridgeTest, OpenFolderRefusesRelativePathsAndCreatesNothing)
{
    auto const cwd = std::filesystem::current_path();
    // Moves into the temporary folder so that a wrongly accepted "Episode" would be created there,
    // where the exists check after the loop looks for it.
    std::filesystem::current_path(m_projects.path());
    for (auto create : { CreateFolder::No, CreateFolder::Yes }) {
        auto opened = m_bridge.open_folder("Episode", create);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().message, "Episode is not an absolute path");
    }
    EXPECT_FALSE(std::filesystem::exists(m_projects.path() / "Episode"));
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(m_bridge.current_project().has_value());
}

TEST_F(RecordingBridgeTest, OpenFolderWithCreateOpensAnExistingFolder)
{
    auto const folder = (m_projects.path() / "Rome").string();
    // The folder is there before the call, so CreateFolder::Yes has to mean "create if needed" and
    // not fail on an existing one.
    std::filesystem::create_directory(folder);
    auto opened = m_bridge.open_folder(folder, CreateFolder::Yes);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    auto current = m_bridge.current_project();
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->root(), opened.value().root());
    ASSERT_EQ(m_bridge.project_list().size(), 1u);
    EXPECT_EQ(m_bridge.project_list()[0].name, "Rome");
}

TEST_F(RecordingBridgeTest, MarksFollowTheShellsRules)
{
    auto project = m_bridge.open(m_projects.path());
    auto const root = project_summary(project).root;

    auto both = m_bridge.set_project_marks(root, true, true);
    ASSERT_FALSE(both.ok());
    EXPECT_EQ(both.error().message, "a project is pinned or done, not both: pinning it marks it not done, and marking it done unpins it");
    // The refused call must not be half applied: the pin was a valid wish by itself, yet it is not
    // kept.
    EXPECT_FALSE(m_bridge.project_list()[0].pinned);

    ASSERT_TRUE(m_bridge.set_project_marks(root, std::nullopt, true).ok());
    // Only the pin is given here. The done mark set one line earlier must still be cleared,
    // because pinning takes it away even when done is nullopt.
    ASSERT_TRUE(m_bridge.set_project_marks(root, true, std::nullopt).ok());
    EXPECT_TRUE(m_bridge.project_list()[0].pinned);
    EXPECT_FALSE(m_bridge.project_list()[0].done);

    auto elsewhere = m_bridge.set_project_marks("/nowhere", true, std::nullopt);
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_EQ(elsewhere.error().message, "/nowhere is not in the project list");
}

TEST_F(RecordingBridgeTest, RecordsEveryCallInOrder)
{
    m_bridge.show_path("Episode/Timeline", std::nullopt);
    m_bridge.show_path("Episode/Timeline", "scene-3");
    m_bridge.notify_files_changed({});
    (void)m_bridge.read_settings();
    SettingsChange change;
    change.show_archive = true;
    (void)m_bridge.apply_settings_change(change);
    // Each call is kept as a compact JSON array with the name first. An argument that was not
    // given shows as null, and so do the two unset fields of the settings change, whose keys come
    // in alphabetical order.
    EXPECT_EQ(m_bridge.calls(), (std::vector<std::string> {
                                    R"(["show_path","Episode/Timeline",null])",
                                    R"(["show_path","Episode/Timeline","scene-3"])",
                                    R"(["notify_files_changed",[]])",
                                    R"(["read_settings"])",
                                    R"(["apply_settings_change",{"group_projects":null,"show_archive":true,"show_hidden_files":null}])",
                                }));
    // One fewer than the five calls above, which fits read_settings being the only one of them
    // that just reads.
    EXPECT_EQ(m_bridge.effects().size(), 4u);
    EXPECT_TRUE(m_bridge.settings().show_archive);
}

}
}

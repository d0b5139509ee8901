#include "../support/shell_fixture.h"

#include "lib/shell_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarnwick::shell::testing {
namespace {

class Bridge : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_bridge = std::make_shared<ShellBridge>(m_host);
    }
    void TearDown() override
    {
        m_bridge.reset();
        ShellFixture::TearDown();
    }

    std::shared_ptr<ShellBridge> m_bridge;
};

TEST_F(Bridge, OpeningNeedsAnAbsolutePathAndCreatesNothingOtherwise)
{
    for (auto create : { mcp::CreateFolder::No, mcp::CreateFolder::Yes }) {
        auto opened = m_bridge->open_folder("media\\clips", create);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().message, "media\\clips is not an absolute path");
        EXPECT_EQ(m_bridge->open_folder("", create).error().message, " is not an absolute path");
        // Drive and share forms name no folder here.
        EXPECT_EQ(m_bridge->open_folder("C:\\work", create).error().message, "C:\\work is not an absolute path");
        EXPECT_EQ(m_bridge->open_folder("\\work", create).error().message, "\\work is not an absolute path");
    }
    EXPECT_FALSE(exists("media\\clips"));
    EXPECT_EQ(m_window->raised(), 0);
}

TEST_F(Bridge, OpeningCreatesWhenAskedAndBringsTheWindowForward)
{
    std::string const made = projects() + "/new/deeper";
    auto opened = m_bridge->open_folder(made, mcp::CreateFolder::Yes);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(opened.value().root(), made);
    EXPECT_EQ(m_bridge->current_project()->root(), made);
    EXPECT_EQ(m_window->raised(), 1);
    // An existing folder with create set simply opens.
    ASSERT_TRUE(m_bridge->open_folder(made, mcp::CreateFolder::Yes).ok());
    EXPECT_EQ(m_window->raised(), 2);
    EXPECT_EQ(m_window->payloads("project-opened").size(), 2u);
}

TEST_F(Bridge, AFileIsNoFolderToOpenOrCreate)
{
    std::string const file = projects() + "/notes.txt";
    write_whole(file, "x");
    EXPECT_EQ(m_bridge->open_folder(file, mcp::CreateFolder::No).error().message, "cannot open " + file + ": " + file + " is not a folder");
    EXPECT_EQ(m_bridge->open_folder(file, mcp::CreateFolder::Yes).error().message, "cannot create " + file + ": File exists (os error 17)");
    EXPECT_EQ(m_bridge->open_folder(file + "/below", mcp::CreateFolder::Yes).error().message,
        "cannot create " + file + "/below: File exists (os error 17)");
    EXPECT_EQ(m_window->raised(), 0);
    EXPECT_FALSE(m_bridge->current_project());
}

TEST_F(Bridge, ShowingSendsTheRightPayloadAndRaisesTheWindow)
{
    m_bridge->show_path("media/Video", std::string("scene-2"));
    m_bridge->show_path("tarnwick/Status.md", std::nullopt);
    m_bridge->show_full_screen("media/a.png");
    EXPECT_EQ(m_window->payloads("show-path"), (std::vector<std::string> { R"({"path":"media/Video","scene":"scene-2"})",
                                                   R"({"path":"tarnwick/Status.md"})", R"({"path":"media/a.png","fullScreen":true})" }));
    EXPECT_EQ(m_window->raised(), 3);
}

TEST_F(Bridge, NotificationsAreSentAsTheyCome)
{
    m_bridge->notify_files_changed({});
    m_bridge->notify_files_changed({ "z.md", "a.md" });
    m_bridge->notify_export_progress("media/Video/", 0.5);
    m_bridge->notify_projects_changed();
    EXPECT_EQ(m_window->events(), (std::vector<Event> {
                                      { "fs-changed", R"({"paths":[]})" },
                                      { "fs-changed", R"({"paths":["z.md","a.md"]})" },
                                      { "export-progress", R"({"path":"media/Video/","fraction":0.5})" },
                                      { "projects-changed", "null" },
                                  }));
    EXPECT_EQ(m_window->raised(), 0);
}

TEST_F(Bridge, SettingsAreReadAndChangedAsTheWindowDoes)
{
    auto none = m_bridge->read_settings();
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value(), (mcp::Settings { false, false, false }));
    write_whole(config_file("settings.json"), R"({"show_archive": true})");
    EXPECT_EQ(m_bridge->read_settings().value(), (mcp::Settings { false, false, true }));
    auto changed = m_bridge->apply_settings_change({ .group_projects = true });
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(changed.value(), (mcp::Settings { true, false, true }));
    EXPECT_EQ(m_window->payloads("settings"),
        std::vector<std::string> { R"({"settings":{"group_projects":true,"show_hidden_files":false,"show_archive":true},"revision":1})" });
    write_whole(config_file("settings.json"), "nope");
    EXPECT_EQ(m_bridge->read_settings().error().message, "Tarnwick Ossel couldn't read its settings (settings.json): " + config_file("settings.json")
            + " is not valid JSON (expected ident at line 1 column 2); fix or delete it");
}

TEST_F(Bridge, MarksAndListsGoThroughTheShell)
{
    std::string const root = make_project("marked", "Marked");
    ASSERT_TRUE(m_bridge->open_folder(root, mcp::CreateFolder::No).ok());
    EXPECT_EQ(m_bridge->set_project_marks(root, true, true).error().message,
        "a project is pinned or done, not both: pinning it marks it not done, and marking it done unpins it");
    ASSERT_TRUE(m_bridge->set_project_marks(root, true, std::nullopt).ok());
    auto listed = m_bridge->project_summaries();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].pinned);
    EXPECT_EQ(listed[0].title, "Marked");
    EXPECT_EQ(m_bridge->set_project_marks("/elsewhere", true, std::nullopt).error().message, "/elsewhere is not in the project list");
}

TEST_F(Bridge, UpdatesGoToTheSelfUpdaterWithHostsBaseUrl)
{
    mcp::UpdateRequest const check { .source = mcp::UpdateSource::Release, .check_only = true };
    EXPECT_EQ(m_bridge->request_update(check).error().message,
        "this build has no release channel to update from (it is a development build); use source ci");
    // Nothing listens on the discard port of loopback.
    HostConfig config;
    config.service_base_url = "https://127.0.0.1:9";
    make_host(std::move(config));
    ShellBridge bridge(m_host);
    EXPECT_THAT(bridge.request_update(check).error().message,
        ::testing::StartsWith("cannot reach https://127.0.0.1:9/releases/latest.json: "));
    EXPECT_EQ(bridge.request_update({ .branch = "release", .build = true }).error().message,
        "a build of release publishes it and redeploys ossel.tarnwick.dev, so update_app never starts one; it builds "
        "trial builds of other branches only");
}

}
}

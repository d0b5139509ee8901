#include "../support/shell_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace tarnwick::shell::testing {
namespace {

using SettingsCommands = ShellFixture;

std::string change(std::string const& members)
{
    return R"({"change":{)" + members + "}}";
}

TEST_F(SettingsCommands, WithoutAFileEverySettingIsFalse)
{
    EXPECT_EQ(answer_of("settings"), R"({"group_projects":false,"show_hidden_files":false,"show_archive":false})");
    EXPECT_FALSE(exists(config_file("settings.json")));
}

TEST_F(SettingsCommands, AChangeThatChangesNothingCreatesAMissingFileAndRaisesTheRevision)
{
    EXPECT_EQ(answer_of("settings_change", change("")),
        R"({"settings":{"group_projects":false,"show_hidden_files":false,"show_archive":false},"revision":1})");
    EXPECT_EQ(read_whole(config_file("settings.json")), "{\n  \"group_projects\": false,\n  \"show_archive\": false,\n  \"show_hidden_files\": false\n}\n");

    struct stat before {};
    ::stat(config_file("settings.json").c_str(), &before);
    EXPECT_EQ(answer_of("settings_change", change(R"("show_archive":false)")),
        R"({"settings":{"group_projects":false,"show_hidden_files":false,"show_archive":false},"revision":2})");
    struct stat after {};
    ::stat(config_file("settings.json").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(m_window->payloads("settings").size(), 2u);
    EXPECT_EQ(m_window->payloads("settings").back(),
        R"({"settings":{"group_projects":false,"show_hidden_files":false,"show_archive":false},"revision":2})");
}

TEST_F(SettingsCommands, OtherKeysStayAndEverythingIsWrittenInKeyOrder)
{
    write_whole(config_file("settings.json"), R"({"zoom": 1.5, "group_projects": "yes", "alpha": {"b": 1, "a": [true]}})");
    EXPECT_EQ(answer_of("settings"), R"({"group_projects":false,"show_hidden_files":false,"show_archive":false})");
    EXPECT_EQ(answer_of("settings_change", change(R"("show_archive":true)")),
        R"({"settings":{"group_projects":false,"show_hidden_files":false,"show_archive":true},"revision":1})");
    EXPECT_EQ(read_whole(config_file("settings.json")),
        "{\n  \"alpha\": {\n    \"a\": [\n      true\n    ],\n    \"b\": 1\n  },\n  \"group_projects\": false,\n"
        "  \"show_archive\": true,\n  \"show_hidden_files\": false,\n  \"zoom\": 1.5\n}\n");
}

TEST_F(SettingsCommands, ARefusedChangeUsesNoRevision)
{
    EXPECT_NE(answer_of("settings_change", change(R"("colour":true)")).find("error: invalid args `change`"), std::string::npos);
    EXPECT_FALSE(exists(config_file("settings.json")));
    EXPECT_TRUE(m_window->payloads("settings").empty());
    EXPECT_NE(answer_of("settings_change", change(R"("group_projects":true)")).find(R"("revision":1)"), std::string::npos);
}

TEST_F(SettingsCommands, AnUnreadableFileIsReportedAndLeftAlone)
{
    std::string const path = config_file("settings.json");
    write_whole(path, "[1]");
    EXPECT_EQ(answer_of("settings"), "error: Tarnwick Ossel couldn't read its settings (settings.json): " + path + " is not a JSON object; fix or delete it");
    EXPECT_EQ(answer_of("settings_change", change(R"("show_archive":true)")),
        "error: Tarnwick Ossel couldn't save its settings: " + path + " is not a JSON object; fix or delete it");
    write_whole(path, "{nope");
    EXPECT_EQ(answer_of("settings"),
        "error: Tarnwick Ossel couldn't read its settings (settings.json): " + path + " is not valid JSON (key must be a string at line 1 column 2); fix or delete it");
    EXPECT_EQ(read_whole(path), "{nope");
    EXPECT_TRUE(m_window->payloads("settings").empty());
}

TEST_F(SettingsCommands, ChangesAtOnceGetConsecutiveRevisionsAndAllLand)
{
    std::vector<std::string> answers(3);
    std::vector<std::thread> callers;
    char const* keys[] = { "group_projects", "show_hidden_files", "show_archive" };
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&, i] { answers[i] = answer_of("settings_change", change(std::string("\"") + keys[i] + "\":true")); });
    for (auto& caller : callers)
        caller.join();
    std::vector<std::string> revisions;
    for (auto const& answer : answers)
        revisions.push_back(answer.substr(answer.find("\"revision\":")));
    std::sort(revisions.begin(), revisions.end());
    EXPECT_EQ(revisions, (std::vector<std::string> { "\"revision\":1}", "\"revision\":2}", "\"revision\":3}" }));
    EXPECT_EQ(answer_of("settings"), R"({"group_projects":true,"show_hidden_files":true,"show_archive":true})");
    // The events leave in revision order.
    auto events = m_window->payloads("settings");
    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(events[i].find("\"revision\":" + std::to_string(i + 1)), std::string::npos);
}

}
}

/*
 * Checks the short record that describes a project in a list: how it is filled from an open
 * project, how it is written as JSON, and how a list of such records is sorted. The JSON tests
 * compare whole strings, so key order and the leaving out of absent fields are both part of what
 * is held fixed. The last test loads a folder whose name is not UTF-8 and checks the text that
 * comes out.
 */
#include "services/project_summary.h"

#include "requests_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace tarnwick::testing {
namespace {

class ProjectSummary : public RequestsFixture { };

TEST_F(ProjectSummary, BaseRecordOfTheOpenProject)
{
    auto info = project_summary(project());
    EXPECT_EQ(info.name, "work");
    EXPECT_EQ(info.root, project().root());
    // The root depends on where the test runs, so its quoted and escaped form is made here and set
    // into the expected text.
    std::string root_json;
    json::write_string(root_json, project().root());
    EXPECT_EQ(json::write(project_info_to_json(info)),
        R"({"name":"work","root":)" + root_json + R"(,"setUp":false,"updated":false,"pinned":false,"done":false})");
}

TEST_F(ProjectSummary, OptionalFieldsAreLeftOutOnlyWhenAbsent)
{
    struct Case {
        std::string_view name;
        ProjectInfo info;
        std::string expected;
    };
    // An absent optional given as {} loses its key, while an empty title or an activity of 0 keeps
    // it; a check for emptiness or zero in place of presence would break the first two rows. The
    // row with every field is used again by index after the loop, so it must stay third.
    Case const cases[] = {
        { "empty title is written", { "p", "/r", "", {}, {}, false, false, false, false, {} },
            R"({"name":"p","root":"/r","title":"","setUp":false,"updated":false,"pinned":false,"done":false})" },
        { "activity zero is written", { "p", "/r", {}, {}, {}, false, false, false, false, 0 },
            R"({"name":"p","root":"/r","setUp":false,"updated":false,"pinned":false,"done":false,"activity":0})" },
        { "every field", { "p", "/r", "T", "G", "S", true, true, true, false, 1700000000000 },
            R"({"name":"p","root":"/r","title":"T","group":"G","status":"S","setUp":true,"updated":true,"pinned":true,"done":false,"activity":1700000000000})" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(json::write(project_info_to_json(c.info)), c.expected) << c.name;

    // The agent tools' generic form: the same keys in byte order.
    EXPECT_EQ(json::write(project_info_to_json(cases[2].info).canonical()),
        R"({"activity":1700000000000,"done":false,"group":"G","name":"p","pinned":true,"root":"/r","setUp":true,"status":"S","title":"T","updated":true})");
}

// Keys are compared in turn: pinned first, then the higher activity, then the title, then the
// root. A project without activity comes after one with activity 1.
TEST(ProjectListOrder, PinnedThenActivityThenTitleThenRoot)
{
    auto info = [](std::string name, std::string root, std::optional<std::string> title, bool pinned, std::optional<std::uint64_t> activity) {
        ProjectInfo made;
        made.name = std::move(name);
        made.root = std::move(root);
        made.title = std::move(title);
        made.pinned = pinned;
        made.activity = activity;
        return made;
    };
    // The two projects called "same" once lower-cased are entered with /p/a2 ahead of /p/a1. The
    // sort is stable and would leave them so if they compared equal, so the expected /p/a1 first
    // shows that the root decides.
    std::vector<ProjectInfo> list = {
        info("b", "/p/b", std::nullopt, false, std::nullopt),
        info("quiet", "/p/quiet", "Zebra", false, 5),
        info("loud", "/p/loud", "apple", false, 5),
        info("old", "/p/old", std::nullopt, false, 1),
        info("pin", "/p/pin", std::nullopt, true, std::nullopt),
        info("Éclair", "/p/e", std::nullopt, false, std::nullopt),
        info("a", "/p/a2", "Same", false, std::nullopt),
        info("a", "/p/a1", "same", false, std::nullopt),
        info("A", "/p/b2", std::nullopt, false, std::nullopt),
    };
    // Among those without activity the compared titles are "a", "b", "same", "same" and "éclair",
    // which gives /p/b2, /p/b, /p/a1, /p/a2, /p/e.
    std::stable_sort(list.begin(), list.end(), project_list_order);
    std::vector<std::string> roots;
    for (auto const& project : list)
        roots.push_back(project.root);
    // Titles compare lower-cased ("apple" < "zebra"); the name stands in
    // for a missing title; "é" sorts after ASCII by its bytes.
    EXPECT_EQ(roots, (std::vector<std::string> { "/p/pin", "/p/loud", "/p/quiet", "/p/old", "/p/b2", "/p/b", "/p/a1", "/p/a2", "/p/e" }));
}

// Linux file names are bytes; the summary is text the agent and the
// window read, so what is not UTF-8 reads as U+FFFD.
TEST(ProjectSummaryText, FolderNamesThatAreNotUtf8)
{
    TempFolder temp;
    // A lone byte E9 is "é" in Latin-1 but an unfinished sequence in UTF-8, so it turns into one
    // U+FFFD, the three bytes EF BF BD.
    auto const folder = temp.path() / "Caf\xe9";
    std::filesystem::create_directories(folder);
    auto loaded = load_project(folder.string(), (temp.path() / "reviews").string());
    ASSERT_TRUE(loaded.ok()) << loaded.error().text;
    auto info = project_summary(loaded.value());
    EXPECT_EQ(info.name, "Caf\xef\xbf\xbd");
    // The temporary folder's own path varies, so just the end of the root is compared.
    EXPECT_TRUE(info.root.ends_with("/Caf\xef\xbf\xbd")) << info.root;
}

}
}

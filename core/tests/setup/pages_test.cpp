/*
 * Projects are built from small files, their pages are listed, and the listing is compared before
 * and after the pages are marked as seen. Marking stores a baseline for the pages that have
 * something to look at, and a later listing reports a page as updated when it differs from that
 * baseline or has none. The order of calls therefore matters: write the files, mark them seen,
 * change something, list again. Further tests fix which files count as pages, their order, and the
 * limits on depth and number.
 */
#include "services/collect_pages.h"

#include "../project/project_fixture.h"
#include "history/timeline_history.h"
#include "project/saved_file.h"
#include "services/pages.h"
#include "services/project_scan.h"
#include "services/project_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view empty_timeline_json = R"({"type":"timeline","version":4,"id":"t","scenes":[]})";

class PagesTest : public testing::ProjectFixture {
protected:
    // A failed listing is recorded as a test failure and then replaced by an empty one, so the
    // caller carries on. Tests that need a particular page should use a checked access such as
    // `at(0)`, which throws on an empty list.
    Pages pages()
    {
        auto listed = project_pages(state());
        EXPECT_TRUE(listed.ok()) << (listed.ok() ? "" : listed.error().message());
        return listed.ok() ? std::move(listed).value() : Pages {};
    }

    // Page name to its updated mark.
    std::vector<std::pair<std::string, bool>> marks()
    {
        std::vector<std::pair<std::string, bool>> found;
        for (auto const& page : pages().pages)
            found.emplace_back(page.entry.name, page.updated);
        return found;
    }

    std::vector<std::string> paths(Pages const& listed)
    {
        std::vector<std::string> found;
        for (auto const& page : listed.pages)
            found.push_back(page.entry.path);
        return found;
    }

    void mark_seen()
    {
        // ASSERT_TRUE leaves just this helper, not the test that called it, so after a failure
        // here the test goes on with the old baselines.
        auto marked = mark_pages_seen(state());
        ASSERT_TRUE(marked.ok()) << marked.error().message();
    }
};

TEST_F(PagesTest, APageIsUpdatedAfterItsTimelineChangesAndNotOnceMarkedSeen)
{
    auto set_up = set_up_project(state(), std::string_view("Trip"), std::nullopt, ProjectKind::History);
    ASSERT_TRUE(set_up.ok()) << set_up.error().message();
    using Marks = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(marks(), (Marks { { "Overview.md", true }, { "Video.md", true }, { "Script.md", true }, { "Packaging.md", true } }))
        << "nothing has been seen yet";

    mark_seen();
    EXPECT_EQ(marks(), (Marks { { "Overview.md", false }, { "Video.md", false }, { "Script.md", false }, { "Packaging.md", false } }));

    // The edit goes to the timeline's folder and leaves the text of Video.md alone. The page must
    // still turn updated, because what it shows includes the timeline it links to.
    auto edit = edit_timeline(project(), "media/Video", TimelineOp { TimelineOp::AddScene {} });
    ASSERT_TRUE(edit.ok()) << edit.error().message();
    EXPECT_EQ(marks(), (Marks { { "Overview.md", false }, { "Video.md", true }, { "Script.md", false }, { "Packaging.md", false } }))
        << "the page showing the timeline changed with it";

    mark_seen();
    EXPECT_EQ(marks(), (Marks { { "Overview.md", false }, { "Video.md", false }, { "Script.md", false }, { "Packaging.md", false } }));
}

// One part offers two options and has the first chosen. The fragments that the cases below replace
// occur once each in this text, so each case changes exactly one thing.
constexpr std::string_view two_options_timeline = R"({"type":"timeline","version":4,"id":"t","scenes":[{"id":"scene-1","duration":2.0,
"parts":[{"id":"part-1","name":"Picture","options":[{"id":"option-1","path":"a.png"},{"id":"option-2","path":"b.png"}],
"selectedOptionId":"option-1"}]}]})";

struct ChangeCase {
    char const* name;
    std::string from;
    std::string to;
    bool updated;
};

TEST_F(PagesTest, ChoosingAnotherOptionIsNoChangeToLookAtAgain)
{
    auto replace = [](std::string text, std::string const& from, std::string const& to) {
        // A fragment that is not in the text makes `find` return `npos`, and `replace` then
        // throws. A mistyped case therefore stops the test instead of passing with an unchanged
        // timeline.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    std::vector<ChangeCase> const cases {
        { "another option chosen", R"("selectedOptionId":"option-1")", R"("selectedOptionId":"option-2")", false },
        { "the scene's duration", R"("duration":2.0)", R"("duration":3.0)", true },
        { "an option's file", R"("path":"b.png")", R"("path":"c.png")", true },
    };
    // The cases share one fixture, so the folder is emptied and opened again for each of them. The
    // baseline has to be taken between the two writes; taken after the second, it would already
    // contain the change.
    for (auto const& c : cases) {
        fs::remove_all(project_dir());
        fs::create_directories(project_dir());
        open();
        put("tarnwick/Cut/metadata.json", two_options_timeline);
        mark_seen();
        // Shows that the baseline took hold, so an updated mark found after the next write can
        // come from that write alone.
        ASSERT_FALSE(pages().pages.at(0).updated) << c.name;
        put("tarnwick/Cut/metadata.json", replace(std::string(two_options_timeline), c.from, c.to));
        EXPECT_EQ(pages().pages.at(0).updated, c.updated) << c.name;
    }
}

TEST_F(PagesTest, DataFolderPagesFollowTheManifestThenTheirLowerCaseNames)
{
    for (std::string name : { "A.md", "B.md", "c.md", "D.md", "notes.final.md", "README", "image.png" })
        put("tarnwick/" + name, "# " + name + "\n");
    put("tarnwick/project.json", R"({"pages": ["B.md", "A.md"]})");
    put("tarnwick/.hidden.md", "h");
    fs::create_directories(project_dir() / "tarnwick/plain");

    auto listed = pages();
    EXPECT_TRUE(listed.set_up);
    std::vector<std::pair<std::string, std::string>> found;
    for (auto const& page : listed.pages)
        found.emplace_back(page.entry.name, page.title);
    // The two pages named in the manifest lead, in its order. The rest are sorted by lower-case
    // name: by plain byte order "D.md" and "README" would come before "c.md". A title drops the
    // last extension and no more, so "notes.final.md" becomes "notes.final".
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>> { { "B.md", "B" }, { "A.md", "A" }, { "c.md", "c" },
                         { "D.md", "D" }, { "image.png", "image" }, { "notes.final.md", "notes.final" },
                         { "README", "README" } }));
    for (auto const& page : listed.pages) {
        bool markdown = page.entry.name.ends_with(".md");
        EXPECT_EQ(page.updated, markdown) << page.entry.name << ": only pages with a text to see can change";
    }
}

TEST_F(PagesTest, WithoutDataPagesAFourLevelWalkListsTimelinesRecordingsAndMarkdown)
{
    put("tarnwick/project.json", "{}");
    put("a/b/c/page.md", "found");
    put("a/b/c/d/page.md", "too deep");
    put(".archive/x.md", "archived");
    put(".hidden/y.md", "hidden");
    put("root.MD", "root");
    put("notes.txt", "not markdown");
    put("t/metadata.json", empty_timeline_json);
    put("t/inside.md", "inside a timeline");
    put("v/metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[]})");

    auto listed = pages();
    EXPECT_FALSE(listed.set_up);
    // Three folders deep is the limit for a file, so the page under `a/b/c` is found and the one
    // under `a/b/c/d` is not. The extension matches in any letter case. A timeline folder is
    // itself the page, so the Markdown file inside `t` is not listed separately.
    EXPECT_EQ(paths(listed), (std::vector<std::string> { "a/b/c/page.md", "root.MD", "t", "v" }));

    mark_seen();
    auto seen = lock_saved(*state().seen);
    std::vector<std::string> keys;
    for (auto const& [key, text] : seen.baselines())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "a/b/c/page.md", "root.MD", "t" })) << "a recording has nothing to see";
}

TEST_F(PagesTest, TheWalkStopsAtAHundredPages)
{
    for (int i = 0; i < 150; ++i) {
        char name[8];
        // Zero padding makes the order of the names agree with the order of the numbers, which is
        // what lets the test expect exactly t000 to t099 out of the 150 folders.
        std::snprintf(name, sizeof name, "t%03d", i);
        put(std::string(name) + "/metadata.json", empty_timeline_json);
    }
    auto listed = paths(pages());
    ASSERT_EQ(listed.size(), 100U);
    EXPECT_EQ(listed.front(), "t000");
    EXPECT_EQ(listed.back(), "t099");
}

TEST_F(PagesTest, MarkingAnEmptyFolderSeenWritesNoSideFile)
{
    // With no pages there is no baseline to store, and the file must then not be created at all,
    // not even an empty one.
    mark_seen();
    EXPECT_FALSE(fs::exists(seen_file()));
}

}
}

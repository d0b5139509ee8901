#include "projects_fixture.h"

#include "lib/project_summaries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarnwick::shell::testing {
namespace {

using ProjectLists = ProjectsFixture;

TEST_F(ProjectLists, TheFileFormIsOneEntryALineWithoutAFinalNewline)
{
    EXPECT_EQ(path_list_text({}), "[]");
    EXPECT_EQ(path_list_text({ "/a", "C:\\Work \"x\"", "é\n" }), "[\n  \"/a\",\n  \"C:\\\\Work \\\"x\\\"\",\n  \"é\\n\"\n]");
}

TEST_F(ProjectLists, ReadingTakesOnlyAnArrayOfTexts)
{
    struct Case {
        char const* name;
        char const* text;
        bool read;
    };
    Case const cases[] = {
        { "list", " [\"/a\", \"/b\"]\n", true },
        { "empty list", "[]", true },
        { "not JSON", "[\"/a\"", false },
        { "trailing text", "[] x", false },
        { "an object", "{}", false },
        { "a number inside", "[\"/a\", 1]", false },
        { "not UTF-8", "[\"\xff\"]", false },
    };
    for (auto const& c : cases) {
        write_whole(config_file("list.json"), c.text);
        EXPECT_EQ(read_path_list(config_folder(), "list.json").has_value(), c.read) << c.name;
    }
    EXPECT_FALSE(read_path_list(config_folder(), "missing.json"));
}

TEST_F(ProjectLists, NoListsGiveAnEmptyListAndWriteIt)
{
    EXPECT_EQ(answer_of("project_list"), "[]");
    EXPECT_EQ(read_whole(config_file("projects.json")), "[]");
    EXPECT_FALSE(exists(config_file("activity.json")));
}

TEST_F(ProjectLists, AnUnreadableListIsSeededFromTheOlderOneWithPagesSeen)
{
    std::string const first = make_set_up_project("first", "First");
    std::string const gone = projects() + "/gone";
    write_whole(config_file("projects.json"), "[not json");
    write_whole(config_file("recent.json"), "[" + quoted(first) + "," + quoted(gone) + "]");

    EXPECT_EQ(listed_roots(), std::vector<std::string> { first });
    EXPECT_EQ(read_whole(config_file("projects.json")), path_list_text({ first, gone }));
    EXPECT_EQ(read_whole(config_file("recent.json")), "[" + quoted(first) + "," + quoted(gone) + "]");
    // Seen on seeding, so nothing shows as changed.
    EXPECT_EQ(field(listed().front(), "updated"), "false");
}

TEST_F(ProjectLists, AnUnreadableListOrActivityFileIsKeptBesideItBeforeItIsReplaced)
{
    struct Case {
        char const* name;
        char const* file;
        char const* broken;
    };
    Case const cases[] = {
        { "a list with a trailing comma", "projects.json", "[\n  \"/work/film\",\n]" },
        { "a list that is not UTF-8", "projects.json", "[\"\xff\"]" },
        { "activity that is not JSON", "activity.json", "{\"projects\": {" },
        { "activity with a mark lacking its time", "activity.json", "{\"projects\": {\"/a\": {\"fingerprint\": \"00\"}}}" },
    };
    std::string const root = make_project("kept");
    for (auto const& c : cases) {
        open(root);
        write_whole(config_file(c.file), c.broken);
        (void)listed();
        EXPECT_EQ(read_whole(config_file(std::string(c.file) + ".unreadable")), c.broken) << c.name;
        EXPECT_NE(read_whole(config_file(c.file)), c.broken) << c.name;
    }
    // A readable file is not copied anywhere.
    std::filesystem::remove(config_file("projects.json.unreadable"));
    std::filesystem::remove(config_file("activity.json.unreadable"));
    (void)listed();
    EXPECT_FALSE(exists(config_file("projects.json.unreadable")));
    EXPECT_FALSE(exists(config_file("activity.json.unreadable")));
}

TEST_F(ProjectLists, OpeningPutsTheRootFirstAndKeepsFiveHundred)
{
    std::vector<std::string> others;
    for (int i = 0; i < 500; ++i)
        others.push_back("/nowhere/" + std::to_string(i));
    save_project_lists(*m_host, others);
    std::string const root = make_project("new");
    open(root);
    auto roots = read_path_list(config_folder(), "projects.json").value();
    ASSERT_EQ(roots.size(), 500u);
    EXPECT_EQ(roots.front(), root);
    EXPECT_EQ(roots[1], others[0]);
    EXPECT_EQ(roots.back(), others[498]);

    // Listed already: moved to the front, not repeated.
    open(make_project("other"));
    open(root);
    roots = read_path_list(config_folder(), "projects.json").value();
    EXPECT_EQ(roots.size(), 500u);
    EXPECT_EQ(roots[0], root);
    EXPECT_EQ(roots[1], projects() + "/other");
    EXPECT_EQ(std::count(roots.begin(), roots.end(), root), 1);
}

TEST_F(ProjectLists, AFolderThatIsGoneIsLeftOutButStaysListed)
{
    std::string const kept = make_project("kept");
    std::string const gone = make_project("gone");
    open(gone);
    open(kept);
    ASSERT_TRUE(platform::remove_tree(gone).ok());
    EXPECT_EQ(listed_roots(), std::vector<std::string> { kept });
    EXPECT_EQ(read_path_list(config_folder(), "projects.json").value(), (std::vector<std::string> { kept, gone }));
}

TEST_F(ProjectLists, ForgettingComparesBytesAndSendsNothing)
{
    std::string const root = make_project("Film");
    open(root);
    m_window->clear();
    std::string upper = root;
    upper.back() = 'M';
    EXPECT_EQ(answer_of("project_forget", R"({"path":)" + quoted(upper) + "}"), "null");
    EXPECT_EQ(read_path_list(config_folder(), "projects.json").value(), std::vector<std::string> { root });
    EXPECT_EQ(answer_of("project_forget", R"({"path":)" + quoted(root) + "}"), "null");
    EXPECT_EQ(read_whole(config_file("projects.json")), "[]");
    EXPECT_TRUE(m_window->events().empty());
    // The open project stays open.
    EXPECT_NE(answer_of("project_current"), "null");
}

TEST_F(ProjectLists, ARowWithoutOptionalValuesHasExactlyTheRequiredKeys)
{
    std::string const root = make_project("plain");
    open(root);
    auto rows = listed();
    ASSERT_EQ(rows.size(), 1u);
    auto row = rows.front();
    row.as_object().erase(std::remove_if(row.as_object().begin(), row.as_object().end(),
                              [](json::Member const& member) { return member.key == "activity"; }),
        row.as_object().end());
    EXPECT_EQ(json::write(row), R"({"name":"plain","root":)" + quoted(root) + R"(,"setUp":false,"updated":false,"pinned":false,"done":false})");
}

// The list used to be written in place: a scan reading it meanwhile could
// meet a truncated file, count it as unreadable, and seed the list again
// over the person's own. A reader must always see a whole list.
TEST_F(ProjectLists, AReaderNeverMeetsAHalfWrittenList)
{
    std::vector<std::string> roots;
    for (int i = 0; i < 300; ++i)
        roots.push_back("/some/long/path/to/a/project/folder/number/" + std::to_string(i));
    save_project_lists(*m_host, roots);
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::thread reader([&] {
        while (!stop) {
            if (!read_path_list(config_folder(), "projects.json"))
                ++torn;
        }
    });
    for (int i = 0; i < 300; ++i) {
        std::rotate(roots.begin(), roots.begin() + 1, roots.end());
        save_project_lists(*m_host, roots);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

// Openings, forgets and seeding each read, change and save the whole list;
// without one lock around that, concurrent openings lose each other.
TEST_F(ProjectLists, ConcurrentOpeningsAllEndUpListed)
{
    std::vector<std::string> roots;
    for (int i = 0; i < 16; ++i)
        roots.push_back(make_project("p" + std::to_string(i)));
    std::vector<std::thread> openers;
    for (auto const& root : roots)
        openers.emplace_back([&, root] { (void)move_project_to_front(*m_host, root); });
    for (auto& opener : openers)
        opener.join();
    auto listed = read_path_list(config_folder(), "projects.json").value();
    std::sort(listed.begin(), listed.end());
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(listed, roots);
}

}
}

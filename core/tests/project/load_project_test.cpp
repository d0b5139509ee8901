/*
 * Checks how a project is opened and how its side files are named. Loading resolves the given path
 * to the real folder, and the resolved root decides the name of the side file, so different
 * spellings of one folder meet in the same saved data. The tests compare several loaded projects
 * to tell what they share, such as side files and the manifest lock, from what each keeps in its
 * own memory.
 */
#include "project/project.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick {
namespace {

using testing::TempFolder;

TEST(SideFileName, IsSixteenHexDigitsOfFnv1a)
{
    struct Case {
        char const* root;
        char const* expected;
    };
    // FNV-1a reference values; "a" and "foobar" are the published test
    // vectors, and the empty text is the offset basis itself.
    std::vector<Case> const cases {
        { "", "cbf29ce484222325.json" },
        { "a", "af63dc4c8601ec8c.json" },
        { "foobar", "85944171f73967e8.json" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(side_file_name(c.root), c.expected) << c.root;
}

TEST(SideFileName, KeepsLeadingZeros)
{
    // Search a short text whose hash starts with a zero digit.
    for (int i = 0; i < 100000; ++i) {
        auto name = side_file_name("/p" + std::to_string(i));
        // Sixteen hex digits and ".json" make 21 characters. A name that lost its leading zero
        // would be 20 long and stop the test here.
        ASSERT_EQ(name.size(), 21u);
        if (name[0] == '0')
            return;
    }
    // About one hash in sixteen starts with a zero digit, so reaching this point means that the
    // names are wrong, not that the search was too short.
    FAIL() << "no hash with a leading zero found";
}

TEST(LoadProject, OpensThroughALinkAsTheSameProject)
{
    TempFolder temp;
    auto real = temp.path() / "Real Project";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, temp.path() / "link");
    // Neither config nor reviews exists yet; loading has to create them, together with the seen
    // folder beside reviews.
    auto reviews = temp.path() / "config" / "reviews";

    auto direct = load_project(real.string(), reviews.string());
    auto linked = load_project((temp.path() / "link").string(), reviews.string());
    // The empty last part adds a trailing slash, so this spelling has a dot, a link and a slash at
    // the end to resolve.
    auto dotted = load_project((temp.path() / "." / "link" / "").string(), reviews.string());
    ASSERT_TRUE(direct.ok() && linked.ok() && dotted.ok());

    // Compared with the canonical path, because the temporary folder may itself be reached through
    // a link.
    EXPECT_EQ(direct.value().root(), std::filesystem::canonical(real).string());
    for (auto const* other : { &linked.value(), &dotted.value() }) {
        EXPECT_EQ(other->root(), direct.value().root());
        // The name comes from the real folder, not from "link", the name it was opened by.
        EXPECT_EQ(other->state().name, "Real Project");
        EXPECT_EQ(other->state().reviews->name(), direct.value().state().reviews->name());
    }
    EXPECT_EQ(direct.value().state().reviews->project(), direct.value().root());
    EXPECT_TRUE(std::filesystem::is_directory(reviews));
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "config" / "seen"));
    EXPECT_EQ(direct.value().state().seen->name(), direct.value().state().reviews->name());
}

TEST(LoadProject, OpeningTwiceGivesIndependentStatesOverTheSameSideFiles)
{
    TempFolder temp;
    std::filesystem::create_directories(temp.path() / "p");
    auto reviews = (temp.path() / "reviews").string();
    auto first = load_project((temp.path() / "p").string(), reviews);
    auto second = load_project((temp.path() / "p").string(), reviews);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(&first.value().state(), &second.value().state());
    // The manifest is one file, so its read-change-writes share one lock.
    EXPECT_EQ(first.value().state().manifest_lock, second.value().state().manifest_lock);
    auto other_root = temp.path() / "q";
    std::filesystem::create_directories(other_root);
    auto other = load_project(other_root.string(), reviews);
    ASSERT_TRUE(other.ok());
    // A different root gets a different lock, so the lock belongs to one project and is not shared
    // by all.
    EXPECT_NE(other.value().state().manifest_lock, first.value().state().manifest_lock);
    // Histories live in memory only for the state they were added to. A null value is enough,
    // since only the presence of an entry is tested.
    first.value().state().histories.emplace("Cut", nullptr);
    EXPECT_TRUE(second.value().state().histories.empty());

    testing::write_whole(temp.path() / "p" / "a.txt", "x");
    {
        // The second project was loaded before this baseline is set, yet must see it below. The
        // block lets go of the first guard before the second one is taken on the same side file.
        auto guard = lock_saved(*first.value().state().reviews);
        set_baseline(guard, "a.txt", "old");
    }
    auto guard = lock_saved(*second.value().state().reviews);
    EXPECT_EQ(guard.baselines().at("a.txt"), "old");
}

TEST(LoadProject, RefusesFilesAndMissingPathsWithoutMakingFolders)
{
    TempFolder temp;
    testing::write_whole(temp.path() / "file.txt", "x");
    auto config = temp.path() / "config";
    struct Case {
        char const* name;
        std::filesystem::path folder;
        char const* message_part;
    };
    // Error number 2 is the system's "no such file or directory", so the second row expects the
    // system's own error, while a file gets a message of its own.
    std::vector<Case> const cases {
        { "a file", temp.path() / "file.txt", "is not a folder" },
        { "a missing path", temp.path() / "missing", "os error 2" },
    };
    for (auto const& c : cases) {
        auto loaded = load_project(c.folder.string(), (config / "reviews").string());
        ASSERT_FALSE(loaded.ok()) << c.name;
        EXPECT_NE(loaded.error().text.find(c.message_part), std::string::npos) << c.name << ": " << loaded.error().text;
        // The folder must be refused before any side folder is made, so a mistyped path leaves
        // nothing behind in the configuration.
        EXPECT_FALSE(std::filesystem::exists(config)) << c.name;
    }
}

TEST(LoadProject, TheRootFolderIsNamedByItsWholeText)
{
    TempFolder temp;
    // The path "/" has no last part to take a name from, so the whole text serves as the name.
    auto loaded = load_project("/", (temp.path() / "reviews").string());
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().state().name, "/");
}

TEST(LoadProject, AReviewsFolderWithoutParentKeepsTheSeenPlaceholder)
{
    TempFolder temp;
    std::filesystem::create_directories(temp.path() / "p");
    auto previous = std::filesystem::current_path();
    // Relative paths depend on the working directory, which belongs to the whole process. It is
    // put back before the first assertion, since a failing ASSERT leaves the test at once and
    // would carry the change into later tests.
    std::filesystem::current_path(temp.path());
    auto loaded = load_project("p", "reviews");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded.ok());
    // A bare "reviews" has no parent folder to put seen beside, so seen keeps a fixed name and an
    // empty project, and no folder is made for it.
    EXPECT_EQ(loaded.value().state().seen->name(), "reviews.json");
    EXPECT_TRUE(loaded.value().state().seen->project().empty());
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "seen"));
}

}
}

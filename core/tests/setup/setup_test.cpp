/*
 * Project set-up is run on prepared folders, and the files it leaves behind are checked: the
 * timeline, the pages that link to it and the manifest listing those pages. The timeline comes
 * first, so a failure there must leave no pages, and a project that already has pages gets nothing
 * but a new title. Cases that share a test call `reset()` before writing their own files. Smaller
 * tests cover what counts as set up, new timeline and recording folders, the ids derived from
 * paths, and reading a project kind.
 */
#include "services/project_setup.h"

#include "../project/project_fixture.h"
#include "project/manifest.h"
#include "project/project_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view empty_timeline_json = R"({"type":"timeline","version":4,"id":"t","scenes":[]})";

// Every file below `root`, by relative path, with its bytes.
std::map<std::string, std::string> files_under(fs::path const& root)
{
    std::map<std::string, std::string> files;
    // The walk comes in no particular order; keying the map by path makes two folders comparable
    // all the same. Folders are left out, so an empty one shows no difference.
    for (auto const& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file())
            files.emplace(fs::relative(item.path(), root).string(), testing::read_whole(item.path()));
    }
    return files;
}

class SetupTest : public testing::ProjectFixture {
protected:
    Pages set_up(std::optional<ProjectKind> kind, std::optional<std::string_view> title = std::nullopt,
        std::optional<std::string_view> group = std::nullopt)
    {
        // The helper takes the kind first, while the function under test takes it last, after
        // title and group.
        auto pages = set_up_project(state(), title, group, kind);
        EXPECT_TRUE(pages.ok()) << (pages.ok() ? "" : pages.error().message());
        return pages.ok() ? std::move(pages).value() : Pages {};
    }

    // The pages are read back from the manifest and not from the returned listing, so the tests
    // see what was really written.
    std::vector<std::string> manifest_pages() { return read_project_json(*state().store).pages; }

    // Clears what the previous case left behind. The folder is created again before the project is
    // opened on it.
    void reset()
    {
        fs::remove_all(project_dir());
        fs::create_directories(project_dir());
        open();
    }
};

struct GoldenCase {
    char const* name;
    std::optional<ProjectKind> kind;
    // The folder of data/ that holds what the project must look like.
    char const* golden;
    // A Python expression in which `data` is the parsed manifest. It checks the file with a JSON
    // reader other than the project's own.
    char const* python_check;
};

TEST_F(SetupTest, AnEmptyFolderGetsTheKindsPagesTimelineAndManifestByteForByte)
{
    std::vector<GoldenCase> const cases {
        { "history", ProjectKind::History, "history",
            "data[\"pages\"] == [\"Overview.md\", \"Video.md\", \"Script.md\", \"Packaging.md\"] and data[\"title\"] == \"Night Train\"" },
        { "ambient", ProjectKind::Ambient, "ambient",
            "data[\"pages\"] == [\"Overview.md\", \"Video.md\", \"Packaging.md\"] and \"group\" not in data" },
        { "no kind", std::nullopt, "none", "data[\"pages\"] == [\"Video.md\", \"Script.md\"]" },
    };
    for (auto const& c : cases) {
        reset();
        auto pages = set_up(c.kind, "Night Train");
        auto golden = fs::path(TARNWICK_TEST_DATA) / c.golden;
        // Comparing the two maps whole finds missing and surplus files as well as changed bytes.
        // The timeline's id can be part of the golden files because it is computed from the
        // folder's path and so is the same on every run.
        EXPECT_EQ(files_under(project_dir()), files_under(golden)) << c.name;
        EXPECT_TRUE(testing::python_json_check(project_dir() / "tarnwick/project.json", c.python_check)) << c.name;
        EXPECT_TRUE(testing::python_json_check(project_dir() / "media/Video/metadata.json",
            "data == {\"type\": \"timeline\", \"version\": 4, \"id\": \"timeline-526dabeb\", \"scenes\": []}"))
            << c.name;
        EXPECT_TRUE(pages.set_up) << c.name;
        // The listing returned by the set-up must agree with the manifest, with no extra page for
        // the timeline folder.
        EXPECT_EQ(pages.pages.size(), manifest_pages().size()) << c.name;
    }
}

TEST_F(SetupTest, WithoutATitleTheProjectIsNamedAfterItsFolder)
{
    // Without a title the name of the project folder, here "work", goes both into the manifest and
    // into the headings of the pages.
    set_up(ProjectKind::History);
    EXPECT_EQ(read_project_json(*state().store).title, "work");
    EXPECT_TRUE(get("tarnwick/Overview.md").starts_with("# work\n\n"));
    EXPECT_TRUE(get("tarnwick/Script.md").starts_with("# work\n\n"));
}

struct LayoutCase {
    char const* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders;
    std::optional<ProjectKind> kind;
    std::vector<std::string> pages;
};

// Pages come in a fixed order: overview, one page for each timeline, script, packaging; the
// ambient kind has no script. Without a kind, Script.md is added unless the project already has
// Markdown, and files in a timeline, a hidden folder or the archive do not count as such. Taken
// names get a number. The script page's name is reserved beforehand, so a timeline named Script
// becomes "Script 2.md" although its page is listed earlier. A folder can occupy a page's name
// too.
TEST_F(SetupTest, PagesFollowTheTimelinesAndMarkdownFilesTheProjectAlreadyHas)
{
    std::vector<LayoutCase> const cases {
        { "no kind, a Markdown file at the root", { { "README.md", "hi" } }, {}, std::nullopt, { "Video.md" } },
        { "no kind, Markdown only where it does not count",
            { { "cut/metadata.json", std::string(empty_timeline_json) }, { "cut/deep/notes.md", "n" },
                { ".drafts/a.md", "a" }, { ".archive/b.markdown", "b" } },
            {}, std::nullopt, { "Video.md", "Script.md" } },
        { "two timelines of one name", { { "a/Trailer/metadata.json", std::string(empty_timeline_json) },
                                          { "b/Trailer/metadata.json", std::string(empty_timeline_json) } },
            {}, ProjectKind::History, { "Overview.md", "Trailer.md", "Trailer 2.md", "Script.md", "Packaging.md" } },
        { "a timeline named Script", { { "a/Script/metadata.json", std::string(empty_timeline_json) },
                                         { "b/Cut/metadata.json", std::string(empty_timeline_json) } },
            {}, ProjectKind::History, { "Overview.md", "Script 2.md", "Cut.md", "Script.md", "Packaging.md" } },
        { "a folder already named Overview.md", {}, { "tarnwick/Overview.md" }, ProjectKind::Ambient,
            { "Overview 2.md", "Video.md", "Packaging.md" } },
    };
    for (auto const& c : cases) {
        reset();
        for (auto const& [path, text] : c.files)
            put(path, text);
        for (auto const& folder : c.folders)
            fs::create_directories(project_dir() / folder);
        set_up(c.kind);
        EXPECT_EQ(manifest_pages(), c.pages) << c.name;
    }
}

// An existing folder without a metadata.json is not taken over as the timeline. The id must be
// computed from the final path, "media/Video 2", and the page's link starts with `../` because the
// page lies in the data folder.
TEST_F(SetupTest, APlainMediaVideoFolderMakesTheTimelineTakeTheNextName)
{
    fs::create_directories(project_dir() / "media/Video");
    set_up(std::nullopt);
    EXPECT_TRUE(testing::python_json_check(project_dir() / "media/Video 2/metadata.json",
        "data[\"id\"] == \"" + folder_id("timeline-", "media/Video 2") + "\""));
    EXPECT_NE(get("tarnwick/Video.md").find("video: ../media/Video 2\n"), std::string::npos);
}

// The characters %, # and ? become %25, %23 and %3F in the link, while the space stays as it is.
// Following the link must undo this, which is why the source's key is the plain folder path again.
TEST_F(SetupTest, LinksEscapeWhatAWebAddressWouldReadAndStillLeadToTheTimeline)
{
    put("cuts/50% #1?/metadata.json", empty_timeline_json);
    auto pages = set_up(std::nullopt);
    EXPECT_NE(get("tarnwick/Video.md").find("video: ../cuts/50%25 %231%3F\n"), std::string::npos);
    ASSERT_FALSE(pages.pages.empty());
    EXPECT_EQ(pages.pages[0].entry.name, "Video.md");
    // The sources at a position belong to the page at the same position: first the page itself,
    // then what it links to. The size is asserted before the second one is read.
    ASSERT_EQ(pages.sources[0].size(), 2U) << "the page and the timeline it links";
    EXPECT_EQ(pages.sources[0][1].key, "cuts/50% #1?");
}

// A file named `media` stands where the timeline's parent folder should be. The timeline is made
// before the pages, so this failure must leave no data folder behind; a half-made one with pages
// would count as set up the next time.
TEST_F(SetupTest, AMediaFileEndsTheSetUpBeforeAnyPageIsWritten)
{
    put("media", "not a folder");
    auto pages = set_up_project(state(), std::nullopt, std::nullopt, ProjectKind::History);
    ASSERT_FALSE(pages.ok());
    EXPECT_EQ(pages.error(), CoreError::not_folder("media"));
    EXPECT_FALSE(fs::exists(project_dir() / "tarnwick"));
}

TEST_F(SetupTest, AProjectAlreadySetUpOnlyGetsItsTitleChanged)
{
    put("tarnwick/Page.md", "# Page\n");
    put("tarnwick/project.json", R"({"zeta": 1, "title": "Old", "alpha": [true], "pages": ["Page.md"]})");
    // The kind is given but must have no effect, since the project already has a page. The
    // rewritten manifest puts `title` and `pages` first and the unknown keys after them in
    // alphabetical order, with their values kept.
    auto pages = set_up(ProjectKind::History, "New");
    ASSERT_EQ(pages.pages.size(), 1U);
    EXPECT_EQ(pages.pages[0].entry.name, "Page.md");
    EXPECT_EQ(get("tarnwick/project.json"),
        "{\n  \"title\": \"New\",\n  \"pages\": [\n    \"Page.md\"\n  ],\n  \"alpha\": [\n    true\n  ],\n  \"zeta\": 1\n}\n");
    EXPECT_FALSE(fs::exists(project_dir() / "media"));
    EXPECT_FALSE(fs::exists(project_dir() / "tarnwick/Overview.md"));

    // A manifest that cannot be parsed ends the set-up with an error and keeps its bytes, so that
    // a damaged file is not replaced by a new one.
    put("tarnwick/project.json", "{broken");
    auto refused = set_up_project(state(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is<CoreError::BadJson>()) << refused.error().message();
    EXPECT_EQ(get("tarnwick/project.json"), "{broken");
}

struct DataFilesCase {
    char const* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders;
    bool set_up;
};

// The manifest alone does not make a project set up, nor do hidden files or plain folders. It
// takes one visible page, or a folder whose metadata.json describes a timeline or a recording.
TEST_F(SetupTest, OnlyPagesTimelinesAndRecordingsInTheDataFolderCountAsSetUp)
{
    std::vector<DataFilesCase> const cases {
        { "no data folder", {}, {}, false },
        { "a data file instead of a folder", { { "tarnwick", "x" } }, {}, false },
        { "only the manifest, hidden files and plain folders",
            { { "tarnwick/project.json", "{}" }, { "tarnwick/.notes.md", "n" } }, { "tarnwick/plain" }, false },
        { "one page", { { "tarnwick/Page.md", "p" } }, {}, true },
        { "a timeline folder", { { "tarnwick/Cut/metadata.json", std::string(empty_timeline_json) } }, {}, true },
        { "a recording folder",
            { { "tarnwick/Voice/metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[]})" } }, {}, true },
    };
    for (auto const& c : cases) {
        reset();
        for (auto const& [path, text] : c.files)
            put(path, text);
        for (auto const& folder : c.folders)
            fs::create_directories(project_dir() / folder);
        EXPECT_EQ(has_data_files(state()), c.set_up) << c.name;
    }
}

TEST_F(SetupTest, NewTimelineAndRecordingFoldersHoldTheirFirstDocument)
{
    fs::create_directories(project_dir() / "media/Take");
    auto timeline = create_timeline_folder(state(), "media", "Take");
    ASSERT_TRUE(timeline.ok()) << timeline.error().message();
    // The name asked for is taken, so the next number is used, and the returned path is the only
    // way for a caller to learn the real one.
    EXPECT_EQ(timeline.value(), "media/Take 2");
    EXPECT_TRUE(testing::python_json_check(project_dir() / "media/Take 2/metadata.json",
        "data == {\"type\": \"timeline\", \"version\": 4, \"id\": \"" + folder_id("timeline-", "media/Take 2") + "\", \"scenes\": []}"));

    // An empty parent means the project root, and the resulting path has no leading slash; the id
    // depends on that.
    auto recording = create_recording_folder(state(), "", "Voice");
    ASSERT_TRUE(recording.ok()) << recording.error().message();
    EXPECT_TRUE(testing::python_json_check(project_dir() / "Voice/metadata.json",
        "data[\"type\"] == \"recording\" and data[\"version\"] == 1 and data[\"id\"] == \""
            + folder_id("recording-", "Voice") + "\" and data[\"lines\"] == []"));

    // A missing parent folder is an error and is not created on the way.
    auto refused = create_timeline_folder(state(), "missing", "Cut");
    EXPECT_FALSE(refused.ok());
}

struct IdCase {
    char const* name;
    std::string folder;
    std::string id;
};

// The hash starts at 5381 and, for each byte, is multiplied by 33 and has the byte added. The
// empty path leaves 5381, which is 00001505 in hex; "a" gives 5381 * 33 + 97 = 177670, or
// 0002b606. Bytes must be added as unsigned: with a signed char, 0xc3 would count as -61 instead
// of 195 and paths with non-ASCII letters would get other ids.
TEST(FolderId, IsTheDjb2HashOfThePathInEightHexDigits)
{
    std::vector<IdCase> const cases {
        { "the documented example", "media/Video", "timeline-526dabeb" },
        { "the root: the starting value, zero-padded", "", "timeline-00001505" },
        { "one byte", "a", "timeline-0002b606" },
        { "bytes above 127 count unsigned", "\xc3\xa9", "timeline-00598411" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(folder_id("timeline-", c.folder), c.id) << c.name;
}

struct KindCase {
    char const* text;
    std::optional<ProjectKind> kind;
};

// Blanks and line ends around the word are dropped, but what remains has to be the whole word:
// "histories" and "ambient music" give no kind. Unknown text is an empty result, not an error.
TEST(ProjectKindText, IsTrimmedAndReadInAnyLetterCase)
{
    std::vector<KindCase> const cases {
        { "history", ProjectKind::History },
        { "  Ambient\n", ProjectKind::Ambient },
        { "HISTORY", ProjectKind::History },
        { "", std::nullopt },
        { "histories", std::nullopt },
        { "ambient music", std::nullopt },
    };
    // The quotes in the message make leading blanks and an empty text visible when a row fails.
    for (auto const& c : cases)
        EXPECT_EQ(parse_project_kind(c.text), c.kind) << '"' << c.text << '"';
}

}
}

#include "project/entry.h"

#include "project/orders.h"
#include "store/memory_store.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnwick {
namespace {

TEST(MediaKindOf, GoesByTheLowerCaseExtension)
{
    struct Case {
        char const* name;
        MediaKind expected;
    };
    std::vector<Case> const cases {
        { "clip.MP4", MediaKind::Video },
        { "photo.heic", MediaKind::Image },
        { "voice.Opus", MediaKind::Audio },
        { "subs.vtt", MediaKind::Text },
        { "notes", MediaKind::Other },
        { ".mp4", MediaKind::Other },
        { "archive.tar.gz", MediaKind::Other },
        { "a.md.png", MediaKind::Image },
    };
    for (auto const& c : cases)
        EXPECT_EQ(media_kind_of(c.name), c.expected) << c.name;
}

TEST(ReadFileType, AcceptsOnlyOneObjectWithATextType)
{
    struct Case {
        char const* name;
        std::string file;
        std::optional<std::string> expected;
    };
    std::vector<Case> const cases {
        { "timeline", R"({"type":"timeline","version":4})", "timeline" },
        { "leading white space", "\f\r\n {\"type\":\"recording\"}\n", "recording" },
        { "letter case kept", R"({"type":"Timeline"})", "Timeline" },
        { "a number", R"({"type":4})", std::nullopt },
        { "an array at the top", R"([{"type":"timeline"}])", std::nullopt },
        { "type twice", R"({"type":"timeline","type":"timeline"})", std::nullopt },
        { "trailing text", R"({"type":"timeline"} x)", std::nullopt },
        { "no type", R"({"version":4})", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (auto const& c : cases) {
        MemoryStore store;
        ASSERT_TRUE(store.write("Cut/metadata.json", c.file).ok());
        EXPECT_EQ(read_file_type(store, "Cut"), c.expected) << c.name;
    }
    MemoryStore root;
    ASSERT_TRUE(root.write("metadata.json", R"({"type":"timeline"})").ok());
    EXPECT_EQ(folder_kind(root, ""), FolderKind::Timeline);
    EXPECT_EQ(folder_kind(root, "missing"), std::nullopt);
}

TEST(ToEntries, BuildsKindsMarksAndPaths)
{
    MemoryStore store;
    ASSERT_TRUE(store.write("a/Cut/metadata.json", R"({"type":"timeline"})").ok());
    ASSERT_TRUE(store.write("a/Voice/metadata.json", R"({"type":"recording"})").ok());
    ASSERT_TRUE(store.create_dir_all("a/plain").ok());
    std::vector<StoreEntry> const raw {
        { std::nullopt, "Cut", false },
        { std::nullopt, "Voice", false },
        { std::nullopt, "plain", false },
        { 12, ".hidden.png", true },
        { std::nullopt, "broken-link", true },
        { 3, "metadata.json", true },
    };
    std::vector<std::string> const reviews { "a/.hidden.png", "a/Cut!", "a/plain/deep/x.md" };
    auto entries = to_entries("a", TypedFolder::No, reviews, store, raw);
    std::vector<Entry> const expected {
        { "Cut", "a/Cut", EntryKind::Timeline, MediaKind::Other, std::nullopt, false, false },
        { "Voice", "a/Voice", EntryKind::Recording, MediaKind::Other, std::nullopt, false, false },
        { "plain", "a/plain", EntryKind::Folder, MediaKind::Other, std::nullopt, false, true },
        { ".hidden.png", "a/.hidden.png", EntryKind::File, MediaKind::Image, 12, true, true },
        { "broken-link", "a/broken-link", EntryKind::File, MediaKind::Other, std::nullopt, false, false },
        { "metadata.json", "a/metadata.json", EntryKind::File, MediaKind::Text, 3, false, false },
    };
    EXPECT_EQ(entries, expected);

    auto typed = to_entries("", TypedFolder::Yes, {}, store, { { 3, "metadata.json", true }, { std::nullopt, "metadata.json", false }, { 1, "x.wav", true } });
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].path, "x.wav");
}

TEST(FileEntryToJson, MatchesTheGoldenFile)
{
    std::vector<Entry> const entries {
        { "Cut", "a/Cut", EntryKind::Timeline, MediaKind::Other, std::nullopt, false, false },
        { "caf\xC3\xA9.md", "a/caf\xC3\xA9.md", EntryKind::File, MediaKind::Text, 42, false, true },
        { ".env", ".env", EntryKind::File, MediaKind::Other, 0, true, false },
    };
    json::Value list = json::Value::array();
    for (auto const& entry : entries)
        list.push(file_entry_to_json(entry));
    auto golden = testing::read_whole(TARNWICK_TEST_DATA "/entries.json");
    EXPECT_EQ(json::write(list, json::Style::Pretty) + "\n", golden);
    EXPECT_TRUE(testing::python_json_check(TARNWICK_TEST_DATA "/entries.json",
        "\"size\" not in data[0] and \"review\" not in data[0] and list(data[1])[-1] == \"review\" "
        "and data[1][\"size\"] == 42 and data[2][\"hidden\"] is True"));
}

Entry entry(std::string name, EntryKind kind = EntryKind::File, std::string path = {})
{
    Entry made;
    made.path = path.empty() ? name : path;
    made.name = std::move(name);
    made.kind = kind;
    return made;
}

std::vector<std::string> paths_of(std::vector<Entry> const& entries)
{
    std::vector<std::string> paths;
    for (auto const& item : entries)
        paths.push_back(item.path);
    return paths;
}

TEST(ListingOrder, PutsTheArchiveLastAndFoldersFirst)
{
    std::vector<Entry> entries {
        entry(".archive", EntryKind::Folder),
        entry("A.txt"),
        entry("b", EntryKind::Folder),
        entry("zed"),
        entry("Zed"),
        entry(".Archive", EntryKind::Folder),
        entry("\xC3\x89t\xC3\xA9.md"), // "Été.md" sorts by its lower-case form, after "zed"
        entry(".archive", EntryKind::Folder, "sub/.archive"),
        entry("Cut", EntryKind::Timeline),
    };
    auto by_predicate = entries;
    std::stable_sort(by_predicate.begin(), by_predicate.end(), listing_order);
    sort_listing(entries);
    std::vector<std::string> const expected { ".Archive", "sub/.archive", "b", "Cut", "A.txt", "zed", "Zed", "\xC3\x89t\xC3\xA9.md", ".archive" };
    EXPECT_EQ(paths_of(entries), expected);
    EXPECT_EQ(paths_of(by_predicate), expected);
}

TEST(SearchHitOrder, PrefersNamesStartingWithTheQuery)
{
    std::vector<Entry> hits { entry("bobcat.md"), entry("Catalog.md"), entry("cats/x", EntryKind::File, "z/cats") , entry("Cat.md", EntryKind::File, "b/Cat.md") };
    std::stable_sort(hits.begin(), hits.end(), SearchHitOrder("cat"));
    EXPECT_EQ(paths_of(hits), (std::vector<std::string> { "Catalog.md", "b/Cat.md", "z/cats", "bobcat.md" }));
}

TEST(PageOrder, FollowsTheManifestThenNames)
{
    std::vector<Entry> pages { entry("Script.md"), entry("Video.md"), entry("c.md"), entry("B.md") };
    auto listed = pages;
    std::stable_sort(listed.begin(), listed.end(), PageOrder({ "Video.md", "B.md", "Video.md" }));
    EXPECT_EQ(paths_of(listed), (std::vector<std::string> { "Video.md", "B.md", "c.md", "Script.md" }));
    std::stable_sort(pages.begin(), pages.end(), PageOrder({}));
    EXPECT_EQ(paths_of(pages), (std::vector<std::string> { "B.md", "c.md", "Script.md", "Video.md" }));
}

}
}

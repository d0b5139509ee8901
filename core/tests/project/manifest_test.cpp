/*
 * Covers the project manifest from its text form up to changes on disk. Reading and writing are
 * first tested as plain text conversions, with strict rules for some keys and tolerant ones for
 * others. The fixture tests then run set_manifest, which reads the stored manifest, applies the
 * given values and writes the result back, and they check the saved text exactly. The last test
 * covers prepare_folder, which checks a path part by part and creates the folder.
 */
#include "project/manifest.h"

#include "project/project_json.h"
#include "project/project_write.h"
#include "project/saved_file.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick {
namespace {

using testing::read_whole;

struct ReadCase {
    char const* name;
    std::string text;
    std::optional<Manifest> expected; // none: an error
};

Manifest titled(std::string title)
{
    Manifest manifest;
    manifest.title = std::move(title);
    return manifest;
}

TEST(ReadManifest, TakesKnownKeysAndKeepsTheRest)
{
    // Reading changes nothing in the text: the spaces around the title and the repeated page stay.
    // Trimming belongs to set_manifest.
    Manifest full;
    full.title = "  Launch  ";
    full.group = "Work";
    full.pages = { "Video.md", "Script.md", "Video.md" };
    full.pinned = true;
    // The input has zeta twice, 0 and then 1; for a key outside the known ones the later value
    // wins.
    full.extra.emplace("zeta", json::Value(1));
    full.extra.emplace("alpha", json::parse_canonical(R"({"b":1,"a":[true]})").value());

    // Marks of the wrong type count as not set, and they are not kept among the extra keys either,
    // so only "other" remains.
    Manifest marks_false;
    marks_false.extra.emplace("other", json::Value("x"));

    // The keys differ in strictness. Title and group may be null but not a number, pages may not
    // be null, and pinned and done accept anything but count only when true. A repeated known key
    // is an error, while a repeated unknown key is not.
    std::vector<ReadCase> const cases {
        { "full", R"({"zeta":0,"title":"  Launch  ","group":"Work","pages":["Video.md","Script.md","Video.md"],"pinned":true,"alpha":{"a":[true],"b":1},"zeta":1})", full },
        { "empty object", " {} \n", Manifest {} },
        { "null title and group", R"({"title":null,"group":null})", Manifest {} },
        { "marks only for the literal true", R"({"pinned":"true","done":1,"other":"x"})", marks_false },
        { "an unknown key twice keeps the later", R"({"title":"T","q":1,"q":2})", [] { auto m = titled("T"); m.extra.emplace("q", json::Value(2)); return m; }() },
        { "empty text", "", std::nullopt },
        { "an array", "[]", std::nullopt },
        { "null pages", R"({"pages":null})", std::nullopt },
        { "a page that is not text", R"({"pages":["a",1]})", std::nullopt },
        { "a numeric title", R"({"title":5})", std::nullopt },
        { "a known key twice", R"({"title":"a","title":"b"})", std::nullopt },
        { "trailing comma", R"({"title":"a",})", std::nullopt },
    };
    for (auto const& c : cases) {
        auto manifest = read_manifest(c.text);
        ASSERT_EQ(manifest.ok(), c.expected.has_value()) << c.name;
        if (manifest.ok()) {
            EXPECT_EQ(manifest.value(), *c.expected) << c.name;
        }
    }
}

TEST(ReadManifest, ErrorsNameTheFaultAndItsPlace)
{
    struct Case {
        char const* text;
        char const* message;
    };
    std::vector<Case> const cases {
        { "", "EOF while parsing a value at line 1 column 0" },
        { "[1]", "invalid type: sequence, expected struct Manifest" },
        { "{\n\"title\": \"a\",\n\"title\": \"b\"}", "duplicate field `title`" },
    };
    for (auto const& c : cases) {
        auto manifest = read_manifest(c.text);
        ASSERT_FALSE(manifest.ok()) << c.text;
        // Only the start of the message is compared, because the place of the fault follows it;
        // the next check asks for that place.
        EXPECT_TRUE(manifest.error().text().starts_with(c.message)) << manifest.error().text();
        EXPECT_NE(manifest.error().text().find(" line "), std::string::npos) << manifest.error().text();
    }
}

TEST(WriteManifest, MatchesTheGoldenFile)
{
    EXPECT_EQ(write_manifest(Manifest {}), "{}\n");
    auto manifest = read_manifest(read_whole(TARNWICK_TEST_DATA "/project_in.json"));
    ASSERT_TRUE(manifest.ok()) << manifest.error().text();
    auto text = write_manifest(manifest.value());
    EXPECT_EQ(text, read_whole(TARNWICK_TEST_DATA "/project.json"));
    // Python keeps object keys in file order, so list(data) proves the order written: known keys
    // first, then the others in byte order, with Alpha before beta.
    EXPECT_TRUE(testing::python_json_check(TARNWICK_TEST_DATA "/project.json",
        "list(data) == [\"title\", \"group\", \"pages\", \"done\", \"Alpha\", \"beta\", \"zeta\"] and "
        "data[\"beta\"] == {\"a\": 1, \"b\": [1.5, None]} and data[\"title\"] == \"Caf\\u00e9 launch\""));
}

class SetManifest : public testing::ProjectFixture {
protected:
    std::string manifest_text() const { return get("tarnwick/project.json"); }
};

TEST_F(SetManifest, TrimsTitleAndGroupAndKeepsUnknownKeysInOrder)
{
    put("tarnwick/project.json", R"({"zeta":{"y":1,"x":2},"pinned":"yes","done":1,"Alpha":[],"title":"Old"})");
    // The group is only spaces, so it trims to nothing and is left out of the file. The title also
    // loses an em space, and the pages keep the order given, B before A.
    auto set = set_manifest(state(), std::string_view("  New title \xE2\x80\x83"), std::string_view("   "), std::vector<std::string> { "B.md", "A.md" });
    ASSERT_TRUE(set.ok()) << set.error().message();
    // The old marks "yes" and 1 are gone because they never counted as set. Unknown keys survive
    // but are written sorted, also inside zeta, where x now comes before y.
    EXPECT_EQ(manifest_text(),
        "{\n  \"title\": \"New title\",\n  \"pages\": [\n    \"B.md\",\n    \"A.md\"\n  ],\n"
        "  \"Alpha\": [],\n  \"zeta\": {\n    \"x\": 2,\n    \"y\": 1\n  }\n}\n");
    EXPECT_EQ(set.value(), read_project_json(*state().store));

    // A blank title or an empty page list removes the key, whereas an absent argument leaves the
    // stored value alone.
    ASSERT_TRUE(set_manifest(state(), std::string_view("   "), std::nullopt, std::vector<std::string> {}).ok());
    EXPECT_EQ(manifest_text(), "{\n  \"Alpha\": [],\n  \"zeta\": {\n    \"x\": 2,\n    \"y\": 1\n  }\n}\n");
}

TEST_F(SetManifest, NeverOverwritesAnInvalidManifest)
{
    std::string const invalid = R"({"pages": null, "title": "Keep"})";
    put("tarnwick/project.json", invalid);
    // Null pages make the stored text unreadable as a manifest, so the change is refused with the
    // file's path and the place of the fault, and the file stays as it was.
    auto set = set_manifest(state(), std::string_view("x"), std::nullopt, std::nullopt);
    ASSERT_FALSE(set.ok());
    auto const* bad = set.error().get_if<CoreError::BadJson>();
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->path, "tarnwick/project.json");
    EXPECT_NE(bad->detail.find("line 1 column"), std::string::npos) << bad->detail;
    EXPECT_EQ(manifest_text(), invalid);
    // Plain reading answers an empty manifest for the same broken file. A change built on that
    // answer would write over the title "Keep", which is why set_manifest must report the error
    // instead.
    EXPECT_EQ(read_project_json(*state().store), Manifest {});
}

TEST_F(SetManifest, StartsFromDefaultsAndRepairsBrokenUtf8)
{
    // There is no manifest yet, so the change starts from an empty one and creates the file.
    auto set = set_manifest(state(), std::string_view("T"), std::nullopt, std::nullopt);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(manifest_text(), "{\n  \"title\": \"T\"\n}\n");

    // The byte C3 opens a two-byte character that never ends. Reading puts the replacement
    // character U+FFFD in its place rather than failing.
    put("tarnwick/project.json", "{\"title\": \"Caf\xC3\"}");
    EXPECT_EQ(read_project_json(*state().store).title, "Caf\xEF\xBF\xBD");
    // Only the group is changed, but the whole manifest is written again, so the replacement
    // character now stands in the saved title.
    ASSERT_TRUE(set_manifest(state(), std::nullopt, std::string_view("G"), std::nullopt).ok());
    EXPECT_EQ(manifest_text(), "{\n  \"title\": \"Caf\xEF\xBF\xBD\",\n  \"group\": \"G\"\n}\n");
}

TEST_F(SetManifest, DropsTheAgentsBaselineItsTextMakesMoot)
{
    // Exactly the text set_manifest writes for the title "T". It has to match byte for byte,
    // because the last step relies on returning to it.
    put("tarnwick/project.json", "{\n  \"title\": \"T\"\n}\n");
    ASSERT_TRUE(agent_write_text(state(), "tarnwick/project.json", "{\"title\": \"Agent\"}").ok());
    ASSERT_TRUE(set_manifest(state(), std::string_view("Other"), std::nullopt, std::nullopt).ok());
    // The text now differs from both the agent's and the earlier one, so the baseline must stay.
    EXPECT_EQ(lock_saved(*state().reviews).baselines().size(), 1u);
    // This brings back the text from before the agent's write; with no difference left, the
    // baseline goes.
    ASSERT_TRUE(set_manifest(state(), std::string_view("T"), std::nullopt, std::nullopt).ok());
    EXPECT_TRUE(lock_saved(*state().reviews).baselines().empty());
}

TEST_F(SetManifest, ADataFolderThatIsAFileIsRefused)
{
    put("tarnwick", "file");
    auto set = set_manifest(state(), std::string_view("T"), std::nullopt, std::nullopt);
    ASSERT_FALSE(set.ok());
    // The error names the data folder that is in the way, not the manifest path below it.
    EXPECT_EQ(set.error(), CoreError::not_folder("tarnwick"));
}

TEST_F(SetManifest, PrepareFolderChecksEveryPart)
{
    struct Case {
        char const* name;
        char const* path;
        Result<std::string> expected;
    };
    put("file.txt", "x");
    // The second row relies on the first having created a. Parts are trimmed before the check, so
    // a part of spaces counts as empty. The archive is recognised in any case, and the error
    // carries the first part as it was written.
    std::vector<Case> const cases {
        { "two levels", "a\\b", std::string("a/b") },
        { "an existing folder", "a/", std::string("a") },
        { "the root", "", CoreError(PathError::empty_name()) },
        { "a part of spaces", "a/  /b", CoreError(PathError::empty_name()) },
        { "the archive", ".archive", CoreError::archive_reserved(".archive") },
        { "inside the archive", ".archive/a", CoreError::archive_reserved(".archive") },
        { "inside the archive in capitals", ".Archive\\a", CoreError::archive_reserved(".Archive") },
        { "a file", "file.txt", CoreError::not_folder("file.txt") },
    };
    for (auto const& c : cases) {
        auto prepared = prepare_folder(state(), c.path);
        ASSERT_EQ(prepared.ok(), c.expected.ok()) << c.name;
        if (prepared.ok()) {
            EXPECT_EQ(prepared.value(), c.expected.value()) << c.name;
        } else {
            EXPECT_EQ(prepared.error(), c.expected.error()) << c.name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(project_dir() / "a/b"));
    // A refused path must leave no folder behind. Both spellings are checked, since on a
    // case-sensitive file system they are two different folders.
    EXPECT_FALSE(std::filesystem::exists(project_dir() / ".archive"));
    EXPECT_FALSE(std::filesystem::exists(project_dir() / ".Archive"));
}

}
}

/*
 * Timeline and recording folders are found by the type written in their metadata.json, and two
 * readers turn parsed JSON into marks and view settings. The scan tests put files in a project
 * folder and compare the paths found; the reader tests need no project and feed JSON straight in.
 * The two readers differ in strictness: marks are refused with an exact message when malformed,
 * while a view setting of the wrong type just counts as off.
 */
#include "services/project_scan.h"

#include "../project/project_fixture.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

constexpr std::string_view empty_timeline_json = R"({"type":"timeline","version":4,"id":"t","scenes":[]})";

class ScanTest : public testing::ProjectFixture { };

// A failed scan gives an empty list as well as a recorded failure. Without that expectation, a
// test that wants no results would pass when the scan itself had failed.
std::vector<std::string> paths_of(Result<std::vector<Entry>> const& found)
{
    std::vector<std::string> paths;
    EXPECT_TRUE(found.ok());
    if (found.ok()) {
        for (auto const& entry : found.value())
            paths.push_back(entry.path);
    }
    return paths;
}

// A timeline inside another timeline's folder is still found; the scan does not stop at the outer
// one. Folders starting with a dot are passed over, the archive among them, even when they hold a
// valid timeline.
TEST_F(ScanTest, TimelinesAreFoundOutsideHiddenFoldersAndTheArchive)
{
    put("media/Video/metadata.json", empty_timeline_json);
    put("media/Video/nested/metadata.json", empty_timeline_json);
    put(".drafts/inner/metadata.json", empty_timeline_json);
    put(".archive/old/metadata.json", empty_timeline_json);
    put("Voice/metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[]})");
    EXPECT_EQ(paths_of(find_timelines(state())), (std::vector<std::string> { "media/Video", "media/Video/nested" }));
    EXPECT_EQ(paths_of(find_recordings(state())), (std::vector<std::string> { "Voice" }));
}

TEST_F(ScanTest, AProjectWithoutRecordingsHasNone)
{
    put("media/Video/metadata.json", empty_timeline_json);
    EXPECT_TRUE(paths_of(find_recordings(state())).empty());
}

struct MarksCase {
    char const* name;
    char const* json;
    // Without a value here the row expects a failure, and `error` then holds its message. Rows
    // that expect marks leave `error` null, and it is not read for them.
    std::optional<std::map<std::string, Mark>> expected;
    char const* error;
};

// In the pair form the fingerprint comes first and the time second. Repetition is judged by level:
// a project named twice keeps its later mark, but a field named twice inside one mark is an error.
// Unknown fields of a mark are skipped. The time is an unsigned 64-bit number, so
// 18446744073709551615 is accepted and -1 is refused.
TEST(ReadMarks, ReadsEachProjectsMarkAsObjectOrPair)
{
    using Marks = std::map<std::string, Mark>;
    std::vector<MarksCase> const cases {
        { "object form, other keys skipped", R"({"C:\\a": {"at": 5, "fingerprint": "f", "note": null}})",
            Marks { { "C:\\a", { "f", 5 } } }, nullptr },
        { "pair form", R"({"/p": ["g", 18446744073709551615]})", Marks { { "/p", { "g", 18446744073709551615ULL } } },
            nullptr },
        { "a repeated project keeps the later mark", R"({"/p": ["a", 1], "/p": ["b", 2]})", Marks { { "/p", { "b", 2 } } },
            nullptr },
        { "no projects", "{}", Marks {}, nullptr },
        { "a mark without at", R"({"/p": {"fingerprint": "f"}})", std::nullopt, "missing field `at`" },
        { "a repeated field", R"({"/p": {"fingerprint": "f", "at": 1, "at": 2}})", std::nullopt, "duplicate field `at`" },
        { "a negative time", R"({"/p": ["f", -1]})", std::nullopt, "invalid type: number, expected u64" },
        { "a short pair", R"({"/p": ["f"]})", std::nullopt, "invalid length 1, expected struct Mark with 2 elements" },
        { "not an object", "[]", std::nullopt, "invalid type: sequence, expected a map" },
    };
    for (auto const& c : cases) {
        auto value = json::parse(c.json);
        ASSERT_TRUE(value.ok()) << c.name;
        auto marks = read_marks(value.value());
        if (c.expected) {
            ASSERT_TRUE(marks.ok()) << c.name << ": " << marks.error().message;
            EXPECT_EQ(marks.value(), *c.expected) << c.name;
            continue;
        }
        ASSERT_FALSE(marks.ok()) << c.name;
        EXPECT_EQ(marks.error().message, c.error) << c.name;
    }
}

struct SettingsCase {
    char const* name;
    char const* json;
    ViewSettings expected;
};

// Values that merely look true, the text "true" and the number 1, leave a setting off, and so does
// null. In the expected values the third place is `show_archive`, as the second row shows.
TEST(ReadViewSettings, OnlyAJsonTrueTurnsASettingOn)
{
    std::vector<SettingsCase> const cases {
        { "empty", "{}", {} },
        { "a bool and a text", R"({"show_archive": true, "group_projects": "true"})", { false, false, true } },
        { "numbers and null", R"({"group_projects": 1, "show_hidden_files": null})", {} },
        { "all on", R"({"group_projects": true, "show_hidden_files": true, "show_archive": true})", { true, true, true } },
    };
    for (auto const& c : cases) {
        auto value = json::parse(c.json);
        ASSERT_TRUE(value.ok()) << c.name;
        std::map<std::string, json::Value> settings;
        for (auto const& member : value.value().as_object())
            settings.insert_or_assign(member.key, member.value);
        EXPECT_EQ(read_view_settings(settings), c.expected) << c.name;
    }
}

}
}

/*
 * Tests the small text rules the updater leans on: branch names, unsigned numbers, RFC 3339 times,
 * which paths count as app files, and the summary of a branch comparison. They are plain functions
 * from text to a value, so each test is a table of inputs and results with no setup or shared
 * state. The last two belong together, since the comparison picks its files by the rule that the
 * AppFiles test covers.
 */
#include "update/ci/branch_compare.h"
#include "update/ci/gh_runner.h"
#include "update/utc_time.h"
#include "util/unsigned_decimal.h"
#include "json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::update {
namespace {

// On success the answer is the trimmed name, which callers should use in place of what they were
// given.
TEST(TextRules, BranchNames)
{
    struct Case {
        std::string_view given;
        std::string answer;
    };
    // Trimming comes first and includes U+00A0; the message then quotes the trimmed text, so " has
    // space " is reported as "has space". Slash, dash and underscore are allowed inside a name,
    // but a leading dash, two dots in a row, letters outside ASCII and shell characters are not.
    Case const cases[] = {
        { "  feature/x-1_2 ", "feature/x-1_2" },
        { "\u00a0master\t", "master" },
        { "-x", "\"-x\" is not a branch name" },
        { "a..b", "\"a..b\" is not a branch name" },
        { " has space ", "\"has space\" is not a branch name" },
        { "a~1", "\"a~1\" is not a branch name" },
        { "caf\u00e9", "\"caf\u00e9\" is not a branch name" },
        { "   ", "\"\" is not a branch name" },
        { "a;b", "\"a;b\" is not a branch name" },
        { "$(id)", "\"$(id)\" is not a branch name" },
    };
    for (auto const& c : cases) {
        auto checked = check_branch_name(c.given);
        EXPECT_EQ(checked.ok() ? checked.value() : checked.error().message, c.answer) << c.given;
    }
}

// One leading plus and leading zeros are allowed. Spaces are not trimmed here, so a caller that
// accepts them has to trim first.
TEST(TextRules, UnsignedDecimals)
{
    struct Case {
        std::string_view text;
        std::uint64_t max;
        std::optional<std::uint64_t> value;
    };
    // The limit itself is still accepted: 4294967295 passes for UINT32_MAX and 4294967296 does
    // not. With UINT64_MAX the next number up would wrap to 0 in plain arithmetic, so it has to be
    // caught before it overflows.
    Case const cases[] = {
        { "+1234", UINT32_MAX, 1234 },
        { "0001", UINT32_MAX, 1 },
        { "4294967295", UINT32_MAX, 4294967295u },
        { "4294967296", UINT32_MAX, std::nullopt },
        { "-5", UINT32_MAX, std::nullopt },
        { "", UINT32_MAX, std::nullopt },
        { "+", UINT32_MAX, std::nullopt },
        { "12a", UINT32_MAX, std::nullopt },
        { " 12", UINT32_MAX, std::nullopt },
        { "++1", UINT32_MAX, std::nullopt },
        { "18446744073709551615", UINT64_MAX, UINT64_MAX },
        { "18446744073709551616", UINT64_MAX, std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_unsigned_decimal(c.text, c.max), c.value) << c.text;
}

TEST(TextRules, Rfc3339Times)
{
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> seconds;
    };
    // An offset is subtracted to reach UTC: 04:04:05+01:00 is 03:04:05Z, and 23:34:05-03:30 on the
    // 1st is 03:04:05Z on the 2nd. Fractions are dropped, but a point needs a digit after it.
    // Seconds and a zone are required, hour 24 is refused, and 29 February must exist in that
    // year. Times before 1970 are negative, so -1 is a real result and cannot stand for failure.
    Case const cases[] = {
        { "1970-01-01T00:00:00Z", 0 },
        { "2025-01-02T03:04:05Z", 1735787045 },
        { "2025-01-02t03:04:05z", 1735787045 },
        { "2025-01-02 03:04:05Z", 1735787045 },
        { "2025-01-02T03:04:05.999Z", 1735787045 },
        { "2025-01-02T04:04:05+01:00", 1735787045 },
        { "2025-01-01T23:34:05-03:30", 1735787045 },
        { "1969-12-31T23:59:59Z", -1 },
        { "2000-02-29T00:00:00Z", 951782400 },
        { "2001-02-29T00:00:00Z", std::nullopt },
        { "2025-13-01T00:00:00Z", std::nullopt },
        { "2025-01-02T24:00:00Z", std::nullopt },
        { "2025-01-02T03:04:05", std::nullopt },
        { "2025-01-02T03:04Z", std::nullopt },
        { "2025-01-02T03:04:05.Z", std::nullopt },
        { "2025-01-02T03:04:05Z ", std::nullopt },
        { "0001-01-01T00:00:00Z", -62135596800 },
        { "", std::nullopt },
        { "yesterday", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_rfc3339_seconds(c.text), c.seconds) << c.text;
}

TEST(TextRules, AppFiles)
{
    // The .github entries match by prefix, so a longer name such as the .bak one still counts. The
    // website folder must match as a whole name, alone or followed by a slash.
    for (auto path : { "websites/tarnwick-ossel/index.html", "websites/tarnwick-ossel/a/b/c", "websites/tarnwick-ossel",
             ".github/workflows/tarnwick-ossel-app-release.yaml",
             ".github/workflows/tarnwick-ossel-app-release.yaml.bak", ".github/actions/tarnwick-ossel-app-tools",
             ".github/actions/tarnwick-ossel-app-package/action.yml" })
        EXPECT_TRUE(is_app_file(path)) << path;
    // "tarnwick-osselx" shares the letters but is another folder. Case matters, and the path has
    // to start at the top of the repository.
    for (auto path : { "README.md", "tarnwick-ossel/x", "websites/tarnwick-osselx/a", "Websites/tarnwick-ossel/a",
             ".github/workflows/other.yaml", "" })
        EXPECT_FALSE(is_app_file(path)) << path;
}

TEST(TextRules, BranchComparisonFromGhsAnswer)
{
    struct Case {
        std::string_view name;
        std::string output;
        std::optional<std::string> result;
    };
    // Five of each eight names are app files, which makes 25 of the 40.
    std::string many = R"({"ahead": 40, "files": [)";
    for (int i = 0; i < 40; ++i)
        many += std::string(i ? "," : "") + (i % 8 < 5 ? "\"websites/tarnwick-ossel/f" : "\"other/f")
            + std::to_string(i) + "\"";
    many += "]}";
    std::string first_twenty = "[";
    // Rebuilds the expected list by the same pattern but stops at twenty names, so the last one is
    // f28. The comma depends on how many were listed and not on i, because skipped numbers leave
    // gaps.
    for (int i = 0, listed = 0; i < 40 && listed < 20; ++i) {
        if (i % 8 >= 5)
            continue;
        first_twenty += std::string(listed ? "," : "") + "\"websites/tarnwick-ossel/f" + std::to_string(i) + "\"";
        ++listed;
    }
    first_twenty += "]";
    // appFileCount counts the matches in full, 25 here, while appFiles stops at 20. The ahead
    // value is passed on as it is, whatever its kind, and becomes null when missing. An array of
    // files is required: without one there is no result, whereas elements in it that are not text
    // are passed over.
    Case const cases[] = {
        { "nothing ahead",
            R"({"ahead":0,"files":[]})"
            "\n",
            R"({"appFileCount":0,"appFiles":[],"commits":0})" },
        { "25 app files of 40", many, R"({"appFileCount":25,"appFiles":)" + first_twenty + R"(,"commits":40})" },
        { "only other files", R"({"ahead":3,"files":["README","tarnwick-ossel/a"]})",
            R"({"appFileCount":0,"appFiles":[],"commits":3})" },
        { "odd elements skipped", R"({"ahead":1,"files":[null,5,{"a":1},"websites/tarnwick-ossel/x"]})",
            R"({"appFileCount":1,"appFiles":["websites/tarnwick-ossel/x"],"commits":1})" },
        { "no ahead", R"({"files":[]})", R"({"appFileCount":0,"appFiles":[],"commits":null})" },
        { "ahead of another kind", R"({"ahead":{"b":1,"a":2},"files":[]})",
            R"({"appFileCount":0,"appFiles":[],"commits":{"a":2,"b":1}})" },
        { "no files", R"({"ahead":1})", std::nullopt },
        { "files not an array", R"({"ahead":1,"files":"x"})", std::nullopt },
        { "an array", "[]", std::nullopt },
        { "not JSON", "HTTP 404", std::nullopt },
    };
    for (auto const& c : cases) {
        auto result = comparison_from_output(c.output);
        // Stays empty when there is no result, so "no comparison" and a comparison of zero commits
        // cannot be confused.
        std::optional<std::string> written;
        if (result)
            written = json::write(*result);
        EXPECT_EQ(written, c.result) << c.name;
    }
}

}
}

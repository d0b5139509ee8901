/*
 * Pins down how builds and candidates are read from JSON, written back, and made from the settings
 * compiled into the program. The reading tests wrap their fragments in a whole update record and
 * go through parse_update_record, so they cover the path a record on disk takes. The identity
 * tests call running_build_from and the JSON writers directly. Absent values are the common
 * thread: a missing key, a null or a blank setting ends as an empty field, which is written as
 * null.
 */
#include "update/build_identity.h"
#include "update/build_records.h"
#include "update/update_record.h"
#include "json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::update {
namespace {

// A record around a `to` and a `from`, so the builds are read as the
// update record reads them.
std::string record_with(std::string_view from, std::string_view to)
{
    // Both arguments are pasted in as raw JSON, so a case can pass null, a string or an array as
    // well as an object. The remaining fields are fixed and valid, which leaves a refusal down to
    // the build under test.
    return R"({"from": )" + std::string(from) + R"(, "to": )" + std::string(to)
        + R"(, "startedAt": "s", "backup": "b", "status": "installing"})";
}

// Checks only whether a record is accepted, not the values read from it.
TEST(BuildRecords, BuildsAndCandidatesReadByTheirRules)
{
    struct Case {
        std::string_view name;
        std::string_view from;
        std::string_view to;
        bool readable;
    };
    // The least a candidate may hold: source and commit. It stays the same while the cases vary
    // `from`.
    constexpr std::string_view good_to = R"({"source": "ci", "commit": "c"})";
    // A run is a plain integer from 0 to 18446744073709551615, so 12.0 and 1e3 are refused
    // although their values are whole. A repeated key is refused even when both values agree. The
    // array forms need their exact length, four for `from` and seven for `to`, with null for an
    // absent value. A candidate's source and commit may be neither missing nor null, and source is
    // matched by case, as text or as an object with one key whose value is null.
    Case const cases[] = {
        { "empty from", "{}", good_to, true },
        { "run as number", R"({"run": 12})", good_to, true },
        { "run null", R"({"run": null})", good_to, true },
        { "run largest", R"({"run": 18446744073709551615})", good_to, true },
        { "run beyond u64", R"({"run": 18446744073709551616})", good_to, false },
        { "run with fraction", R"({"run": 12.0})", good_to, false },
        { "run negative", R"({"run": -1})", good_to, false },
        { "run as digits text", R"({"run": "12"})", good_to, false },
        { "run with exponent", R"({"run": 1e3})", good_to, false },
        { "branch twice", R"({"branch": "a", "branch": "a"})", good_to, false },
        { "commit of a wrong kind", R"({"commit": 5})", good_to, false },
        { "from null", "null", good_to, false },
        { "from a string", R"("x")", good_to, false },
        { "from array of four", R"(["a", null, 3, null])", good_to, true },
        { "from array of three", R"(["a", null, 3])", good_to, false },
        { "from array of five", R"(["a", null, 3, null, null])", good_to, false },
        { "candidate without commit", "{}", R"({"source": "ci"})", false },
        { "candidate commit null", "{}", R"({"source": "ci", "commit": null})", false },
        { "candidate without source", "{}", R"({"commit": "c"})", false },
        { "source capitalised", "{}", R"({"source": "Release", "commit": "c"})", false },
        { "source null", "{}", R"({"source": null, "commit": "c"})", false },
        { "source as a unit-variant object", "{}", R"({"source": {"release": null}, "commit": "c"})", true },
        { "source object with a value", "{}", R"({"source": {"release": 1}, "commit": "c"})", false },
        { "source object of two keys", "{}", R"({"source": {"release": null, "ci": null}, "commit": "c"})", false },
        { "commit need not be hexadecimal", "{}", R"({"source": "ci", "commit": "not a hash"})", true },
        { "unknown key in to", "{}", R"({"source": "ci", "commit": "c", "extra": [1, {}]})", true },
        { "candidate array of seven", "{}", R"(["release", "c", null, null, null, null, null])", true },
        { "candidate array of six", "{}", R"(["release", "c", null, null, null, null])", false },
        { "candidate array of eight", "{}", R"(["release", "c", null, null, null, null, null, null])", false },
        { "candidate array, commit null", "{}", R"(["release", null, null, null, null, null, null])", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_update_record(record_with(c.from, c.to)).has_value(), c.readable) << c.name;
}

// Goes from `{}` to the written text, which shows that an absent key and a null come out the same.
// The text is compared byte for byte: two spaces of indent, keys in the record's own order and no
// line end after the last brace.
TEST(BuildRecords, AbsentValuesAreWrittenAsNullWithEveryKey)
{
    auto record = parse_update_record(record_with("{}", R"({"source": "ci", "commit": "c"})"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->from, Build {});
    EXPECT_EQ(update_record_text(*record),
        "{\n"
        "  \"from\": {\n"
        "    \"commit\": null,\n"
        "    \"branch\": null,\n"
        "    \"run\": null,\n"
        "    \"builtAt\": null\n"
        "  },\n"
        "  \"to\": {\n"
        "    \"source\": \"ci\",\n"
        "    \"commit\": \"c\",\n"
        "    \"branch\": null,\n"
        "    \"run\": null,\n"
        "    \"url\": null,\n"
        "    \"builtAt\": null,\n"
        "    \"version\": null\n"
        "  },\n"
        "  \"startedAt\": \"s\",\n"
        "  \"backup\": \"b\",\n"
        "  \"status\": \"installing\"\n"
        "}");
}

// A setting that cannot be used leaves its own field empty and does not spoil the others; nothing
// here reports an error.
TEST(BuildIdentity, SettingsBecomeTheRunningBuild)
{
    struct Case {
        std::string_view name;
        BuildSettings settings;
        Build expected;
    };
    // White space is trimmed first, including characters outside ASCII such as U+00A0 and U+3000,
    // and what is then empty counts as unset. The run is parsed after that: " 7 " gives 7 and
    // "+42" gives 42, while "-5", "12a4" and a number past the 64-bit range give no run instead of
    // a wrapped or partial one. The built time is trimmed but passed on unparsed, as "yesterday"
    // shows.
    Case const cases[] = {
        { "nothing set", {}, {} },
        { "all set", { "abc", "release", "42", "2025-01-02T03:04:05Z" },
            { "abc", "release", 42, "2025-01-02T03:04:05Z" } },
        { "white space only is unset", { " \t\n", "\u00a0\u2003", " ", "\r\n" }, {} },
        { "trimmed at both ends", { " abc\u3000", "\tmaster ", " 7 ", " x " }, { "abc", "master", 7, "x" } },
        { "run with a plus", { "", "", "+42", "" }, { {}, {}, 42, {} } },
        { "run with leading zeros", { "", "", "0007", "" }, { {}, {}, 7, {} } },
        { "run negative", { "", "", "-5", "" }, {} },
        { "run with a letter", { "", "", "12a4", "" }, {} },
        { "run largest", { "", "", "18446744073709551615", "" }, { {}, {}, 18446744073709551615ULL, {} } },
        { "run beyond u64", { "", "", "18446744073709551616", "" }, {} },
        { "run sign alone", { "", "", "+", "" }, {} },
        { "built time is not checked", { "", "", "", "yesterday" }, { {}, {}, {}, "yesterday" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(running_build_from(c.settings), c.expected) << c.name;
}

// Unlike the update record's text, these forms sort their keys by byte, so "branch" comes before
// "builtAt" and "commit".
TEST(BuildIdentity, JsonFormsKeepEveryKeyInByteOrder)
{
    EXPECT_EQ(json::write(build_json(Build {})), R"({"branch":null,"builtAt":null,"commit":null,"run":null})");
    EXPECT_EQ(json::write(build_json(Build { "c", "b", 3, "t" })),
        R"({"branch":"b","builtAt":"t","commit":"c","run":3})");
    Candidate candidate;
    candidate.source = UpdateSource::Ci;
    candidate.commit = "c";
    EXPECT_EQ(json::write(candidate_json(candidate)),
        R"({"branch":null,"builtAt":null,"commit":"c","run":null,"source":"ci","url":null,"version":null})");
    // The members are set by position: source, commit, branch, run, url, built time, version.
    // Moving a member of Candidate would break this line or quietly swap two texts.
    candidate = { UpdateSource::Release, "c", "release", 9, "u", "t", "v" };
    EXPECT_EQ(json::write(candidate_json(candidate)),
        R"({"branch":"release","builtAt":"t","commit":"c","run":9,"source":"release","url":"u","version":"v"})");
}

// Compares two routes to the same value, so it holds whatever settings the test program was
// compiled with.
TEST(BuildIdentity, RunningBuildComesFromTheCompiledSettings)
{
    EXPECT_EQ(running_build(), running_build_from(build_settings()));
}

}
}

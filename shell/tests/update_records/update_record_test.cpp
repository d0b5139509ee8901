/*
 * Exercises the update record from its JSON text to its settled state on disk. Text is parsed into
 * a record and written back, once in memory against fixture files and once through a partial
 * sibling file that is renamed over the real one. Settlement then reads a record from disk,
 * compares it with the running build and rewrites it as installed or failed. Each test that
 * touches the disk works in its own temporary folder, so no state passes between tests. The last
 * test hands the written files to Python, as a second reader that shares no code with the C++ one.
 */
#include "../support/sample_record.h"
#include "../support/update_support.h"
#include "update/update_record.h"
#include "update/utc_time.h"
#include "json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::update {
namespace {

using testing::read_whole;
using testing::TempFolder;
using testing::write_whole;

// The path starts as a std::string because a string_view cannot be added to one with plus, hence
// the conversion of the name too. Bytes are compared exactly by the callers, so the fixture files
// must keep their line endings and final bytes as they are.
std::string fixture(std::string_view name)
{
    return read_whole(std::string(TARNWICK_TEST_DATA) + "/" + std::string(name));
}

// Shared starting point for the writing and settling tests. The settlement cases rely on its
// target commit being "bbb" and its status being installing; changing either in the support code
// changes what they prove.
Record sample_record()
{
    return testing::installing_record();
}

TEST(UpdateRecord, ValidFixturesRoundTripByteForByte)
{
    for (auto name : { "record_full.json", "record_minimal.json" }) {
        auto text = fixture(name);
        auto record = parse_update_record(text);
        ASSERT_TRUE(record) << name;
        // Comparing the whole text pins key order, indentation, escaping and the ending all at
        // once. A writer change that still gives valid JSON fails here.
        EXPECT_EQ(update_record_text(*record), text) << name;
    }
    auto full = parse_update_record(fixture("record_full.json"));
    ASSERT_TRUE(full);
    // This is the largest unsigned 64-bit value, 2^64 - 1. A reader that went through a double
    // would round it to 2^64, so the check shows that the number is kept as an integer all the
    // way.
    EXPECT_EQ(full->from.run, 18446744073709551615ULL);
    EXPECT_EQ(full->installer_exit, -2147483648);
    // One string with a quote, a backslash, a control character, a tab and a letter outside ASCII,
    // so that unescaping is checked for each of them and not just for plain text.
    EXPECT_EQ(full->to.version, "0.2.0 \"beta\"\\\u0001\ttab \u00e9");
}

TEST(UpdateRecord, UnknownKeysAndArrayFormsAreReadAndWrittenInTheRecordsOwnForm)
{
    // Pairs an accepted input with the text expected after one read and write. The two differ on
    // purpose: the round trip normalises here, while the test above needs it to change nothing.
    struct Case {
        char const* given;
        char const* written;
    };
    for (auto c : { Case { "record_unknown_keys.json", "record_unknown_keys.written.json" },
             Case { "record_array_builds.json", "record_array_builds.written.json" } }) {
        auto record = parse_update_record(fixture(c.given));
        ASSERT_TRUE(record) << c.given;
        EXPECT_EQ(update_record_text(*record), fixture(c.written)) << c.given;
    }
}

TEST(UpdateRecord, RefusedFixturesGiveNoRecord)
{
    for (auto name : { "record_duplicate_key.json", "record_duplicate_nested_key.json", "record_bom.json",
             "record_wrong_kind.json" })
        EXPECT_FALSE(parse_update_record(fixture(name))) << name;
}

TEST(UpdateRecord, ReaderRules)
{
    // The object is left open after the backup value. Each case closes it with its own ending, so
    // a row shows only what it tests: with("}") gives a complete object whose one lack is the
    // status.
    constexpr std::string_view head
        = R"({"from": {}, "to": {"source": "ci", "commit": "c"}, "startedAt": "s", "backup": "b")";
    struct Case {
        std::string_view name;
        std::string text;
        bool readable;
    };
    auto with = [&](std::string_view rest) { return std::string(head) + std::string(rest); };
    // Null counts as absent for installerExit, finishedAt and error, but status and backup refuse
    // it. The exit code must fit a signed 32-bit integer: -2147483648 is read, 2147483648 is one
    // past the maximum and refused, and 1e3 is refused although its value is whole. A key given
    // twice is refused even when both values are null, so duplicates have to be noticed by key and
    // not by whether a value has been stored.
    Case const cases[] = {
        { "plain", with(R"(, "status": "installed"})"), true },
        { "white space around", "\r\n\t " + with(R"(, "status": "installed"})") + " \n", true },
        { "empty file", "", false },
        { "only white space", " \n\t", false },
        { "trailing comma", with(R"(, "status": "installed",})"), false },
        { "a character after the brace", with(R"(, "status": "installed"}x)"), false },
        { "a second value", with(R"(, "status": "installed"} {})"), false },
        { "status capitalised", with(R"(, "status": "Installed"})"), false },
        { "status unknown", with(R"(, "status": "done"})"), false },
        { "status null", with(R"(, "status": null})"), false },
        { "status missing", with("}"), false },
        { "Status spelt otherwise is skipped", with(R"(, "Status": 1, "status": "failed"})"), true },
        { "exit code above i32", with(R"(, "status": "failed", "installerExit": 2147483648})"), false },
        { "exit code lowest i32", with(R"(, "status": "failed", "installerExit": -2147483648})"), true },
        { "exit code with exponent", with(R"(, "status": "failed", "installerExit": 1e3})"), false },
        { "exit code as text", with(R"(, "status": "failed", "installerExit": "0"})"), false },
        { "exit code null", with(R"(, "status": "failed", "installerExit": null})"), true },
        { "error twice, null both times", with(R"(, "status": "failed", "error": null, "error": null})"), false },
        { "error a number", with(R"(, "status": "failed", "error": 3})"), false },
        { "finishedAt null", with(R"(, "status": "failed", "finishedAt": null})"), true },
        { "backup null",
            R"({"from": {}, "to": {"source": "ci", "commit": "c"}, "startedAt": "s", "backup": null, "status": "failed"})",
            false },
        { "top level array", "[]", false },
        { "top level string", R"("x")", false },
        { "top level null", "null", false },
        { "invalid UTF-8 in a string", with(R"(, "status": "failed", "error": ")") + "\xff\"}", false },
    };
    // Only whether a record came out is compared; the parser gives no reason for a refusal here.
    // The case name in the failure output is what tells the rows apart.
    for (auto const& c : cases)
        EXPECT_EQ(parse_update_record(c.text).has_value(), c.readable) << c.name;
}

TEST(UpdateRecord, NullOptionalsAreAbsentAndNotWrittenBack)
{
    // All three optional fields are present and null, so this tells "given as null" from "left
    // out": both must end as an empty optional.
    auto record = parse_update_record(
        R"({"from": {}, "to": {"source": "ci", "commit": "c"}, "startedAt": "s", "backup": "b", "status": "failed", "installerExit": null, "error": null, "finishedAt": null})");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->installer_exit);
    EXPECT_FALSE(record->error);
    EXPECT_FALSE(record->finished_at);
    auto text = update_record_text(*record);
    EXPECT_EQ(text.find("null,\n  \"installerExit\""), std::string::npos);
    EXPECT_EQ(text.find("error"), std::string::npos);
    // The text is spread over several lines and stops right at the closing brace, with no newline
    // after it. The byte-for-byte tests depend on this ending.
    EXPECT_TRUE(text.starts_with("{\n"));
    EXPECT_TRUE(text.ends_with("\n}"));
}

TEST(UpdateRecord, WrittenThroughItsPartialSibling)
{
    TempFolder folder;
    auto const path = folder / "update.json";
    // Old content is put there first so that the write has to replace a file and not merely create
    // one.
    write_whole(path, "old");
    ASSERT_TRUE(write_update_record(sample_record(), path).ok());
    EXPECT_EQ(read_whole(path), update_record_text(sample_record()));
    EXPECT_FALSE(std::filesystem::exists(folder / "update.json.partial"));
    // Reading back compares the whole record, so a field that is written but not read, or the
    // reverse, shows up here.
    EXPECT_EQ(read_update_record(path), sample_record());

    // A leftover temporary file is simply written over and renamed away.
    write_whole(folder / "update.json.partial", "leftover");
    ASSERT_TRUE(write_update_record(sample_record(), path).ok());
    EXPECT_FALSE(std::filesystem::exists(folder / "update.json.partial"));

    // A link left at the partial name is removed, not written through: the
    // file it leads to keeps its content and the record stays a file.
    write_whole(folder / "elsewhere.txt", "not the record");
    // The link leads to a file that exists, so a write that followed it would succeed and
    // overwrite elsewhere.txt. The next checks would then find the changed content, or find the
    // record itself to be a link after the rename.
    std::filesystem::create_symlink(folder / "elsewhere.txt", folder / "update.json.partial");
    ASSERT_TRUE(write_update_record(sample_record(), path).ok());
    EXPECT_EQ(read_whole(folder / "elsewhere.txt"), "not the record");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(read_update_record(path), sample_record());
    // symlink_status looks at the name itself and does not follow a link. Plain exists() would
    // also call a link absent if its target were gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "update.json.partial")));
}

TEST(UpdateRecord, TemporaryFileThatCannotBeMadeLeavesTheOldRecord)
{
    TempFolder folder;
    auto const path = folder / "update.json";
    write_whole(path, "old");
    // A folder at the partial name stops the write with EISDIR before the record itself is
    // touched, which is why the old text is still there afterwards. Even an empty folder is not
    // cleared out of the way.
    std::filesystem::create_directory(folder / "update.json.partial");
    auto written = write_update_record(sample_record(), path);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, EISDIR);
    EXPECT_EQ(read_whole(path), "old");
}

TEST(UpdateRecord, FailedRenameLeavesTheOldRecord)
{
    // A folder where the record should be: the rename over it fails, the
    // folder is untouched and no temporary file is left beside it.
    TempFolder folder;
    auto const path = folder / "update.json";
    std::filesystem::create_directory(path);
    auto written = write_update_record(sample_record(), path);
    ASSERT_FALSE(written.ok());
    // Renaming a file over a folder also gives EISDIR, the same code as in the test above although
    // a later step failed. The missing partial file at the end shows that the writer cleans up
    // after a failed rename.
    EXPECT_EQ(written.error().code, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_FALSE(std::filesystem::exists(folder / "update.json.partial"));
}

TEST(UpdateRecord, MissingOrUnreadableFilesGiveNoRecord)
{
    TempFolder folder;
    // A path with nothing at it and a path that is a folder both give an empty result, so callers
    // need no check of their own before reading.
    EXPECT_FALSE(read_update_record(folder / "update.json"));
    EXPECT_FALSE(read_update_record(folder.path()));
}

TEST(UpdateRecord, PartialSiblingReplacesTheExtension)
{
    struct Case {
        char const* path;
        char const* partial;
    };
    // The last extension is replaced, or the new one is added where there is none. A leading dot
    // does not start an extension (.hidden), a dot in a folder name does not count (/c.d/record),
    // and a.b.c loses only its .c. As a result, state.txt and state.json in one folder would share
    // the same partial file.
    Case const cases[] = {
        { "/c/update.json", "/c/update.json.partial" },
        { "/c/state.txt", "/c/state.json.partial" },
        { "/c/record", "/c/record.json.partial" },
        { "/c/.hidden", "/c/.hidden.json.partial" },
        { "/c.d/record", "/c.d/record.json.partial" },
        { "a.b.c", "a.b.json.partial" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(partial_sibling_path(c.path), c.partial) << c.path;
}

TEST(UpdateRecord, UtcSecondsAreWrittenInTwentyCharacters)
{
    struct Case {
        std::uint64_t seconds;
        char const* text;
    };
    // The year 2000 is a leap year and 2100 is not: 951782400 and 951868799 are the first and last
    // second of 29 February 2000, while 4107542400 is 1 March 2100, the day after 28 February.
    // 253402300799 is the last second with a four-digit year; one second more would need a longer
    // text, so it gives an empty string, as does the largest 64-bit value.
    Case const cases[] = {
        { 0, "1970-01-01T00:00:00Z" },
        { 951782400, "2000-02-29T00:00:00Z" },
        { 951868799, "2000-02-29T23:59:59Z" },
        { 1735787045, "2025-01-02T03:04:05Z" },
        { 4107542400, "2100-03-01T00:00:00Z" },
        { 253402300799ULL, "9999-12-31T23:59:59Z" },
        { 253402300800ULL, "" },
        { UINT64_MAX, "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(format_utc_seconds(c.seconds), c.text) << c.seconds;
}

// The fields before status describe the record and the running build before settlement; status and
// error are what must come out. The expected finish time and exit code are not listed, since the
// loop derives them from the inputs.
struct SettleCase {
    std::string_view name;
    std::optional<std::string> running_commit;
    std::optional<std::int32_t> exit;
    std::optional<std::string> error_before;
    std::optional<std::string> finished_before;
    UpdateStatus status;
    std::optional<std::string> error;
};

TEST(UpdateRecord, SettlementDecidesAnInstallingRecord)
{
    // Must use the same number of seconds as the settle call in the loop. It is the finish time
    // expected wherever the record had none before.
    std::string const now_text = format_utc_seconds(1800000000);
    // The rows also fix which reason wins. An error already in the record is kept over a new one.
    // A missing or non-zero exit code fails the update even if the right commit opened, and exit
    // code -1 is reported instead of the wrong build "ccc". Only with exit code 0 does the commit
    // decide, compared case by case, so "BBB" does not match "bbb".
    SettleCase const cases[] = {
        { "installed", "bbb", 0, {}, {}, UpdateStatus::Installed, {} },
        { "installed keeps its finish time", "bbb", 0, {}, "earlier", UpdateStatus::Installed, {} },
        { "installed keeps an earlier error", "bbb", 0, "kept", {}, UpdateStatus::Installed, "kept" },
        { "another build opened", "ccc", 0, {}, {}, UpdateStatus::Failed,
            "the app that opened is ccc, not the build that was installed" },
        { "a development build opened", {}, 0, {}, {}, UpdateStatus::Failed,
            "the app that opened is a development build, not the build that was installed" },
        { "installer failed", "bbb", 3, {}, {}, UpdateStatus::Failed, "the installer stopped with exit code 3" },
        { "installer failed, other build", "ccc", -1, {}, {}, UpdateStatus::Failed,
            "the installer stopped with exit code -1" },
        { "no exit code", "bbb", {}, {}, {}, UpdateStatus::Failed,
            "the updater never reported the installer finishing" },
        { "failed keeps its error", "ccc", 3, "the updater did not start: x", {}, UpdateStatus::Failed,
            "the updater did not start: x" },
        { "commit compared with case", "BBB", 0, {}, {}, UpdateStatus::Failed,
            "the app that opened is BBB, not the build that was installed" },
    };
    for (auto const& c : cases) {
        // A fresh folder for each case keeps the settled record of one row from being read by the
        // next.
        TempFolder folder;
        auto const path = folder / "update.json";
        Record record = sample_record();
        record.installer_exit = c.exit;
        record.error = c.error_before;
        record.finished_at = c.finished_before;
        ASSERT_TRUE(write_update_record(record, path).ok());
        RunningBuild running;
        running.commit = c.running_commit;
        settle_update_record(path, running, 1800000000);
        auto settled = read_update_record(path);
        ASSERT_TRUE(settled) << c.name;
        EXPECT_EQ(settled->status, c.status) << c.name;
        EXPECT_EQ(settled->error, c.error) << c.name;
        // A finish time set earlier must survive; only an empty one is filled with the time of
        // settling.
        EXPECT_EQ(settled->finished_at, c.finished_before.value_or(now_text)) << c.name;
        EXPECT_EQ(settled->installer_exit, c.exit) << c.name;
    }
}

TEST(UpdateRecord, SettlementLeavesEverythingElseByteForByte)
{
    TempFolder folder;
    auto const path = folder / "update.json";
    // This commit would settle an installing record as installed. Text that stays the same below
    // is therefore due to the record's own state and not to a commit that does not match.
    RunningBuild running;
    running.commit = "bbb";
    // No record: nothing is made.
    settle_update_record(path, running, 1800000000);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A record that is settled already, or not a record, stays as it is.
    for (std::string text :
        { fixture("record_minimal.json"),
            std::string(
                R"({"from":{},"to":{"source":"ci","commit":"bbb"},"startedAt":"s","backup":"b","status":"installed","x":1})"),
            std::string("{\"status\": \"installing\"") }) {
        // The second text is compact and carries an unknown key, so even a rewrite with equal
        // meaning would change its bytes. The third lacks its closing brace and cannot be parsed,
        // yet it must be left in place and not replaced or removed.
        write_whole(path, text);
        settle_update_record(path, running, 1800000000);
        EXPECT_EQ(read_whole(path), text);
    }
}

TEST(UpdateRecord, NewAndFailedRecords)
{
    // The backup path contains the byte 0xff, which is not valid UTF-8 and could not be stored in
    // JSON. It has to come out as U+FFFD, the bytes ef bf bd. The literal is split because a hex
    // escape takes in every hex digit after it: "\xffbackup" would swallow the b, a and c.
    Record record = new_update_record({ "aaa" }, sample_record().to,
        "/x/\xff"
        "backup",
        1735787045);
    EXPECT_EQ(record.status, UpdateStatus::Installing);
    EXPECT_EQ(record.started_at, "2025-01-02T03:04:05Z");
    EXPECT_EQ(record.backup,
        "/x/\xef\xbf\xbd"
        "backup");
    EXPECT_FALSE(record.installer_exit || record.error || record.finished_at);
    record.installer_exit = 4;
    // The time is one second after the start, 46 against 45, so a finish time copied from the
    // start would be noticed. The exit code set just before must outlive the failure.
    fail_update_record(record, "the updater did not start: no", 1735787046);
    EXPECT_EQ(record.status, UpdateStatus::Failed);
    EXPECT_EQ(record.error, "the updater did not start: no");
    EXPECT_EQ(record.finished_at, "2025-01-02T03:04:06Z");
    EXPECT_EQ(record.installer_exit, 4);
}

TEST(UpdateRecord, PythonReadsEveryWrittenRecordAsWeDo)
{
    TempFolder folder;
    std::vector<Record> records;
    for (auto name :
        { "record_full.json", "record_minimal.json", "record_unknown_keys.json", "record_array_builds.json" })
        records.push_back(*parse_update_record(fixture(name)));
    // The dump options bring Python's output to the form of the C++ writer: sorted keys, no spaces
    // and characters outside ASCII left unescaped. Leaving one out would make the texts differ
    // although the data is the same.
    std::vector<std::string> arguments { "-c",
        "import json, sys\n"
        "for path in sys.argv[1:]:\n"
        "    with open(path, encoding='utf-8') as f:\n"
        "        print(json.dumps(json.load(f), sort_keys=True, separators=(',', ':'), ensure_ascii=False))\n" };
    std::string expected;
    // Files are numbered so that the paths and the expected lines grow in the same order. Python
    // prints one line for each path, and the whole output is compared at once.
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto path = folder / ("update-" + std::to_string(i) + ".json");
        ASSERT_TRUE(write_update_record(records[i], path).ok());
        arguments.push_back(path);
        expected += json::write(record_json(records[i])) + "\n";
    }
    TARNWICK_REQUIRE_PEER(testing::program_exists("/usr/bin/python3"), "python3");
    auto ran = testing::run_program("/usr/bin/python3", arguments);
    // The exit code is checked before the output, with Python's error stream attached, so a file
    // it cannot parse shows the traceback and not just a text mismatch.
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out, expected);
}

}
}

/*
 * Fixes how the JSON that gh prints for workflow runs becomes Run values, one at a time through
 * parse_run or as a list through parse_run_list. Both accept a run as an object or as an array of
 * its values in field order. A fault yields an error whose message names the first problem met,
 * and whose text() adds the line and column. The list reader refuses the whole list when one run
 * in it is bad.
 */
#include "update/ci/run_record.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::update {
namespace {

constexpr std::string_view good_run
    = R"({"conclusion":"success","createdAt":"2025-01-02T03:04:05Z","databaseId":123,"headBranch":"master","headSha":"abc","status":"completed","url":"https://github.com/tarnwick/ossel/actions/runs/123","workflowDatabaseId":77})";

// Leaves out the position that text() would add, so the expected strings do not depend on columns.
std::string outcome(json::Result<Run> const& run)
{
    return run.ok() ? std::string("ok") : run.error().message;
}

// The array form is read by position in this same order: in [1, "a", "b", "s", "c", "t", "u", 9]
// the 1 is databaseId and the 9 workflowDatabaseId.
TEST(RunRecord, TheFieldListIsRunsOrder)
{
    EXPECT_EQ(run_fields, "databaseId,headSha,headBranch,status,conclusion,createdAt,url,workflowDatabaseId");
}

TEST(RunRecord, ARunAsGhWritesIt)
{
    // The line end stands for the one that closes a command's output; it must not count as
    // trailing text.
    auto run = parse_run(std::string(good_run) + "\n");
    ASSERT_TRUE(run.ok()) << run.error().text();
    // The namespace is spelled out because a test body is a member of a class derived from
    // testing::Test, where plain Run finds that class's own method. The outer parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(run.value(),
        (update::Run { 123, "abc", "master", "completed", "success", "2025-01-02T03:04:05Z",
            "https://github.com/tarnwick/ossel/actions/runs/123", 77 }));
}

TEST(RunRecord, FieldRules)
{
    // Gives the required members except conclusion, which each case adds in its own way; the added
    // text starts with a comma.
    auto run = [](std::string_view members) {
        return R"({"databaseId": 1, "headSha": "a", "headBranch": "b", "status": "s", "createdAt": "t", "url": "u")"
            + std::string(members) + "}";
    };
    struct Case {
        std::string_view name;
        std::string text;
        std::string message;
    };
    // Only workflowDatabaseId may be left out, and even that may not be null. An empty conclusion
    // is valid but a null one is not. When several fields are missing, the first in field order is
    // named, so headSha comes before status. An id of 18446744073709551616 no longer fits 64 bits
    // and arrives as a floating point number, hence its message. An array holding one run is taken
    // for the array form, so its object is found where the databaseId belongs.
    Case const cases[] = {
        { "empty conclusion", run(R"(, "conclusion": "")"), "ok" },
        { "null conclusion", run(R"(, "conclusion": null)"), "invalid type: null, expected a string" },
        { "no workflow id", run(R"(, "conclusion": "x")"), "ok" },
        { "no url",
            R"({"databaseId": 1, "headSha": "a", "headBranch": "b", "status": "s", "conclusion": "c", "createdAt": "t"})",
            "missing field `url`" },
        { "headSha and status missing",
            R"({"databaseId": 1, "headBranch": "b", "conclusion": "c", "createdAt": "t", "url": "u"})",
            "missing field `headSha`" },
        { "largest id",
            R"({"databaseId": 18446744073709551615, "headSha": "a", "headBranch": "b", "status": "s", "conclusion": "c", "createdAt": "t", "url": "u"})",
            "ok" },
        { "id too large", R"({"databaseId": 18446744073709551616})",
            "invalid type: floating point `1.8446744073709552e19`, expected u64" },
        { "id negative", R"({"databaseId": -1})", "invalid value: integer `-1`, expected u64" },
        { "id with fraction", R"({"databaseId": 12.0})", "invalid type: floating point `12.0`, expected u64" },
        { "id in quotes", R"({"databaseId": "12"})", "invalid type: string \"12\", expected u64" },
        { "workflow id null", run(R"(, "conclusion": "x", "workflowDatabaseId": null)"),
            "invalid type: null, expected u64" },
        { "extra key of any kind", run(R"(, "conclusion": "x", "jobs": [{"a": 1}], "name": null)"), "ok" },
        { "key in another case", R"({"DatabaseId": 1, "headSha": "a"})", "missing field `databaseId`" },
        { "key twice with equal values", run(R"(, "conclusion": "x", "url": "u")"), "duplicate field `url`" },
        { "array form", R"([1, "a", "b", "s", "c", "t", "u", 9])", "ok" },
        { "array form without workflow id", R"([1, "a", "b", "s", "c", "t", "u"])", "ok" },
        { "array form too short", R"([1, "a", "b", "s", "c", "t"])",
            "invalid length 6, expected struct Run with 8 elements" },
        { "array form too long", R"([1, "a", "b", "s", "c", "t", "u", 9, 10])",
            "invalid length 9, expected fewer elements in array" },
        { "a number", "5", "invalid type: integer `5`, expected struct Run" },
        { "view answered with an array of one run", "[" + std::string(good_run) + "]",
            "invalid type: map, expected u64" },
        { "empty output", "", "EOF while parsing a value" },
        { "trailing text", std::string(good_run) + " x", "trailing characters" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(outcome(parse_run(c.text)), c.message) << c.name;
}

TEST(RunRecord, ListsKeepGhsOrderAndFailWhole)
{
    auto empty = parse_run_list("[]\n");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().empty());

    // Stands between two good runs, so neither the run before it nor the one after it may be
    // returned. The null is met before the missing fields are looked for.
    std::string second_bad = R"({"databaseId": 2, "headSha": "a", "headBranch": null})";
    auto refused = parse_run_list("[" + std::string(good_run) + ", " + second_bad + ", " + std::string(good_run) + "]");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "invalid type: null, expected a string");
    EXPECT_TRUE(refused.error().text().find(" at line 1 column ") != std::string::npos) << refused.error().text();

    struct Case {
        std::string_view name;
        std::string text;
    };
    // No runs at all is written "[]"; empty output is a fault and must not pass for an empty list.
    // A single run without its array is refused too.
    Case const faults[] = {
        { "an object of one run", std::string(good_run) },
        { "text after the array", "[] x" },
        { "empty", "" },
        { "white space only", " \n" },
    };
    for (auto const& c : faults)
        EXPECT_FALSE(parse_run_list(c.text).ok()) << c.name;

    // One list may mix the two forms. The second run has seven values, so its workflow id is
    // absent and reads as 0.
    auto two = parse_run_list("[" + std::string(good_run) + "," + R"([5, "b", "m", "queued", "", "t", "u"])" + "]");
    ASSERT_TRUE(two.ok());
    ASSERT_EQ(two.value().size(), 2u);
    EXPECT_EQ(two.value()[1].database_id, 5u);
    EXPECT_EQ(two.value()[1].workflow_database_id, 0u);
}

}
}

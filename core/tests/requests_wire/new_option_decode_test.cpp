/*
 * Checks how JSON values are turned into a new option and into a list of new parts. Each input is
 * parsed, decoded and rendered to one line, which is compared with either the expected value or
 * the exact error message. Both decoders take an element as an object or as an array by position,
 * and the tables set the two forms side by side, since they differ in how they treat missing, null
 * and surplus values.
 */
#include "timeline/new_option_decode.h"

#include "render.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
using test::Case;

// An error that carries a position gets a prefix no row expects. The rows therefore also check
// that a decoding failure, unlike a parse failure, names no line or column.
std::string option_outcome(std::string_view text)
{
    auto result = decode_new_option(test::parse_or_fail(text));
    if (!result.ok())
        return result.error().position.known() ? "positioned: " + result.error().text() : result.error().message;
    return test::show(result.value());
}

// The same rendering for a list of parts, each shown as its name and its continues flag.
std::string parts_outcome(std::string_view text)
{
    auto result = decode_new_parts(test::parse_or_fail(text));
    if (!result.ok())
        return result.error().position.known() ? "positioned: " + result.error().text() : result.error().message;
    return test::show(result.value());
}

TEST(NewOptionDecode, Cases)
{
    // Object members are judged in byte order of their keys, not as written: with prompt 1 and
    // label 2 the error names 2, because label sorts first. An optional text may be null or
    // missing, the path neither. In an array the order is path, label, prompt, model, and optional
    // ones at the end may be left off. Elements are judged before the count, so [1, "b", "c", "d",
    // "e"] fails on the 1 and not on its length of five.
    Case const cases[] = {
        { "path only", R"({"path": "media/shot.png"})", "(path=\"media/shot.png\" label=- prompt=- model=-)" },
        { "nulls are absent", R"({"path": "media/shot.png", "label": null, "model": null})", "(path=\"media/shot.png\" label=- prompt=- model=-)" },
        { "all members", R"({"model": "M", "prompt": "P", "label": "L", "path": "p"})", "(path=\"p\" label=\"L\" prompt=\"P\" model=\"M\")" },
        { "texts kept untrimmed", R"({"path": "", "label": "  "})", "(path=\"\" label=\"  \" prompt=- model=-)" },
        { "no path", R"({"label": "Wide, dusk"})", "missing field `path`" },
        { "null path", R"({"path": null})", "invalid type: null, expected a string" },
        { "number path", R"({"path": 5})", "invalid type: integer `5`, expected a string" },
        { "key case counts", R"({"path": "media/shot.png", "Path": "x"})", "(path=\"media/shot.png\" label=- prompt=- model=-)" },
        { "label sorts first", R"({"prompt": 1, "label": 2})", "invalid type: integer `2`, expected a string" },
        { "model before path", R"({"path": 1, "model": false})", "invalid type: boolean `false`, expected a string" },
        { "unknown keys unread", R"({"path": "p", "id": {}, "select": 3})", "(path=\"p\" label=- prompt=- model=-)" },
        { "repeated path", R"({"path": "a", "path": "b"})", "(path=\"b\" label=- prompt=- model=-)" },
        { "bare string", R"("media/shot.png")", "invalid type: string \"media/shot.png\", expected struct NewOption" },
        { "null", "null", "invalid type: null, expected struct NewOption" },
        { "array path and label", R"(["media/shot.png", "Wide, dusk"])", "(path=\"media/shot.png\" label=\"Wide, dusk\" prompt=- model=-)" },
        { "array later member after null", R"(["p", null, null, "M"])", "(path=\"p\" label=- prompt=- model=\"M\")" },
        { "empty array", "[]", "invalid length 0, expected struct NewOption with 4 elements" },
        { "array null path", "[null]", "invalid type: null, expected a string" },
        { "array of five", R"(["a", "b", "c", "d", "e"])", "invalid length 5, expected 4 elements in sequence" },
        { "array bad element before length", R"([1, "b", "c", "d", "e"])", "invalid type: integer `1`, expected a string" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(option_outcome(c.input), c.expected) << c.name;
}

TEST(NewPartsDecode, Cases)
{
    // A missing continues means false, but null is refused in both forms, unlike the optional
    // texts of an option. With name 1 and continues "x" the error names "x", since continues sorts
    // before name. One bad part fails the whole list, as the second one without a name shows,
    // while an empty list and an empty name are accepted.
    Case const cases[] = {
        { "one part", R"([{"name": "Visuals"}])", "[(\"Visuals\" false)]" },
        { "continues", R"([{"name": "Music", "continues": true}])", "[(\"Music\" true)]" },
        { "null continues", R"([{"name": "Music", "continues": null}])", "invalid type: null, expected a boolean" },
        { "empty list", "[]", "[]" },
        { "null list", "null", "invalid type: null, expected a sequence" },
        { "object list", "{}", "invalid type: map, expected a sequence" },
        { "string element", R"(["Visuals"])", "invalid type: string \"Visuals\", expected struct NewPart" },
        { "array element", R"([["Visuals"]])", "[(\"Visuals\" false)]" },
        { "array element with flag", R"([["Visuals", true]])", "[(\"Visuals\" true)]" },
        { "array element null flag", R"([["Visuals", null]])", "invalid type: null, expected a boolean" },
        { "empty array element", "[[]]", "invalid length 0, expected struct NewPart with 2 elements" },
        { "long array element", R"([["Visuals", true, 1]])", "invalid length 3, expected 2 elements in sequence" },
        { "second part lacks name", R"([{"name": "Visuals"}, {"continues": true}])", "missing field `name`" },
        { "empty name kept", R"([{"name": ""}])", "[(\"\" false)]" },
        { "continues sorts before name", R"([{"name": 1, "continues": "x"}])", "invalid type: string \"x\", expected a boolean" },
        { "Name is not name", R"([{"Name": "x"}])", "missing field `name`" },
        { "order kept", R"([{"name": "b"}, ["a", true], {"name": "c"}])", "[(\"b\" false),(\"a\" true),(\"c\" false)]" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parts_outcome(c.input), c.expected) << c.name;
}

}

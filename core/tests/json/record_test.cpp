/*
 * Checks how JSON objects and arrays are decoded into C++ structs that describe themselves through
 * a static fields() list. The sample records each show one side of that description: required,
 * optional and defaulted fields, stricter array forms, kept unknown members, a flattened inner
 * record and variants chosen by a tag. Tests decode small texts and compare either the record's
 * contents or the exact error, since the wording and the position are part of what is pinned. Some
 * records are read in three ways, from a value, by taking from a value and straight from text, and
 * the ways must agree.
 */
#include "json/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace tarnwick::json;
namespace json = tarnwick::json;

// EXPECT_TRUE does not stop the test, so a refused text reaches the decoder as a default Value and
// can cause a second failure further on.
Value parse_ok(std::string_view text)
{
    auto result = parse(text);
    EXPECT_TRUE(result.ok()) << text;
    return result.ok() ? std::move(result).value() : Value();
}

struct Named {
    std::uint64_t id { 0 };
    std::string name;

    // NAME is the record's name in error messages, as in "expected struct Item" for a record of
    // that name.
    static constexpr std::string_view NAME = "Named";
    // Ties each JSON key to a member pointer and says what its absence means. Decoding is driven
    // by this list, so a member not named here is not filled from the input.
    static constexpr auto fields()
    {
        return json::fields(field("id", Presence::Required, &Named::id), field("name", Presence::Required, &Named::name));
    }
};

struct NameOnly {
    std::string name;

    static constexpr std::string_view NAME = "NameOnly";
    static constexpr auto fields() { return json::fields(field("name", Presence::Required, &NameOnly::name)); }
};

struct Titled {
    std::string title;

    static constexpr std::string_view NAME = "Titled";
    static constexpr auto fields() { return json::fields(field("title", Presence::Required, &Titled::title)); }
};

struct Item {
    std::string id;
    std::optional<std::string> label;
    bool kept { false };
    std::vector<std::uint8_t> peaks;
    std::optional<std::uint64_t> index;

    static constexpr std::string_view NAME = "Item";
    static constexpr auto fields()
    {
        // The order here is the order of the array form: ["a", null, true] sets id, label and
        // kept, and leaves peaks and index as they are by default. Moving an entry changes which
        // element it reads. index names its own reader, read_usize, and its errors therefore say
        // usize.
        return json::fields(field("id", Presence::Required, &Item::id), field("label", Presence::Optional, &Item::label),
            field("kept", Presence::Defaulted, &Item::kept), field("peaks", Presence::Defaulted, &Item::peaks),
            field("index", Presence::Optional, &Item::index, read_usize));
    }
};

// Puts the whole record into one line so that a table can hold the expected result as text. An
// absent optional shows as "-", which a label of "-" would also do, so inputs should avoid it.
std::string shown(Item const& item)
{
    std::string text = "id=" + item.id + " label=" + (item.label ? *item.label : "-") + " kept=" + (item.kept ? "1" : "0")
        + " peaks=";
    // to_string turns each peak into digits; appending the std::uint8_t itself would add a raw
    // character.
    for (auto peak : item.peaks)
        text += std::to_string(peak) + ",";
    text += " index=" + (item.index ? std::to_string(*item.index) : "-");
    return text;
}

// Folds success and failure into one string, so records and errors can share a table. text()
// includes the position, unlike the bare message that other tests compare.
template<typename T>
std::string outcome(Result<T> const& result)
{
    if (result.ok())
        return shown(result.value());
    return result.error().text();
}

// The array form of a record that leaves only defaulted fields off.
struct Strict {
    std::string id;
    std::optional<std::string> label;
    bool kept { false };

    static constexpr std::string_view NAME = "Strict";
    // An array may then end early at a defaulted field but not at an optional one, which has to be
    // present, if only as null.
    static constexpr json::LeftOff LEFT_OFF = json::LeftOff::DefaultedOnly;
    // Replaces the usual "5 elements in sequence" kind of wording in the error for an array that
    // is too long.
    static constexpr std::string_view LONG_ARRAY = "fewer elements in array";
    static constexpr auto fields()
    {
        return json::fields(field("id", Presence::Required, &Strict::id), field("label", Presence::Optional, &Strict::label),
            field("kept", Presence::Defaulted, &Strict::kept));
    }
};

struct Kept {
    std::string id;
    std::vector<Item> items;
    Extra extra;

    static constexpr std::string_view NAME = "Kept";
    static constexpr auto fields()
    {
        // extra_members gathers the keys that no field claims. It also takes the array form away
        // from the record, since array elements have no keys to keep.
        return json::fields(field("id", Presence::Required, &Kept::id), field("items", Presence::Defaulted, &Kept::items),
            extra_members(&Kept::extra));
    }
};

struct KeptLast {
    std::string id;
    Extra extra;

    static constexpr std::string_view NAME = "KeptLast";
    static constexpr auto fields()
    {
        // LastCounts changes only how repeated unknown keys are treated: the last one is kept
        // instead of the record being refused. A repeated "id" remains an error.
        return json::fields(field("id", Presence::Required, &KeptLast::id),
            extra_members(&KeptLast::extra, RepeatedExtra::LastCounts));
    }
};

struct Outer {
    std::string path;
    Titled inner;

    static constexpr std::string_view NAME = "Outer";
    static constexpr auto fields()
    {
        // The inner record's keys stand beside "path" in the same object, not under a key of their
        // own.
        return json::fields(field("path", Presence::Required, &Outer::path), flattened(&Outer::inner));
    }
};

TEST(JsonRecord, RepeatsMissingFieldsAndPositions)
{
    Value record = parse_ok("{\"id\": 1,\n \"other\": 2, \"other\": 3,\n \"name\": \"a\", \"id\": 4}");

    auto repeated = decode<Named>(record);
    ASSERT_FALSE(repeated.ok());
    // Column 18 is the closing quote of the second "id", so a repeat is reported at its key and
    // not at its value. The repeated "other" comes earlier in the text but is not reported.
    EXPECT_EQ(repeated.error().text(), "duplicate field `id` at line 3 column 18");

    // Repeats of keys the record does not know are no fault.
    auto name = decode<NameOnly>(record);
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(name.value().name, "a");

    // The generic order keeps the last of a repeated key.
    auto generic = decode<Named>(record, MemberOrder::Generic);
    ASSERT_TRUE(generic.ok());
    EXPECT_EQ(generic.value().id, 4u);

    // A missing field is placed at the record's closing brace.
    auto missing = decode<Titled>(record);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "missing field `title` at line 3 column 22");
}

TEST(JsonRecord, FieldsByPresenceAndType)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    // Positions point at the last character of the offending value: in the list with 300, the
    // number fills columns 26 to 28. A null counts as absent for an optional field but as a wrong
    // kind for a defaulted one. Where two fields are wrong, the one that comes first in the input
    // is reported, not the one declared first.
    Case const cases[] = {
        { "required only", R"({"id": "a"})", "id=a label=- kept=0 peaks= index=-" },
        { "every field", R"({"id": "a", "label": "L", "kept": true, "peaks": [1, 2], "index": 3})",
            "id=a label=L kept=1 peaks=1,2, index=3" },
        { "optional null is absent", R"({"id": "a", "label": null, "index": null})", "id=a label=- kept=0 peaks= index=-" },
        { "defaulted null is a wrong kind", R"({"id": "a", "kept": null})",
            "invalid type: null, expected a boolean at line 1 column 24" },
        { "unknown keys skipped unread", R"({"zzz": {"id": 5}, "id": "a"})", "id=a label=- kept=0 peaks= index=-" },
        { "missing required", R"({"label": "L"})", "missing field `id` at line 1 column 14" },
        { "wrong kind inside a list", R"({"id": "a", "peaks": [1, 300]})",
            "invalid value: integer `300`, expected u8 at line 1 column 28" },
        { "list of another kind", R"({"id": "a", "peaks": {}})", "invalid type: map, expected a sequence at line 1 column 23" },
        { "named reader", R"({"id": "a", "index": -1})", "invalid value: integer `-1`, expected usize at line 1 column 23" },
        { "errors in member order", R"({"kept": 1, "id": 2})", "invalid type: integer `1`, expected a boolean at line 1 column 10" },
        { "not a record", R"("a")", "invalid type: string \"a\", expected struct Item at line 1 column 3" },
        { "array form", R"(["a", null, true])", "id=a label=- kept=1 peaks= index=-" },
        { "array form too short", "[]", "invalid length 0, expected struct Item with 5 elements at line 1 column 2" },
        { "array form too long", R"(["a", null, false, [], 1, 2])",
            "invalid length 6, expected 5 elements in sequence at line 1 column 28" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(outcome(decode<Item>(parse_ok(c.input))), c.expected) << c.name;
}

TEST(JsonRecord, ARecordMayNeedItsOptionalFieldsInTheArrayForm)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    // With one element, label is still outstanding and the array is refused; with two, only the
    // defaulted kept is missing and it stays false. The object form is not bound by this and may
    // omit label.
    Case const cases[] = {
        { "every element", R"(["a", null, true])", "a - 1" },
        { "the defaulted one left off", R"(["a", "L"])", "a L 0" },
        { "the optional one left off", R"(["a"])", "invalid length 1, expected struct Strict with 3 elements at line 1 column 5" },
        { "too long", R"(["a", null, true, 1])", "invalid length 4, expected fewer elements in array at line 1 column 20" },
        { "the object form still leaves it out", R"({"id": "a"})", "a - 0" },
    };
    for (auto const& c : cases) {
        auto read = decode<Strict>(parse_ok(c.input));
        auto got = read.ok() ? read.value().id + " " + read.value().label.value_or("-") + " " + (read.value().kept ? "1" : "0")
                             : read.error().text();
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(JsonRecord, ExtraMembersAreKeptInTheGenericForm)
{
    Value document = parse_ok(R"({"b": {"z": 1, "a": [2]}, "id": "k", "a": 5, "items": [{"id": "i"}]})");
    Value generic = document.canonical();

    // "b" and "a" are claimed by no field and land in extra. The object under "b" was read with
    // "z" first, and is kept with its keys sorted.
    auto read = decode<Kept>(document);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read.value().id, "k");
    ASSERT_EQ(read.value().items.size(), 1u);
    EXPECT_EQ(read.value().items[0].id, "i");
    ASSERT_EQ(read.value().extra.size(), 2u);
    EXPECT_EQ(read.value().extra.at("a"), Value(5));
    EXPECT_EQ(write(read.value().extra.at("b")), R"({"a":[2],"z":1})");

    // Taken from the value and read from text, the same records.
    Value taken_document = document;
    // Works on a copy, so that document itself is not the value being taken from.
    auto taken = decode_taking<Kept>(taken_document);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken.value().extra, read.value().extra);
    EXPECT_EQ(taken.value().items[0].id, "i");

    Cursor cursor(R"({"b": {"z": 1, "a": [2]}, "id": "k", "a": 5, "items": [{"id": "i"}]})");
    auto text = decode_text<Kept>(cursor);
    ASSERT_TRUE(text.ok());
    // Decoding must consume the text through the record's closing brace, leaving nothing for a
    // further read.
    EXPECT_TRUE(cursor.at_end());
    EXPECT_EQ(text.value().extra, read.value().extra);
    EXPECT_EQ(text.value().items[0].id, "i");

    // Records that keep unknown members have no array form.
    auto array = decode<Kept>(parse_ok(R"(["k"])"));
    ASSERT_FALSE(array.ok());
    EXPECT_EQ(array.error().message, "invalid type: sequence, expected struct Kept");
}

TEST(JsonRecord, TakingAndTextReadsRefuseWhatOnlyTheGenericReaderJudges)
{
    // A repeated unknown key, a repeated own key, a wrong kind.
    std::string_view const inputs[] = {
        R"({"id": "k", "x": 1, "x": 2})",
        R"({"id": "k", "id": "l"})",
        R"({"id": 5})",
        R"([])",
    };
    for (auto input : inputs) {
        Value value = parse_ok(input);
        EXPECT_FALSE(decode_taking<Kept>(value).ok()) << input;
        Cursor cursor(input);
        EXPECT_FALSE(decode_text<Kept>(cursor).ok()) << input;
    }
}

TEST(JsonRecord, ARecordMayLetTheLastOfARepeatedUnknownKeyCount)
{
    std::string_view const input = R"({"x": 1, "id": "k", "x": [2]})";
    // "x" is 1 first and [2] later, with "id" between them, so the later value has to replace one
    // already stored.
    auto read = decode<KeptLast>(parse_ok(input));
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(write(read.value().extra.at("x")), "[2]");
    Value taken_document = parse_ok(input);
    auto taken = decode_taking<KeptLast>(taken_document);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken.value().extra, read.value().extra);
    Cursor cursor(input);
    auto text = decode_text<KeptLast>(cursor);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value().extra, read.value().extra);

    // Its own keys are still refused twice.
    auto own = decode<KeptLast>(parse_ok(R"({"id": "k", "id": "l"})"));
    ASSERT_FALSE(own.ok());
    EXPECT_EQ(own.error().message, "duplicate field `id`");
}

TEST(JsonRecord, FlattenedRecordReadsAfterTheOuterFields)
{
    auto both = decode<Outer>(parse_ok(R"({"title": "T", "path": "p"})"));
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(both.value().path, "p");
    EXPECT_EQ(both.value().inner.title, "T");

    // The outer record's missing field comes before the inner one's fault.
    auto outer_first = decode<Outer>(parse_ok(R"({"title": 5})"));
    // "title" has the wrong kind, yet the missing "path" is reported: the outer fields are
    // completed before the inner record is read.
    EXPECT_EQ(outer_first.error().message, "missing field `path`");
    auto inner = decode<Outer>(parse_ok(R"({"path": "p"})"));
    EXPECT_EQ(inner.error().message, "missing field `title`");
    auto array = decode<Outer>(parse_ok(R"(["p", "T"])"));
    EXPECT_EQ(array.error().message, "invalid type: sequence, expected struct Outer");
}

struct Add {
    std::string text;
    std::optional<std::string> title;

    static constexpr std::string_view TAG = "add";
    static constexpr std::string_view NAME = "Add";
    static constexpr auto fields()
    {
        // title is listed before text, the reverse of the member declarations. The array form
        // follows this list, so ["add", null, "t"] gives text the value "t".
        return json::fields(field("title", Presence::Optional, &Add::title), field("text", Presence::Required, &Add::text));
    }
};

struct Remove {
    std::string id;

    static constexpr std::string_view TAG = "remove";
    static constexpr std::string_view NAME = "Remove";
    static constexpr auto fields() { return json::fields(field("id", Presence::Required, &Remove::id)); }
};

struct Clear {
    static constexpr std::string_view TAG = "clear";
    static constexpr std::string_view NAME = "Clear";
    // With no fields, the object form accepts and ignores other keys, while the array form refuses
    // any element after the tag.
    static constexpr auto fields() { return json::fields(); }
};

using Edit = std::variant<Add, Remove, Clear>;

// Decodes an Edit and renders it, or the error message without its position, as one string. The
// defaults are the more lenient tag form and the count of elements given, so only the tests of the
// other settings need to name them.
std::string tagged(std::string_view input, TagForms forms = TagForms::NameOrIndex, ShortCount count = ShortCount::ElementsGiven)
{
    Tagging const tagging { "Edit", "op", forms, count };
    auto read = decode_tagged<Edit>(parse_ok(input), tagging, MemberOrder::Generic);
    if (!read.ok())
        return read.error().message;
    // std::visit needs an overload for each alternative, so adding one to Edit without extending
    // Show fails to compile.
    struct Show {
        std::string operator()(Add const& a) const { return "Add " + a.text + " " + a.title.value_or("-"); }
        std::string operator()(Remove const& r) const { return "Remove " + r.id; }
        std::string operator()(Clear const&) const { return "Clear"; }
    };
    return std::visit(Show {}, read.value());
}

TEST(JsonRecord, TaggedFamilies)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    // An index counts the alternatives in the order Edit lists them: 0 is add, 1 remove, 2 clear,
    // and 3 is out of range. Names are matched against TAG with case counting, so "Add" is unknown
    // although it is a NAME. Lengths in the array errors leave the tag out: ["add", null] has
    // length 1.
    Case const cases[] = {
        { "object form", R"({"op": "add", "text": "t"})", "Add t -" },
        { "tag beside any order", R"({"text": "t", "title": "T", "op": "add"})", "Add t T" },
        { "index names the alternative", R"({"op": 1, "id": "x"})", "Remove x" },
        { "no fields", R"({"op": "clear", "id": 5})", "Clear" },
        { "array form", R"(["remove", "x"])", "Remove x" },
        { "array form with an optional left null", R"(["add", null, "t"])", "Add t -" },
        { "no tag", R"({"text": "t"})", "missing field `op`" },
        { "empty array", "[]", "missing field `op`" },
        { "unknown tag", R"({"op": "Add"})", "unknown variant `Add`, expected one of `add`, `remove`, `clear`" },
        { "index past the end", R"({"op": 3})", "invalid value: integer `3`, expected variant index 0 <= i < 3" },
        { "tag of another kind", R"({"op": true})", "invalid type: boolean `true`, expected variant identifier" },
        { "neither object nor array", "5", "invalid type: integer `5`, expected internally tagged enum Edit" },
        { "short array, elements given", R"(["add", null])", "invalid length 1, expected struct variant Edit::Add with 2 elements" },
        { "long array", R"(["clear", 1])", "invalid length 1, expected 0 elements in sequence" },
        { "missing field", R"({"op": "add", "title": "T"})", "missing field `text`" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(tagged(c.input), c.expected) << c.name;

    EXPECT_EQ(tagged(R"({"op": 0, "text": "t"})", TagForms::NameOnly), "invalid type: integer `0`, expected variant identifier");
    // The short count can name the place of the first missing field.
    EXPECT_EQ(tagged(R"(["add"])", TagForms::NameOrIndex, ShortCount::FieldPosition),
        "invalid length 1, expected struct variant Edit::Add with 2 elements");
    // The same ["add"] gives two counts. No element follows the tag, hence 0 here; above, title at
    // position 0 is optional and may be missing, so the first field truly lacking is text, at
    // position 1.
    EXPECT_EQ(tagged(R"(["add"])", TagForms::NameOrIndex, ShortCount::ElementsGiven),
        "invalid length 0, expected struct variant Edit::Add with 2 elements");
}

}

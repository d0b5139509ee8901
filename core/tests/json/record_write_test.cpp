/*
 * Writes records as JSON in three forms and compares the exact text: a document in the declared
 * order, a Value with sorted keys, and sorted text that must match that Value's output. The field
 * options on Take and Parcel decide where the forms differ. Small helpers run a PrettyWriter over
 * a string for each form, and the round trips decode a document again to show which changes saving
 * makes to a record.
 */
#include "json/record_write.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarnwick::json;
namespace json = tarnwick::json;

struct Take {
    std::uint32_t format { 2 };
    std::string id;
    double length { 0 };
    std::optional<std::string> label;
    bool kept { false };
    std::vector<std::uint8_t> peaks;
    Extra extra;

    // Compares length as a double, so a Take whose length is NaN does not even equal itself.
    friend bool operator==(Take const&, Take const&) = default;

    static constexpr std::string_view NAME = "Take";
    static constexpr auto fields()
    {
        // These options act on the document form. saved_as_new writes the format of a fresh
        // record, 2, even when the record holds 7. written_after moves length behind label
        // although it is declared before it. saved_finite turns NaN into 0.0, where the Value form
        // gives null. An empty peaks is still written, since only kept is marked
        // omitted_when_default.
        return json::fields(field("format", Presence::Required, &Take::format).saved_as_new(),
            field("id", Presence::Required, &Take::id),
            field("length", Presence::Required, &Take::length).described("Seconds.").written_after("label").saved_finite(),
            field("label", Presence::Optional, &Take::label), field("kept", Presence::Defaulted, &Take::kept).omitted_when_default(),
            field("peaks", Presence::Defaulted, &Take::peaks), extra_members(&Take::extra));
    }
};

struct Shelf {
    std::string name;
    std::vector<Take> takes;

    static constexpr std::string_view NAME = "Shelf";
    static constexpr auto fields()
    {
        return json::fields(field("takes", Presence::Defaulted, &Shelf::takes), field("name", Presence::Required, &Shelf::name));
    }
};

enum class Wrap {
    Paper,
    Cloth,
};

// Must agree with the names read_wrap accepts, or a written Parcel would not read back.
char const* written_name(Wrap wrap)
{
    return wrap == Wrap::Paper ? "paper" : "cloth";
}

Result<Wrap> read_wrap(Value const& value)
{
    if (value.is_string() && value.as_string() == "paper")
        return Wrap::Paper;
    if (value.is_string() && value.as_string() == "cloth")
        return Wrap::Cloth;
    // Reached by a string with another name as well as by values that are not strings.
    return invalid_type(value, "enum Wrap");
}

// A stored form that names every key but one.
struct Parcel {
    Wrap wrap { Wrap::Paper };
    std::optional<std::string> sender;
    std::optional<std::uint64_t> weight;
    std::optional<std::string> note;

    friend bool operator==(Parcel const&, Parcel const&) = default;

    static constexpr std::string_view NAME = "Parcel";
    static constexpr auto fields()
    {
        // An absent sender or weight is written as null, while an absent note leaves its key out.
        // Both read back as absent.
        return json::fields(field("wrap", Presence::Required, &Parcel::wrap, &read_wrap),
            field("sender", Presence::Optional, &Parcel::sender).null_when_absent(),
            field("weight", Presence::Optional, &Parcel::weight).null_when_absent(),
            field("note", Presence::Optional, &Parcel::note));
    }
};

Value parse_ok(std::string_view text)
{
    auto result = parse(text);
    EXPECT_TRUE(result.ok()) << text;
    return result.ok() ? std::move(result).value() : Value();
}

Take full_take()
{
    Take take;
    take.format = 7;
    take.id = "t1";
    take.length = 1.5;
    take.label = "Wide";
    take.kept = true;
    take.peaks = { 3, 200 };
    // "id" repeats an own key; "a" and "z" sort around the own keys.
    take.extra.emplace("z", parse_ok(R"({"b": 1, "a": 2})"));
    take.extra.emplace("a", Value("first"));
    take.extra.emplace("id", Value("unknown"));
    return take;
}

Take bare_take()
{
    Take take;
    take.id = "t2";
    take.length = std::numeric_limits<double>::quiet_NaN();
    return take;
}

std::string document(Take const& take)
{
    // The inner scope ends the writer's life before the string is returned, so nothing it does to
    // the text on destruction can be missed.
    std::string text;
    {
        PrettyWriter out(text, estimated_length(take));
        write_document(out, take);
    }
    return text;
}

std::string sorted(Take const& take, Member const* added)
{
    std::string text;
    {
        PrettyWriter out(text, estimated_length(take));
        write_sorted(out, take, added);
    }
    return text;
}

std::string pretty(Value const& value)
{
    std::string text;
    {
        // An estimate of 0 still yields the full text, so the estimate is a hint and not a limit.
        PrettyWriter out(text, 0);
        out.value(value);
    }
    return text;
}

template<typename Record>
std::string written(Record const& record, void (*write)(PrettyWriter&, Record const&))
{
    std::string text;
    {
        PrettyWriter out(text, estimated_length(record));
        write(out, record);
    }
    return text;
}

// Gives the call the plain function type that written takes as its second argument.
void parcel_document(PrettyWriter& out, Parcel const& parcel)
{
    write_document(out, parcel);
}

void parcel_sorted(PrettyWriter& out, Parcel const& parcel)
{
    write_sorted(out, parcel);
}

TEST(RecordWrite, EveryFormFollowsTheDeclaration)
{
    Member const added { "kept", Value("added"), {} };
    struct Case {
        char const* name;
        std::string written;
        char const* expected;
    };
    // full_take shows who wins when keys meet. In the document the own id "t1" stays and the
    // unknown "id" is dropped; in the sorted forms the unknown one replaces it. The added member
    // likewise replaces the own kept, true, with "added".
    Case const cases[] = {
        { "document: the written order, a new record's format, unknown keys after the own ones without the repeated one",
            document(full_take()),
            "{\n  \"format\": 2,\n  \"id\": \"t1\",\n  \"label\": \"Wide\",\n  \"length\": 1.5,\n  \"kept\": true,\n"
            "  \"peaks\": [\n    3,\n    200\n  ],\n  \"a\": \"first\",\n  \"z\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}" },
        { "document: absent and default fields left out, a list always written, a number saved finite as 0.0",
            document(bare_take()), "{\n  \"format\": 2,\n  \"id\": \"t2\",\n  \"length\": 0.0,\n  \"peaks\": []\n}" },
        { "value: keys in byte order, the record's own format, the unknown key winning over the own one",
            pretty(to_value(full_take())),
            "{\n  \"a\": \"first\",\n  \"format\": 7,\n  \"id\": \"unknown\",\n  \"kept\": true,\n  \"label\": \"Wide\",\n"
            "  \"length\": 1.5,\n  \"peaks\": [\n    3,\n    200\n  ],\n  \"z\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}" },
        { "value: a number not finite as null", pretty(to_value(bare_take())),
            "{\n  \"format\": 2,\n  \"id\": \"t2\",\n  \"length\": null,\n  \"peaks\": []\n}" },
        { "sorted text: the value's bytes, the added member winning over the own one", sorted(full_take(), &added),
            "{\n  \"a\": \"first\",\n  \"format\": 7,\n  \"id\": \"unknown\",\n  \"kept\": \"added\",\n  \"label\": \"Wide\",\n"
            "  \"length\": 1.5,\n  \"peaks\": [\n    3,\n    200\n  ],\n  \"z\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}" },
        { "sorted text without an added member", sorted(bare_take(), nullptr),
            "{\n  \"format\": 2,\n  \"id\": \"t2\",\n  \"length\": null,\n  \"peaks\": []\n}" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(RecordWrite, NestedRecordsAndTheirLengthEstimate)
{
    Shelf shelf;
    shelf.name = "Shelf";
    shelf.takes = { full_take(), bare_take() };
    std::string text;
    {
        PrettyWriter out(text, estimated_length(shelf));
        write_document(out, shelf);
    }
    EXPECT_EQ(text.substr(0, 30), "{\n  \"takes\": [\n    {\n      \"fo");
    EXPECT_NE(text.find("\n  ],\n  \"name\": \"Shelf\"\n}"), std::string::npos) << text;
    // The text is laid out once: the estimate leaves room for it.
    EXPECT_GE(estimated_length(shelf), text.size());

    auto read = json::decode<Shelf>(parse_ok(text));
    ASSERT_TRUE(read.ok()) << read.error().message;
    auto expected = full_take();
    // Saving changes three things, and the expected record is adjusted for each: format 7 becomes
    // 2, the unknown "id" is not written, and the object under "z" comes back with sorted keys.
    expected.format = 2;
    expected.extra.erase("id");
    expected.extra.at("z") = expected.extra.at("z").canonical();
    EXPECT_EQ(read.value().takes.front(), expected);
}

TEST(RecordWrite, OwnTextsKeysAndDescriptions)
{
    auto take = full_take();
    EXPECT_TRUE(own_texts_valid(take));
    // The byte FF cannot occur in UTF-8, and C3 below opens a two-byte sequence that never ends.
    // label is reset in between, so the second refusal can come from id alone.
    take.label = std::string("\xff");
    EXPECT_FALSE(own_texts_valid(take));
    take.label.reset();
    take.id = std::string("\xc3");
    EXPECT_FALSE(own_texts_valid(take));

    EXPECT_TRUE(is_own_key<Take>("length"));
    EXPECT_FALSE(is_own_key<Take>("z"));
    static_assert(description_of<Take>("length") == "Seconds.");
    // Empty for an own key without a description and for an unknown key alike; is_own_key tells
    // the two apart.
    static_assert(description_of<Take>("id").empty());
    static_assert(description_of<Take>("nothing").empty());
}

TEST(RecordWrite, AbsentOptionalsAsNullWhereTheFieldSaysSo)
{
    Parcel const bare;
    Parcel full;
    full.wrap = Wrap::Cloth;
    full.sender = "Ada";
    full.weight = 12;
    full.note = "fragile";
    struct Case {
        char const* name;
        std::string written;
        char const* expected;
    };
    Case const cases[] = {
        { "document: absent fields marked null_when_absent as null, the unmarked one left out",
            written(bare, &parcel_document), "{\n  \"wrap\": \"paper\",\n  \"sender\": null,\n  \"weight\": null\n}" },
        { "document: every field there, the enumeration by its name", written(full, &parcel_document),
            "{\n  \"wrap\": \"cloth\",\n  \"sender\": \"Ada\",\n  \"weight\": 12,\n  \"note\": \"fragile\"\n}" },
        { "value: the same nulls in byte order of the keys", pretty(to_value(bare)),
            "{\n  \"sender\": null,\n  \"weight\": null,\n  \"wrap\": \"paper\"\n}" },
        { "value: every field there", pretty(to_value(full)),
            "{\n  \"note\": \"fragile\",\n  \"sender\": \"Ada\",\n  \"weight\": 12,\n  \"wrap\": \"cloth\"\n}" },
        { "sorted text: the value's bytes", written(bare, &parcel_sorted),
            "{\n  \"sender\": null,\n  \"weight\": null,\n  \"wrap\": \"paper\"\n}" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.name;

    Parcel const* const parcels[] = { &bare, &full };
    for (auto const* parcel : parcels) {
        auto const text = written(*parcel, &parcel_document);
        EXPECT_GE(estimated_length(*parcel), text.size()) << text;
        auto read = json::decode<Parcel>(parse_ok(text));
        ASSERT_TRUE(read.ok()) << read.error().message;
        // Holds for both parcels because each absent optional reads back as absent, whether it was
        // written as null or left out.
        EXPECT_EQ(read.value(), *parcel) << text;
    }
}

}

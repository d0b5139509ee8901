#include "wire_types.h"

#include "json/decode.h"
#include "json/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace tarnwick::wire_types {
namespace {

using json::Presence;

struct Leaf {
    std::string name;
    static constexpr std::string_view NAME = "LeafNode";
    static constexpr auto fields() { return json::fields(json::field("name", Presence::Required, &Leaf::name)); }
};

// A declaration carrying a column of its own beside key, presence and
// member, as a writer's description would be.
template<typename Record, typename T>
struct DescribedField {
    std::string_view key;
    Presence presence;
    T Record::*member;
    json::ByType read;
    std::string_view description;
};

struct Holder {
    std::string id;
    std::optional<std::string> label;
    double seconds { 0 };
    std::uint32_t version { 0 };
    std::uint64_t place { 0 };
    std::int32_t delta { 0 };
    bool on { false };
    std::string words;
    std::vector<Leaf> leaves;
    std::optional<Leaf> spare;
    std::vector<std::uint8_t> peaks;
    std::optional<std::uint64_t> index;
    json::Extra extra;

    static constexpr std::string_view NAME = "Holder";
    static constexpr std::string_view TAG = "hold";
    static constexpr auto fields()
    {
        return std::make_tuple(json::field("id", Presence::Required, &Holder::id),
            DescribedField<Holder, std::optional<std::string>> { "label", Presence::Optional, &Holder::label, {}, "shown" },
            json::field("seconds", Presence::Required, &Holder::seconds),
            json::field("version", Presence::Required, &Holder::version),
            json::field("place", Presence::Required, &Holder::place, json::read_usize),
            json::field("delta", Presence::Required, &Holder::delta), json::field("on", Presence::Defaulted, &Holder::on),
            json::field("words", Presence::Defaulted, &Holder::words),
            json::field("leaves", Presence::Defaulted, &Holder::leaves),
            json::field("spare", Presence::Optional, &Holder::spare),
            json::field("peaks", Presence::Defaulted, &Holder::peaks),
            json::field("index", Presence::Optional, &Holder::index, json::read_usize), json::extra_members(&Holder::extra));
    }
};

struct Empty {
    static constexpr std::string_view NAME = "Empty";
    static constexpr std::string_view TAG = "empty";
    static constexpr auto fields() { return json::fields(); }
};

TEST(WireTypes, EachFieldPrintsItsDecoderByPresenceAndTypeAfterTheRecordsItHolds)
{
    Decoders decoders;
    decoders.add<Holder>();
    decoders.add<Leaf>();
    EXPECT_EQ(decoders.text(),
        "export const decode_leaf_node = record({\n"
        "  name: required(text),\n"
        "});\n"
        "export type LeafNode = Of<typeof decode_leaf_node>;\n"
        "\n"
        "export const decode_holder = record({\n"
        "  id: required(text),\n"
        "  label: optional(text),\n"
        "  seconds: required(number),\n"
        "  version: required(whole),\n"
        "  place: required(whole),\n"
        "  delta: required(integer),\n"
        "  on: or_default(bool, no),\n"
        "  words: or_default(text, blank),\n"
        "  leaves: or_default(list(decode_leaf_node), empty),\n"
        "  spare: optional(decode_leaf_node),\n"
        "  peaks: or_default(list(number), empty),\n"
        "  index: optional(whole),\n"
        "});\n"
        "export type Holder = Of<typeof decode_holder>;\n"
        "\n");
    EXPECT_EQ(decoders.imports(),
        (std::set<std::string> { "bool", "integer", "list", "number", "optional", "or_default", "record", "required", "text",
            "whole" }));
    EXPECT_TRUE(decoders.problems().empty());
}

struct Counted {
    double count { 0 };
    static constexpr std::string_view NAME = "Counted";
    static constexpr auto fields() { return json::fields(json::field("count", Presence::Defaulted, &Counted::count)); }
};

TEST(WireTypes, ADefaultThePageCannotWriteIsAProblemNamingTheField)
{
    Decoders decoders;
    decoders.add<Counted>();
    EXPECT_EQ(decoders.problems(), std::vector<std::string> { "Counted.count has a default the page cannot write" });
}

TEST(WireTypes, AFamilyIsOneAlternativeALineWrappedAfterAField)
{
    EXPECT_EQ((family_type<std::variant<Holder, Empty>>("Family", "op")),
        "export type Family =\n"
        "  | { op: 'hold'; id: string; label: Maybe<string>; seconds: number; version: number; place: number; delta: number;\n"
        "      on: boolean; words: string; leaves: { name: string }[]; spare: Maybe<{ name: string }>; peaks: number[];\n"
        "      index: Maybe<number> }\n"
        "  | { op: 'empty' };\n");
}

struct Inner {
    double seconds { 0 };
    static constexpr auto fields() { return json::fields(json::field("seconds", Presence::Required, &Inner::seconds)); }
};

struct Outer {
    std::string path;
    std::optional<std::string> label;
    Inner inner;
    static constexpr std::string_view NAME = "Outer";
    static constexpr std::string_view TAG = "outer";
    static constexpr auto fields()
    {
        return json::fields(json::field("path", Presence::Required, &Outer::path),
            json::field("label", Presence::Optional, &Outer::label), json::flattened(&Outer::inner));
    }
};

TEST(WireTypes, ARequestFamilyNamesEachKindByItsTagWithFlattenedFieldsAmongTheOwn)
{
    EXPECT_EQ((tagged_fields<std::variant<Outer, Empty>>("Kinds")),
        "export interface Kinds {\n"
        "  outer: { path: string; label: Maybe<string>; seconds: number };\n"
        "  empty: Record<never, never>;\n"
        "}\n");
}

}
}

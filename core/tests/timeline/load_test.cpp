/*
 * Checks how timeline text is loaded: its type and version decide whether it is read, upgraded,
 * converted or refused with a stated error. Version 2 is a flat list of timed entries on tracks,
 * which the loader cuts into scenes. The helpers wrap such a list in a document and reduce the
 * result to a summary or an error message, so that tables compare plain strings. Golden tests
 * compare the form in which a loaded timeline is saved.
 */
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"

#include "support.h"

#include <sstream>

namespace tarnwick {
namespace {

// One line per scene: id, duration, texts, then each part as
// id:name with its flags, selection, trim and option count.
std::string summary(Timeline const& timeline)
{
    // Numbers keep the stream's default of six significant digits: 2.0 shows as 2, the largest
    // double as 1.79769e+308.
    std::ostringstream out;
    for (auto const& scene : timeline.scenes) {
        out << scene.id << " " << scene.duration;
        if (scene.title)
            out << " title=" << *scene.title;
        if (scene.script)
            out << " script=" << *scene.script;
        if (scene.notes)
            out << " notes=" << *scene.notes;
        out << " [";
        for (auto const& part : scene.parts) {
            out << " " << part.id << ":" << part.name;
            if (part.continues)
                out << "+continues";
            if (part.selected_option_id)
                out << " sel=" << *part.selected_option_id;
            if (part.trim_start)
                out << " trim=" << *part.trim_start;
            out << " opts=" << part.options.size();
        }
        out << " ]\n";
    }
    return out.str();
}

// `entries` is pasted in as raw JSON, so a case can also pass null or an ill-formed entry.
Expected<Timeline, TimelineLoadError> convert(std::string const& entries)
{
    return parse_timeline(R"({"type": "timeline", "version": 2, "id": "t", "entries": )" + entries + "}");
}

// A failed load gives its message in place of the summary, so a row can expect either outcome.
std::string converted(std::string const& entries)
{
    auto timeline = convert(entries);
    if (!timeline.ok())
        return timeline.error().message();
    return summary(timeline.value());
}

// A version counts only as a whole number that fits an unsigned 64-bit value: 4.0 and 4e0 are
// refused although they equal 4. 18446744073709551616 is one too large and is treated like a
// missing version, while the value just below it is too new. The type is judged first, so the
// empty object is no timeline rather than an old one.
TEST(TimelineLoad, RoutesByVersion)
{
    using E = TimelineLoadError;
    struct Case {
        char const* name;
        std::string text;
        std::optional<TimelineLoadError> expected; // none: loads
    };
    auto with_version = [](std::string const& version) {
        return R"({"type": "timeline", "id": "t", "version": )" + version + "}";
    };
    Case const cases[] = {
        { "version 4", with_version("4"), std::nullopt },
        { "version 3", with_version("3"), std::nullopt },
        { "version 2", with_version("2"), std::nullopt },
        { "float 4.0", with_version("4.0"), E { E::MadeInOldApp {} } },
        { "exponent 4e0", with_version("4e0"), E { E::MadeInOldApp {} } },
        { "negative", with_version("-1"), E { E::MadeInOldApp {} } },
        { "text", with_version("\"4\""), E { E::MadeInOldApp {} } },
        { "zero", with_version("0"), E { E::MadeInOldApp {} } },
        { "one", with_version("1"), E { E::MadeInOldApp {} } },
        { "past 64 bits", with_version("18446744073709551616"), E { E::MadeInOldApp {} } },
        { "missing", R"({"type": "timeline", "id": "t"})", E { E::MadeInOldApp {} } },
        { "five", with_version("5"), E { E::TooNew { 5 } } },
        { "largest", with_version("18446744073709551615"), E { E::TooNew { 18446744073709551615ull } } },
        { "capital type", R"({"type": "Timeline", "version": 4, "id": "t"})", E { E::NotTimeline {} } },
        { "array", R"([{"type": "timeline"}])", E { E::NotTimeline {} } },
        { "empty object", "{}", E { E::NotTimeline {} } },
        { "type not text", R"({"type": 4, "version": 4, "id": "t"})", E { E::NotTimeline {} } },
    };
    for (auto const& c : cases) {
        auto loaded = parse_timeline(c.text);
        if (!c.expected) {
            EXPECT_TRUE(loaded.ok()) << c.name << ": " << (loaded.ok() ? "" : loaded.error().message());
            continue;
        }
        // Ends the whole table on a wrong success, as the comparison after it needs an error to
        // read.
        ASSERT_FALSE(loaded.ok()) << c.name;
        EXPECT_EQ(loaded.error(), *c.expected) << c.name << ": " << loaded.error().message();
    }
}

TEST(TimelineLoad, TextThatIsNotJsonNamesThePlace)
{
    auto loaded = parse_timeline("{\"type\": \"timeline\"}\n x");
    ASSERT_FALSE(loaded.ok());
    auto const* unreadable = loaded.error().get_if<TimelineLoadError::Unreadable>();
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->detail, "trailing characters at line 2 column 2");
}

TEST(TimelineLoad, VersionThreeDocumentUpgradesToGolden)
{
    auto loaded = parse_timeline(test::read_data("v3_document.json"));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message();
    auto text = write_timeline_json(loaded.value());
    test::expect_golden("v3_document.golden.json", text);
    EXPECT_TRUE(test::python_round_trips("v3_document.golden.json"));
}

// A name is kept if there is one; otherwise the trimmed label is used, then the kind with its
// first letter in upper case, then "Part". An empty kind still counts and gives an empty name. One
// letter may become two, as in SSound, and the bytes c7 84 are U+01C4, the upper-case form, not
// the title-case U+01C5.
TEST(TimelineLoad, VersionThreePartNames)
{
    auto loaded = parse_timeline(test::read_data("v3_document.json"));
    ASSERT_TRUE(loaded.ok());
    struct Case {
        char const* name;
        // Position in the document's first scene, so the order of parts in v3_document.json
        // matters.
        std::size_t part;
        std::string expected;
    };
    Case const cases[] = {
        { "blank label falls back to the kind", 0, "Voice" },
        { "label trimmed of Unicode space", 1, "Narrator" },
        { "empty kind gives the empty name", 2, "" },
        { "neither kind nor label", 3, "Part" },
        { "a name stays", 4, "Kept name" },
        { "full upper-case mapping", 5, "SSound" },
        { "upper case, not title case; a label that is no text is passed over", 6, "\xc7\x84ingle" },
    };
    auto const& parts = loaded.value().scenes[0].parts;
    for (auto const& c : cases) {
        EXPECT_EQ(parts[c.part].name, c.expected) << c.name;
        // The upgrade must use up the old keys, not leave them among the extra ones.
        EXPECT_FALSE(parts[c.part].extra.count("kind")) << c.name;
        EXPECT_FALSE(parts[c.part].extra.count("label")) << c.name;
    }
}

// A kind of the wrong type is passed over, since a name can be found without it, but `parts` of
// the wrong type fails the load.
TEST(TimelineLoad, VersionThreeWithBadContentIsUnreadable)
{
    auto loaded = parse_timeline(R"({"type": "timeline", "version": 3, "id": "t", "scenes": [{"id": "s", "duration": 1, "parts": [{"id": "p", "kind": 4}]}]})");
    ASSERT_TRUE(loaded.ok()) << "a kind that is no text gives the name Part";
    EXPECT_EQ(loaded.value().scenes[0].parts[0].name, "Part");
    auto broken = parse_timeline(R"({"type": "timeline", "version": 3, "id": "t", "scenes": [{"id": "s", "duration": 1, "parts": "none"}]})");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().message(), "the timeline file cannot be read: invalid type: string \"none\", expected a sequence");
}

TEST(TimelineLoad, VersionTwoDocumentConvertsToGolden)
{
    auto loaded = parse_timeline(test::read_data("v2_document.json"));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message();
    // Part numbers run on from scene to scene, so scene-2 begins with part-3. Option ids do not
    // follow that order: part-2 selects option-4.
    EXPECT_EQ(summary(loaded.value()),
        "scene-1 2 [ part-1:Voice opts=0 part-2:Music sel=option-4 opts=1 ]\n"
        "scene-2 4 title=Sunrise script=Good morning. notes=Wide shot [ part-3:Visuals sel=option-1 opts=1 part-4:Voice sel=option-3 opts=1 part-5:Music+continues opts=0 ]\n"
        "scene-3 14 [ part-6:Visuals sel=option-2 trim=0.5 opts=1 part-7:Music+continues opts=0 ]\n");
    auto text = write_timeline_json(loaded.value());
    test::expect_golden("v2_document.golden.json", text);
    EXPECT_TRUE(test::python_round_trips("v2_document.golden.json"));
}

// The old "extra" object may hold the document's own key names; written
// back after the own keys they would decide the next load ("version": 1
// would make the saved file refuse to open).
TEST(TimelineLoad, VersionTwoExtraKeysThatCollideAreDropped)
{
    auto loaded = parse_timeline(test::read_data("v2_document.json"));
    ASSERT_TRUE(loaded.ok());
    auto const& extra = loaded.value().extra;
    EXPECT_EQ(extra.size(), 1u);
    EXPECT_TRUE(extra.count("project"));
    // A save and a second load must give an equal timeline, so the written form may lose nothing.
    auto again = parse_timeline(write_timeline_json(loaded.value()));
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(again.value(), loaded.value());
}

// A visual opens a scene that lasts until the next visual, and the last scene runs to the latest
// end of an entry. Visuals at 2 and 6 with music from 0 to 9 give 2, 4 and 3 s, as the time before
// the first visual becomes a scene too. A voice goes to the scene in which it starts; music
// carries on through the scenes it covers.
TEST(TimelineLoad, VersionTwoConversions)
{
    struct Case {
        char const* name;
        // An entry is an object or a list of values in fixed order. Id, track, start and length
        // come first and are required; options and selection are seventh and eighth. Nine values
        // are the most a list may hold.
        std::string entries;
        std::string expected;
    };
    // Lengths are rounded to milliseconds, and a gap below 0.25 s is raised to it. With two
    // visuals at 0 the first gets 0.25 s and the second keeps its 3 s, because the raise does not
    // move later starts. A visual at -2 with length 3 ends at 1 and, moved to 0, leaves 1 s. A
    // voice at 0.9999995 counts as starting at 1. The end 1.7e308 + 1.7e308 would be infinite and
    // is held at a finite value.
    Case const cases[] = {
        { "no entries", "[]", "" },
        { "only an unknown track", R"([{"id": "a", "trackId": "extra", "startTime": 0, "duration": 5}])", "scene-1 5 [ ]\n" },
        { "starts at 2 and 6, longest ends at 9",
            R"([["a", "visuals", 2, 1], ["b", "visuals", 6, 1], ["c", "music", 0, 9]])",
            "scene-1 2 [ part-1:Music opts=0 ]\nscene-2 4 [ part-2:Visuals opts=0 part-3:Music+continues opts=0 ]\nscene-3 3 [ part-4:Visuals opts=0 part-5:Music+continues opts=0 ]\n" },
        { "same start: document order decides, the first gets 0.25",
            R"([{"id": "a", "trackId": "visuals", "startTime": 0, "duration": 3, "label": "A"}, {"id": "b", "trackId": "visuals", "startTime": 0, "duration": 3, "label": "B"}])",
            "scene-1 0.25 title=A [ part-1:Visuals opts=0 ]\nscene-2 3 title=B [ part-2:Visuals opts=0 ]\n" },
        { "gap of 0.1 raised to 0.25", R"([["a", "visuals", 0, 0.1], ["b", "visuals", 0.1, 1]])",
            "scene-1 0.25 [ part-1:Visuals opts=0 ]\nscene-2 1 [ part-2:Visuals opts=0 ]\n" },
        { "halves away from zero", R"([["a", "visuals", 0, 1], ["b", "visuals", 1.0625, 2.0004]])",
            "scene-1 1.063 [ part-1:Visuals opts=0 ]\nscene-2 2 [ part-2:Visuals opts=0 ]\n" },
        { "voice just before a visual belongs to it", R"([["a", "visuals", 0, 1], ["b", "visuals", 1, 1], ["w", "voice", 0.9999995, 1]])",
            "scene-1 1 [ part-1:Visuals opts=0 ]\nscene-2 1 [ part-2:Visuals opts=0 part-3:Voice opts=0 ]\n" },
        { "voice at a visual's start belongs to that scene", R"([["a", "visuals", 0, 1], ["b", "visuals", 1, 1], ["w", "voice", 1, 1]])",
            "scene-1 1 [ part-1:Visuals opts=0 ]\nscene-2 1 [ part-2:Visuals opts=0 part-3:Voice opts=0 ]\n" },
        { "voice before the start is dropped", R"([["a", "visuals", 0, 1], ["w", "voice", -1, 1]])", "scene-1 1 [ part-1:Visuals opts=0 ]\n" },
        { "negative visual start is raised to 0", R"([["a", "visuals", -2, 3]])", "scene-1 1 [ part-1:Visuals opts=0 ]\n" },
        { "ids across scenes", R"([["a", "visuals", 0, 1], ["w", "voice", 0, 1], ["b", "visuals", 1, 1], ["m", "music", 1, 1]])",
            "scene-1 1 [ part-1:Visuals opts=0 part-2:Voice opts=0 ]\nscene-2 1 [ part-3:Visuals opts=0 part-4:Music opts=0 ]\n" },
        { "four values", R"([["a", "visuals", 0, 5]])", "scene-1 5 [ part-1:Visuals opts=0 ]\n" },
        { "stale selection moves to the first option", R"([["a", "visuals", 0, 5, null, null, [{"id": "o1", "path": "a.png"}], "gone"]])",
            "scene-1 5 [ part-1:Visuals sel=o1 opts=1 ]\n" },
        { "-0 sorts before +0", R"([{"id": "a", "trackId": "visuals", "startTime": 0, "duration": 1, "label": "plus"}, {"id": "b", "trackId": "visuals", "startTime": -0.0, "duration": 1, "label": "minus"}])",
            "scene-1 0.25 title=minus [ part-1:Visuals opts=0 ]\nscene-2 1 title=plus [ part-2:Visuals opts=0 ]\n" },
        { "overflowing end stays finite", R"([["a", "visuals", 0, 1], ["b", "visuals", 1, 1.7e308], ["c", "sfx", 1.7e308, 1.7e308]])",
            "scene-1 1 [ part-1:Visuals opts=0 ]\nscene-2 1.79769e+308 [ part-2:Visuals opts=0 ]\n" },
        { "three values", R"([["a", "visuals", 0]])", "the timeline file cannot be read: invalid length 3, expected struct LaneSection with 9 elements" },
        { "ten values", R"([["a", "visuals", 0, 1, null, null, [], null, null, 1]])", "the timeline file cannot be read: invalid length 10, expected fewer elements in array" },
        { "entry that is a number", "[5]", "the timeline file cannot be read: invalid type: integer `5`, expected struct LaneSection" },
        { "entries null", "null", "the timeline file cannot be read: invalid type: null, expected a sequence" },
        { "options null", R"([{"id": "a", "trackId": "visuals", "startTime": 0, "duration": 1, "options": null}])", "the timeline file cannot be read: invalid type: null, expected a sequence" },
        { "missing track", R"([{"id": "a", "startTime": 0, "duration": 1}])", "the timeline file cannot be read: missing field `trackId`" },
        { "start as text", R"([["a", "visuals", "0", 1]])", "the timeline file cannot be read: invalid type: string \"0\", expected f64" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(converted(c.entries), c.expected) << c.name;
}

// The file sits in the first scene only. The second gets a part that continues it and has no
// options, so the music is not started again at 10 s.
TEST(TimelineLoad, VersionTwoMusicCarriesOn)
{
    auto timeline = convert(R"([["v1", "visuals", 0, 10], ["v2", "visuals", 10, 10], ["m", "music", 0, 20, null, null, [{"id": "o", "path": "m.mp3"}]]])");
    ASSERT_TRUE(timeline.ok());
    EXPECT_EQ(summary(timeline.value()),
        "scene-1 10 [ part-1:Visuals opts=0 part-2:Music sel=o opts=1 ]\n"
        "scene-2 10 [ part-3:Visuals opts=0 part-4:Music+continues opts=0 ]\n");
}

// An id that is not text is replaced instead of failing the load. Missing entries mean no scenes,
// whereas entries given as null are refused.
TEST(TimelineLoad, VersionTwoIdFallsBack)
{
    auto timeline = parse_timeline(R"({"type": "timeline", "version": 2, "id": 7})");
    ASSERT_TRUE(timeline.ok());
    EXPECT_EQ(timeline.value().id, "timeline");
    EXPECT_TRUE(timeline.value().scenes.empty());
}

// A valid selection stays even if it is not the first option, while one in a part without options
// is cleared. Type and version are overwritten with the current ones.
TEST(TimelineLoad, NormalizeLeavesValidSelections)
{
    Timeline timeline;
    timeline.type = "other";
    timeline.version = 3;
    Part part;
    part.options = { MediaOption { "a", "a.png" }, MediaOption { "b", "b.png" }, MediaOption { "c", "c.png" } };
    // The last option, so that a reset to the first would be noticed.
    part.selected_option_id = "c";
    Part empty;
    empty.selected_option_id = "x";
    timeline.scenes.push_back(Scene { "s", {}, {}, {}, 1, { part, empty }, {} });
    normalize_timeline(timeline);
    EXPECT_EQ(timeline.type, "timeline");
    EXPECT_EQ(timeline.version, 4u);
    EXPECT_EQ(timeline.scenes[0].parts[0].selected_option_id, std::optional<std::string>("c"));
    EXPECT_FALSE(timeline.scenes[0].parts[1].selected_option_id);
}

}
}

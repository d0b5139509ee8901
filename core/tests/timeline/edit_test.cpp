/*
 * Checks the edits that can be applied to a timeline, what they answer and what they leave behind.
 * The core is a table: each case is applied to a fresh copy of one base document, and the result
 * is compared with the same base changed by hand. A refused edit must leave the timeline equal to
 * the base. Further tests chain edits, confirm that an edited timeline survives saving and
 * loading, and cover the numbering of new ids and the JSON form of an answer.
 */
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"
#include "timeline/timeline_op.h"

#include "support.h"

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

using Op = TimelineOp;

// Three scenes; "intro" holds two parts with the same id "dup", and the
// third scene a third one.
constexpr char const* base_timeline = R"({"type": "timeline", "version": 4, "id": "t", "scenes": [
  {"id": "scene-2", "title": "Intro", "duration": 4, "parts": [
    {"id": "part-1", "name": "Visuals", "selectedOptionId": "option-2", "options": [
      {"id": "option-1", "path": "a.png"}, {"id": "option-2", "path": "b.mp4"}, {"id": "option-3", "path": "c.jpg"}]},
    {"id": "part-2", "name": "Voice"}]},
  {"id": "intro", "duration": 2.5, "parts": [
    {"id": "part-4", "name": "Music", "trimStart": 1.5, "options": [{"id": "option-9", "path": "m.mp3"}]},
    {"id": "dup", "name": "First"},
    {"id": "dup", "name": "Second"},
    {"id": "keep", "name": "Kept"}]},
  {"id": "scene-x", "duration": 1, "parts": [{"id": "dup", "name": "Later"}]}
]})";

// Each call parses the document again, so a test may change its copy and still compare with an
// untouched base. The highest numbers in it are scene-2, part-4 and option-9, which is why new ids
// in the cases start at scene-3, part-5 and option-10. Renumbering anything in the base changes
// those expectations.
Timeline base()
{
    auto loaded = parse_timeline(base_timeline);
    EXPECT_TRUE(loaded.ok());
    return loaded.value();
}

// Parts are addressed by position because the id "dup" occurs more than once. The reference points
// into the scene's vector, so inserting or removing parts or scenes may invalidate it.
Part& part_of(Timeline& timeline, std::size_t scene, std::size_t part) { return timeline.scenes[scene].parts[part]; }

// Builds the part an edit is expected to create. No tidying happens here, so callers pass the name
// already trimmed.
Part new_part(std::string id, std::string name, bool continues = false)
{
    Part part;
    part.id = std::move(id);
    part.name = std::move(name);
    part.continues = continues;
    return part;
}

// One edit with its expected result. The alternative held by "expected" decides how the case is
// judged: a string means the edit must be refused with that message, an Applied means it must
// succeed with that answer and with the effect of "change". A new success case therefore needs a
// "change", even an empty one, because the test calls it.
struct Case {
    char const* name;
    TimelineOp op;
    // Either the error's message or what the edit answers.
    std::variant<std::string, Applied> expected;
    // The expected change to the base timeline; none on an error.
    std::function<void(Timeline&)> change;
};

double const inf = std::numeric_limits<double>::infinity();
double const nan = std::nan("");

// Values are checked before ids are looked up, and several cases fix this by giving two faults at
// once: updatePart on "nope" with a blank name and a NaN trim complains about the trim. Keep both
// faults in such cases, or they no longer test the order. An absent text leaves a field alone
// while a blank one removes it, so updateScene with title " " drops the title and with {} keeps
// it. Ids match exactly, so "Intro" does not find "intro".
std::vector<Case> cases()
{
    // Times round to three decimals, but the minimum applies to the value as given: 0.2496 would
    // round to 0.25 and is still refused. A finite 1e306 is refused too, because multiplying it by
    // 1000 exceeds the range of a double. Steps wrap around the options: from index 1 of 3, a step
    // of -2 gives -1, which wraps to 2, and 7 gives 8, again 2. The lowest 32-bit delta leaves -2
    // after division by 3, which also ends at index 2 and must not overflow on the way.
    return {
        // addScene
        { "addScene defaults to 4 s at the end, next number above scene-2", Op { Op::AddScene {} }, Applied::scene("scene-3"),
            [](Timeline& t) { t.scenes.push_back(Scene { "scene-3", {}, {}, {}, 4.0, {}, {} }); } },
        { "addScene tidies texts, rounds, inserts at index, numbers parts above all",
            Op { Op::AddScene { 0, "  Title ", "\u00a0", "Notes", 1.23456, { NewPart { " Visuals " }, NewPart { "Music", true } } } },
            Applied::scene("scene-3"),
            [](Timeline& t) {
                // The no-break space given as script counts as blank, so the script stays unset.
                // Both new parts are numbered in one go, part-5 and then part-6, above part-4,
                // which belongs to another scene. The duration 1.23456 becomes 1.235.
                t.scenes.insert(t.scenes.begin(), Scene { "scene-3", "Title", {}, "Notes", 1.235, { new_part("part-5", "Visuals"), new_part("part-6", "Music", true) }, {} });
            } },
        { "addScene index past the end appends", Op { Op::AddScene { 99, {}, {}, {}, 0.25 } }, Applied::scene("scene-3"),
            [](Timeline& t) { t.scenes.push_back(Scene { "scene-3", {}, {}, {}, 0.25, {}, {} }); } },
        { "addScene just under the minimum", Op { Op::AddScene { {}, {}, {}, {}, 0.2496 } }, std::string("a scene must last at least 0.25 seconds"), {} },
        { "addScene infinite duration", Op { Op::AddScene { {}, {}, {}, {}, inf } }, std::string("duration must be a finite number"), {} },
        { "addScene NaN duration", Op { Op::AddScene { {}, {}, {}, {}, nan } }, std::string("duration must be a finite number"), {} },
        { "addScene duration whose rounding overflows", Op { Op::AddScene { {}, {}, {}, {}, 1e306 } }, std::string("duration must be a finite number"), {} },
        { "addScene with a blank part name", Op { Op::AddScene { {}, {}, {}, {}, {}, { NewPart { "Visuals" }, NewPart { "  " } } } },
            std::string("a part needs a name, such as \"Visuals\" or \"Narration\""), {} },
        { "addScene checks duration before names", Op { Op::AddScene { {}, {}, {}, {}, 0.1, { NewPart { "" } } } },
            std::string("a scene must last at least 0.25 seconds"), {} },

        // updateScene
        { "updateScene blank title removes it, absent texts stay, duration rounds", Op { Op::UpdateScene { "scene-2", " ", {}, " n ", 2.0004 } },
            Applied::nothing(), [](Timeline& t) { t.scenes[0].title.reset(); t.scenes[0].notes = "n"; t.scenes[0].duration = 2.0; } },
        { "updateScene without a title keeps it", Op { Op::UpdateScene { "scene-2", {}, "Said", {}, {} } }, Applied::nothing(),
            [](Timeline& t) { t.scenes[0].script = "Said"; } },
        { "updateScene unknown scene", Op { Op::UpdateScene { "nope", "x" } }, std::string("there is no scene \"nope\" in this timeline"), {} },
        { "updateScene checks the duration first", Op { Op::UpdateScene { "nope", {}, {}, {}, 0.1 } }, std::string("a scene must last at least 0.25 seconds"), {} },
        { "updateScene huge duration", Op { Op::UpdateScene { "scene-2", {}, {}, {}, 1.7e308 } }, std::string("duration must be a finite number"), {} },

        // moveScene, removeScene
        { "moveScene to the front", Op { Op::MoveScene { "scene-x", 0 } }, Applied::nothing(),
            [](Timeline& t) { std::rotate(t.scenes.begin(), t.scenes.begin() + 2, t.scenes.end()); } },
        { "moveScene past the end goes last", Op { Op::MoveScene { "scene-2", 7 } }, Applied::nothing(),
            [](Timeline& t) { std::rotate(t.scenes.begin(), t.scenes.begin() + 1, t.scenes.end()); } },
        { "moveScene unknown", Op { Op::MoveScene { "gone", 0 } }, std::string("there is no scene \"gone\" in this timeline"), {} },
        { "removeScene", Op { Op::RemoveScene { "intro" } }, Applied::nothing(), [](Timeline& t) { t.scenes.erase(t.scenes.begin() + 1); } },
        { "removeScene unknown", Op { Op::RemoveScene { "Intro" } }, std::string("there is no scene \"Intro\" in this timeline"), {} },

        // addPart
        { "addPart appends past the end, number over all scenes", Op { Op::AddPart { "scene-x", " Narration ", 5, true } }, Applied::part("part-5"),
            [](Timeline& t) { t.scenes[2].parts.push_back(new_part("part-5", "Narration", true)); } },
        { "addPart at an index", Op { Op::AddPart { "scene-2", "B-roll", 1 } }, Applied::part("part-5"),
            [](Timeline& t) { t.scenes[0].parts.insert(t.scenes[0].parts.begin() + 1, new_part("part-5", "B-roll")); } },
        { "addPart blank name before the scene lookup", Op { Op::AddPart { "nope", "\t" } }, std::string("a part needs a name, such as \"Visuals\" or \"Narration\""), {} },
        { "addPart unknown scene", Op { Op::AddPart { "nope", "Music" } }, std::string("there is no scene \"nope\" in this timeline"), {} },

        // updatePart
        { "updatePart trimStart 0 removes it", Op { Op::UpdatePart { "part-4", {}, 0.0 } }, Applied::nothing(), [](Timeline& t) { part_of(t, 1, 0).trim_start.reset(); } },
        { "updatePart negative trimStart removes it", Op { Op::UpdatePart { "part-4", {}, -2.0 } }, Applied::nothing(), [](Timeline& t) { part_of(t, 1, 0).trim_start.reset(); } },
        { "updatePart trimStart rounds", Op { Op::UpdatePart { "part-1", {}, 2.3456 } }, Applied::nothing(), [](Timeline& t) { part_of(t, 0, 0).trim_start = 2.346; } },
        { "updatePart name and continues", Op { Op::UpdatePart { "part-2", " Narration ", {}, true } }, Applied::nothing(),
            [](Timeline& t) { part_of(t, 0, 1).name = "Narration"; part_of(t, 0, 1).continues = true; } },
        { "updatePart NaN trimStart", Op { Op::UpdatePart { "nope", "", nan } }, std::string("trimStart must be a finite number"), {} },
        { "updatePart trimStart whose rounding overflows", Op { Op::UpdatePart { "part-1", {}, 1e306 } }, std::string("trimStart must be a finite number"), {} },
        { "updatePart blank name", Op { Op::UpdatePart { "nope", " " } }, std::string("a part needs a name, such as \"Visuals\" or \"Narration\""), {} },
        { "updatePart unknown part", Op { Op::UpdatePart { "nope" } }, std::string("there is no part \"nope\" in this timeline"), {} },

        // movePart, removePart
        { "movePart stays in its scene", Op { Op::MovePart { "keep", 0 } }, Applied::nothing(),
            [](Timeline& t) { auto& p = t.scenes[1].parts; std::rotate(p.begin(), p.begin() + 3, p.end()); } },
        { "movePart unknown", Op { Op::MovePart { "nope", 0 } }, std::string("there is no part \"nope\" in this timeline"), {} },
        { "removePart removes every match of the first scene only", Op { Op::RemovePart { "dup" } }, Applied::nothing(),
            [](Timeline& t) { auto& p = t.scenes[1].parts; p.erase(p.begin() + 1, p.begin() + 3); } },
        { "removePart unknown", Op { Op::RemovePart { "nope" } }, std::string("there is no part \"nope\" in this timeline"), {} },

        // addOption
        { "addOption to a part without selection selects it; ids over the whole timeline",
            Op { Op::AddOption { "part-2", NewOption { " voice/a.wav ", " Take ", "", "\u3000mic\u3000" } } }, Applied::option("option-10"),
            [](Timeline& t) {
                // The path keeps its surrounding spaces, since they can be part of a file name,
                // while the texts are trimmed, ideographic spaces included, and the empty one
                // becomes unset. The number is 10 although this part has no options, because
                // option-9 in another scene counts as well.
                part_of(t, 0, 1).options.push_back(MediaOption { "option-10", " voice/a.wav ", "Take", {}, "mic", {} });
                // The part had no selection, so its first option is selected without being asked
                // for.
                part_of(t, 0, 1).selected_option_id = "option-10";
            } },
        { "addOption keeps an existing selection", Op { Op::AddOption { "part-1", NewOption { "d.png" } } }, Applied::option("option-10"),
            [](Timeline& t) { part_of(t, 0, 0).options.push_back(MediaOption { "option-10", "d.png" }); } },
        { "addOption with select", Op { Op::AddOption { "part-1", NewOption { "d.png" }, true } }, Applied::option("option-10"),
            [](Timeline& t) {
                part_of(t, 0, 0).options.push_back(MediaOption { "option-10", "d.png" });
                // Asking for selection moves it away from option-2; the case before this one shows
                // that it otherwise stays there.
                part_of(t, 0, 0).selected_option_id = "option-10";
            } },
        { "addOption unknown part", Op { Op::AddOption { "nope", NewOption { "d.png" } } }, std::string("there is no part \"nope\" in this timeline"), {} },

        // selectOption, stepOption
        { "selectOption", Op { Op::SelectOption { "part-1", "option-3" } }, Applied::option("option-3"),
            [](Timeline& t) { part_of(t, 0, 0).selected_option_id = "option-3"; } },
        { "selectOption unknown option", Op { Op::SelectOption { "part-1", "option-9" } }, std::string("part \"part-1\" has no option \"option-9\""), {} },
        { "selectOption unknown part", Op { Op::SelectOption { "nope", "option-9" } }, std::string("there is no part \"nope\" in this timeline"), {} },
        { "stepOption forward", Op { Op::StepOption { "part-1", 1 } }, Applied::option("option-3"),
            [](Timeline& t) { part_of(t, 0, 0).selected_option_id = "option-3"; } },
        { "stepOption wraps backwards", Op { Op::StepOption { "part-1", -2 } }, Applied::option("option-3"),
            [](Timeline& t) { part_of(t, 0, 0).selected_option_id = "option-3"; } },
        { "stepOption by seven", Op { Op::StepOption { "part-1", 7 } }, Applied::option("option-3"),
            [](Timeline& t) { part_of(t, 0, 0).selected_option_id = "option-3"; } },
        { "stepOption by the lowest delta", Op { Op::StepOption { "part-1", std::numeric_limits<std::int32_t>::min() } }, Applied::option("option-3"),
            [](Timeline& t) { part_of(t, 0, 0).selected_option_id = "option-3"; } },
        { "stepOption without options", Op { Op::StepOption { "part-2", 1 } }, std::string("part \"part-2\" has no options to choose between"), {} },
        { "stepOption unknown part", Op { Op::StepOption { "nope", 1 } }, std::string("there is no part \"nope\" in this timeline"), {} },

        // removeOption
        { "removeOption of the selected middle selects the next", Op { Op::RemoveOption { "part-1", "option-2" } }, Applied::nothing(),
            [](Timeline& t) {
                // Once option-2 at index 1 is gone, option-3 slides into that index, and the
                // selection goes to whatever now stands there.
                auto& p = part_of(t, 0, 0);
                p.options.erase(p.options.begin() + 1);
                p.selected_option_id = "option-3";
            } },
        { "removeOption of another keeps the selection", Op { Op::RemoveOption { "part-1", "option-3" } }, Applied::nothing(),
            [](Timeline& t) { part_of(t, 0, 0).options.pop_back(); } },
        { "removeOption of the only option", Op { Op::RemoveOption { "part-4", "option-9" } }, Applied::nothing(),
            [](Timeline& t) { part_of(t, 1, 0).options.clear(); part_of(t, 1, 0).selected_option_id.reset(); } },
        { "removeOption unknown option", Op { Op::RemoveOption { "part-4", "option-1" } }, std::string("part \"part-4\" has no option \"option-1\""), {} },
        { "removeOption unknown part", Op { Op::RemoveOption { "nope", "option-1" } }, std::string("there is no part \"nope\" in this timeline"), {} },
    };
}

TEST(TimelineEdit, EveryOperation)
{
    for (auto& c : cases()) {
        // Each case gets its own base, so the order of the table does not matter and no case sees
        // another's edit.
        auto timeline = base();
        auto result = apply_timeline_op(timeline, c.op);
        if (auto const* message = std::get_if<std::string>(&c.expected)) {
            ASSERT_FALSE(result.ok()) << c.name;
            EXPECT_EQ(result.error().message(), *message) << c.name;
            EXPECT_EQ(timeline, base()) << c.name << ": a refused edit changes nothing";
            // Error cases hold an empty "change", and calling an empty std::function throws, so
            // they must not reach the code below.
            continue;
        }
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message();
        EXPECT_EQ(result.value(), std::get<Applied>(c.expected)) << c.name;
        auto expected = base();
        c.change(expected);
        // Both sides go through the same writer, so what counts is the document that would be
        // saved.
        EXPECT_EQ(write_timeline_json(timeline), write_timeline_json(expected)) << c.name;
    }
}

TEST(TimelineEdit, RemovingTheSelectedLastOptionSelectsTheNewLast)
{
    auto timeline = base();
    // The base selects the middle option, so the last one has to be selected first.
    ASSERT_TRUE(apply_timeline_op(timeline, Op { Op::SelectOption { "part-1", "option-3" } }).ok());
    // Nothing follows index 2, so no option can slide into its place and the selection falls back
    // to the one before, option-2.
    ASSERT_TRUE(apply_timeline_op(timeline, Op { Op::RemoveOption { "part-1", "option-3" } }).ok());
    EXPECT_EQ(part_of(timeline, 0, 0).selected_option_id, std::optional<std::string>("option-2"));
}

TEST(TimelineEdit, StepFromAStaleSelectionStartsAtTheFirst)
{
    auto timeline = base();
    // No option has this id. The step then counts from index 0, so moving by 1 reaches option-2;
    // counting from before the first would give option-1.
    part_of(timeline, 0, 0).selected_option_id = "gone";
    auto stepped = apply_timeline_op(timeline, Op { Op::StepOption { "part-1", 1 } });
    ASSERT_TRUE(stepped.ok());
    EXPECT_EQ(stepped.value(), Applied::option("option-2"));
}

TEST(TimelineEdit, EditedTimelineAlwaysLoadsAgain)
{
    auto timeline = base();
    // The smallest accepted duration and two huge ones. The last is about 1.8e304, which still
    // fits into a double after the factor 1000 used for rounding, so it is accepted where 1e306 is
    // not.
    for (double duration : { 0.25, 1e300, std::numeric_limits<double>::max() / 1e4 }) {
        auto added = apply_timeline_op(timeline, Op { Op::AddScene { {}, {}, {}, {}, duration } });
        ASSERT_TRUE(added.ok()) << duration;
    }
    auto reloaded = parse_timeline(write_timeline_json(timeline));
    ASSERT_TRUE(reloaded.ok()) << reloaded.error().message();
    // Comparing whole timelines also requires the huge durations to come back from text without
    // losing a digit.
    EXPECT_EQ(reloaded.value(), timeline);
}

// What a save keeps in memory for the next read must be what reading the
// saved text gives, after any edit, from documents of every version.
TEST(TimelineEdit, EditsReadBackAsTheirKeptForm)
{
    // Unknown keys are placed on the timeline, a scene and a part, so that each level has to keep
    // its own through every edit.
    auto with_unknown_keys = base();
    // The keys are deliberately out of byte order, and whole numbers, a fraction and a null are
    // mixed.
    with_unknown_keys.extra["app"] = json::parse(R"({"z":[1,2.5,-3],"a":{"n":null}})").value();
    with_unknown_keys.scenes[0].extra["colour"] = json::Value("r\u00f6d");
    // Negative zero compares equal to zero as a number, so only its written form can show a lost
    // sign.
    part_of(with_unknown_keys, 1, 0).extra["gain"] = json::Value(-0.0);
    std::vector<std::pair<char const*, Timeline>> const sources {
        { "base", base() },
        { "with unknown keys", with_unknown_keys },
        { "version 2", parse_timeline(test::read_data("v2_document.json")).value() },
        { "version 3", parse_timeline(test::read_data("v3_document.json")).value() },
        { "version 4", parse_timeline(test::read_data("v4_document.json")).value() },
    };
    // The edits run in sequence on one timeline, so each acts on what the earlier ones left;
    // reordering them changes what is covered. Not all succeed: the first is refused for its
    // duration of 0.2496 and the third because rounding the largest double overflows. The texts
    // bring in accents, a line separator, quotes, a backslash and a control character, which have
    // to survive writing and reading.
    std::vector<Op> const edits {
        Op { Op::AddScene { 1, " \u00c9t\u00e9 ", std::string("line\nnext \u2028"), {}, 0.2496, { { "Music", true } } } },
        Op { Op::UpdateScene { "scene-2", "", {}, "\"quoted\" \\ \x7f", 1e300 } },
        Op { Op::UpdateScene { "intro", {}, {}, {}, std::numeric_limits<double>::max() } },
        Op { Op::MoveScene { "scene-x", 0 } },
        Op { Op::AddPart { "scene-2", "music", 0, true } },
        Op { Op::UpdatePart { "part-4", {}, 0.0004, false } },
        Op { Op::UpdatePart { "part-1", {}, 12.3456, true } },
        Op { Op::MovePart { "keep", 0 } },
        Op { Op::AddOption { "part-1", { "d.mp3" }, true } },
        Op { Op::SelectOption { "part-1", "option-3" } },
        Op { Op::StepOption { "part-4", -1 } },
        Op { Op::RemoveOption { "part-1", "option-3" } },
        Op { Op::RemovePart { "part-2" } },
        Op { Op::RemoveScene { "scene-x" } },
    };
    for (auto const& [name, source] : sources) {
        // The source is copied because the edits below pile up in this timeline.
        auto timeline = source;
        // Round 0 checks the source before any edit, so the loop runs once more than there are
        // edits, and edit number step has index step - 1.
        for (std::size_t step = 0; step <= edits.size(); ++step) {
            // The answer is dropped on purpose: a refused edit, for example one naming an id that
            // a source does not have, leaves the timeline as it was, and the checks below must
            // hold for that state too.
            if (step > 0)
                (void)apply_timeline_op(timeline, edits[step - 1]);
            // Normalizing comes before both the copy and the writing, so that the kept form and
            // the text start from the same state.
            normalize_timeline(timeline);
            // A separate copy is converted, so the text below is written from the timeline itself
            // and not from the form it is compared with.
            auto kept = timeline;
            ASSERT_TRUE(make_read_back_form(kept)) << name << " after edit " << step;
            auto const text = write_timeline_json(timeline);
            auto read = parse_timeline(text);
            ASSERT_TRUE(read.ok()) << name << " after edit " << step;
            // Three comparisons follow: the kept form equals what parsing gives, it writes the
            // very same text, and its value form matches as well. The text check catches
            // differences that equality of the structures may hide, such as the sign of a zero.
            EXPECT_EQ(kept, read.value()) << name << " after edit " << step;
            EXPECT_EQ(write_timeline_json(kept), text) << name << " after edit " << step;
            EXPECT_EQ(timeline_to_json(kept), timeline_to_json(read.value())) << name << " after edit " << step;
        }
    }
}

TEST(TimelineEdit, NextId)
{
    struct Case {
        char const* name;
        std::vector<std::string> existing;
        std::string expected;
    };
    // The next number is one above the highest that counts. A suffix counts if it is all digits
    // after at most one plus sign and fits into 64 unsigned bits, so "007" is 7 and "+4" is 4,
    // while "9b", "-3" and 18446744073709551616 are skipped. The prefix must match in case. The
    // largest 64-bit number is returned again instead of wrapping to 0.
    Case const cases[] = {
        { "none", {}, "scene-1" },
        { "number and word", { "scene-2", "intro" }, "scene-3" },
        { "leading zeros", { "scene-007" }, "scene-8" },
        { "plus sign", { "scene-+4" }, "scene-5" },
        { "other case and suffix do not count", { "Scene-9", "scene-9b", "scene-1" }, "scene-2" },
        { "sign alone, double sign, minus, empty", { "scene-+", "scene-++3", "scene--3", "scene-" }, "scene-1" },
        { "too large does not count", { "scene-18446744073709551616", "scene-3" }, "scene-4" },
        { "the largest stays", { "scene-18446744073709551615" }, "scene-18446744073709551615" },
        { "one below the largest", { "scene-18446744073709551614" }, "scene-18446744073709551615" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(next_id("scene", c.existing), c.expected) << c.name;
}

TEST(TimelineEdit, AppliedAsJson)
{
    struct Case {
        Applied applied;
        std::string expected;
    };
    // "kind" stays ahead of "id" here, unlike the byte order timeline_to_json uses. When nothing
    // was created or chosen, the "id" key is left out and not written as null.
    Case const cases[] = {
        { Applied::scene("scene-1"), R"({"kind":"scene","id":"scene-1"})" },
        { Applied::part("part-2"), R"({"kind":"part","id":"part-2"})" },
        { Applied::option("option-3"), R"({"kind":"option","id":"option-3"})" },
        { Applied::nothing(), R"({"kind":"nothing"})" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(json::write(applied_to_json(c.applied)), c.expected);
}

}
}

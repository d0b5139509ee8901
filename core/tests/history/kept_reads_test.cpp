// A timeline read through the project's kept reads must be the one the
// file holds now, whoever changed the file and however little its size and
// time tell: only a file with the very bytes of the last read is served
// from memory.

#include "batch/batch.h"
#include "history/timeline_file.h"
#include "history/timeline_history.h"
#include "json/json.h"
#include "services/project_setup.h"
#include "timeline/timeline_json.h"
#include "timeline_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

using KeptReads = TimelineProject;

// Goes straight to the store and parses the file anew, so its result is the yardstick for what a
// kept read answers. A failed read fails the test but still returns an empty timeline, so the
// caller's comparison runs on.
Timeline opened_plainly(Project const& project, std::string_view path)
{
    auto opened = open_timeline(*project.state().store, path);
    EXPECT_TRUE(opened.ok()) << opened.error().message();
    return opened.ok() ? std::move(opened.value().timeline) : Timeline {};
}

// What open_kept_timeline answers is a handle to a timeline, so two reads that share one parse can
// be told from two equal parses.
TEST_F(KeptReads, AnUnchangedFileIsParsedOnce)
{
    auto first = open_kept_timeline(project().state(), timeline_key);
    ASSERT_TRUE(first.ok()) << first.error().message();
    // The file's own path must lead to the same entry as the folder's, or one timeline would be
    // kept twice under two names.
    auto again = open_kept_timeline(project().state(), "media/Video/metadata.json");
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(again.value().key, timeline_key);
    // Compares the pointers, not the timelines: a second parse would give an equal timeline at
    // another address and fail here. The next check compares the contents.
    EXPECT_EQ(again.value().timeline, first.value().timeline);
    EXPECT_EQ(*again.value().timeline, opened_plainly(project(), timeline_key));
}

// An editor outside that writes in place, keeping the length, within the
// same tick of the clock: neither size nor time shows the change, after
// the file was last read or saved by the program itself.
TEST_F(KeptReads, AChangeOfTheSameSizeAndTimeIsSeen)
{
    // kept_by fills the kept reads in its own way and answers whether that worked.
    struct Case {
        char const* name;
        std::function<bool(Project const&)> kept_by;
    };
    std::vector<Case> const cases {
        { "a read", [](Project const& p) { return open_kept_timeline(p.state(), timeline_key).ok(); } },
        { "a save", [](Project const& p) {
             TimelineOp::UpdateScene update;
             update.scene_id = "scene-1";
             update.notes = "Saved";
             return edit_timeline(p, timeline_key, TimelineOp { update }).ok();
         } },
    };
    for (auto const& c : cases) {
        // Each pass starts from the sample again, since the pass before left "Closing" in the file
        // and the search for "Opening" would find nothing.
        write_whole(timeline_file(), write_timeline_json(sample_timeline()));
        ASSERT_TRUE(c.kept_by(project())) << c.name;
        // Taken after kept_by has run, because a save writes the file and so moves its time.
        auto const time = std::filesystem::last_write_time(timeline_file());
        auto bytes = timeline_bytes();
        auto const title = bytes.find("Opening");
        ASSERT_NE(title, std::string::npos) << c.name;
        // Both words have seven letters, so the file keeps its length and the JSON stays valid.
        bytes.replace(title, 7, "Closing");
        write_whole(timeline_file(), bytes);
        // The write above moved the time; putting the old one back leaves the bytes as the sole
        // difference.
        std::filesystem::last_write_time(timeline_file(), time);

        auto changed = open_kept_timeline(project().state(), timeline_key);
        ASSERT_TRUE(changed.ok()) << c.name << ": " << changed.error().message();
        EXPECT_EQ(changed.value().timeline->scenes.at(0).title, "Closing") << c.name;
        EXPECT_EQ(*changed.value().timeline, opened_plainly(project(), timeline_key)) << c.name;
    }
}

TEST_F(KeptReads, EditsAndBrokenFilesAreSeen)
{
    // Without this first read there would be nothing kept that the edit could leave out of date.
    ASSERT_TRUE(open_kept_timeline(project().state(), timeline_key).ok());
    TimelineOp::UpdateScene update;
    update.scene_id = "scene-1";
    update.title = "Edited";
    ASSERT_TRUE(edit_timeline(project(), timeline_key, TimelineOp { update }).ok());
    auto edited = open_kept_timeline(project().state(), timeline_key);
    ASSERT_TRUE(edited.ok()) << edited.error().message();
    EXPECT_EQ(edited.value().timeline->scenes.at(0).title, "Edited");

    // The closing brace is missing, so the text does not parse. The kept road must then report the
    // same message as the plain one, and not fall back on the timeline it read before.
    write_whole(timeline_file(), R"({"type":"timeline","version":4,"id":"t","scenes":[)");
    auto broken = open_kept_timeline(project().state(), timeline_key);
    ASSERT_FALSE(broken.ok());
    auto plain = open_timeline(*project().state().store, timeline_key);
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(broken.error().message(), plain.error().message());

    // A timeline may still be in memory from before, but with no file there is nothing whose bytes
    // it could match, so the read has to fail.
    std::filesystem::remove(timeline_file());
    EXPECT_FALSE(open_kept_timeline(project().state(), timeline_key).ok());
}

// More timelines than are kept: each read still answers its own file.
TEST_F(KeptReads, ManyTimelinesEachAnswerTheirOwn)
{
    // The second round comes back to folders whose timelines may have been pushed out meanwhile,
    // so it covers reading a file again after its entry was lost.
    for (std::size_t round = 0; round < 2; ++round) {
        // Twice the capacity means that at least half of the timelines cannot be in memory at the
        // end of a round, whichever ones are dropped.
        for (std::size_t i = 0; i < TimelineReads::capacity * 2; ++i) {
            auto timeline = sample_timeline();
            // The timelines differ in nothing but their id, so an answer taken from another
            // folder's entry shows up in the comparison below.
            timeline.id = "timeline-" + std::to_string(i);
            auto const folder = "Cut " + std::to_string(i);
            write_whole(root() / folder / "metadata.json", write_timeline_json(timeline));
            auto opened = open_kept_timeline(project().state(), folder);
            ASSERT_TRUE(opened.ok()) << opened.error().message();
            EXPECT_EQ(opened.value().timeline->id, timeline.id);
        }
    }
}

// Builds values for the unknown keys from JSON text. A text that does not parse fails the test and
// gives a default value, so the case still runs to its end.
json::Value parsed(std::string_view text)
{
    auto value = json::parse(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(value).value() : json::Value();
}

// Wraps from the inside out: 1 gives [], 3 gives [[[]]]. The cases below put 120 levels, which
// still load, against 121, which do not. The value sits inside an option, a part, a scene and the
// timeline, and those add to the depth the reader meets.
json::Value nested_arrays(int levels)
{
    json::Value value = json::Value::array();
    for (int level = 1; level < levels; ++level) {
        json::Value outer = json::Value::array();
        outer.push(std::move(value));
        value = std::move(outer);
    }
    return value;
}

// One change made to a fresh sample in memory before it is saved. The timeline handed to the save
// may differ from what its text reads back as, and that gap is what the cases look for.
struct SavedCase {
    char const* name;
    std::function<void(Timeline&)> change;
    // Whether the save keeps it; the others are parsed on the next read.
    bool kept;
};

// Whatever a save keeps must be what reading the saved file gives: the
// timeline a later get_timeline answers, served without a parse.
TEST_F(KeptReads, ASaveIsServedAsTheFileReadsBack)
{
    double const infinity = std::numeric_limits<double>::infinity();
    std::vector<SavedCase> const cases {
        { "as loaded", [](Timeline&) {}, true },
        { "no scenes", [](Timeline& t) { t.scenes.clear(); }, true },
        { "a scene without parts, a part without options",
            [](Timeline& t) {
                // Absent texts stand beside an empty one here; the file has to keep the two apart
                // for the kept timeline to match it.
                t.scenes.push_back(Scene { "scene-2", std::nullopt, std::string(), std::nullopt, 1, {}, {} });
                t.scenes[0].parts.push_back(Part { "part-2", "Audio", {}, std::string("gone"), std::nullopt, true, {} });
            },
            true },
        { "a selection naming no option", [](Timeline& t) { t.scenes[0].parts[0].selected_option_id = "option-9"; }, true },
        { "another type and version", [](Timeline& t) { t.type = "Timeline"; t.version = 3; }, true },
        { "durations not finite", [&](Timeline& t) {
             // JSON has no number for NaN or an infinity, so the kept timeline must hold whatever
             // the written text reads back as. The scene is copied after this line, and its copy
             // then gets minus infinity.
             t.scenes[0].duration = std::nan("");
             t.scenes.push_back(t.scenes[0]);
             t.scenes[1].id = "scene-2";
             t.scenes[1].duration = -infinity;
         },
            true },
        { "negative zeros", [](Timeline& t) {
             // -0.0 == 0.0 holds, so comparing the timelines would miss a lost sign; the
             // comparison of written texts at the end of the loop catches it.
             t.scenes[0].duration = -0.0;
             t.scenes[0].parts[0].trim_start = -0.0;
             t.extra["zero"] = json::Value(-0.0);
         },
            true },
        { "unicode texts", [](Timeline& t) {
             // An accented letter followed by a combining accent: the code points must come back
             // as they are, without being merged or reordered.
             t.id = "t\u00e9\u0301";
             // A four-byte character, a line separator, a backslash, a quote and a control
             // character, which between them cover plain multi-byte text and characters JSON must
             // escape.
             t.scenes[0].title = "\xf0\x9f\x8e\xac \u2028 \\ \" \x01";
             // The length is given because a string built from the literal alone would end at the
             // nul. The 12 counts four characters before it, the nul itself and seven after.
             t.scenes[0].script = std::string("nul \0 inside", 12);
             t.scenes[0].parts[0].options[1].label = "\u00bfQu\u00e9?";
             t.scenes[0].parts[0].name = "\u30ab\u30e1\u30e9";
         },
            true },
        { "unknown keys everywhere", [&](Timeline& t) {
             t.extra["zz"] = parsed(R"({"b":[1,-2,3.5e300],"a":{"y":null,"x":true}})");
             t.scenes[0].extra["colour"] = json::Value("red");
             t.scenes[0].parts[0].extra["gain"] = json::Value(0.5);
             // The largest unsigned 64-bit number fits neither a signed 64-bit integer nor,
             // exactly, a double, so a detour through either would change it.
             t.scenes[0].parts[0].options[0].extra["size"] = json::Value(std::uint64_t { 18446744073709551615ull });
         },
            true },
        { "unknown keys that repeat own keys", [](Timeline& t) {
             // These names are also used by the timeline's own fields. However writer and reader
             // settle the clash, the kept timeline must come out as the file does.
             t.extra["version"] = json::Value(9);
             t.extra["type"] = json::Value("other");
             t.scenes[0].extra["duration"] = json::Value();
             t.scenes[0].parts[0].extra["options"] = json::Value("none");
             t.scenes[0].parts[0].options[0].extra["path"] = json::Value(1);
         },
            true },
        { "unknown values in no generic order", [&](Timeline& t) {
             // The keys are out of alphabetical order and "b" appears twice, so a step that sorts
             // or merges keys on one road but not on the other gives a different text.
             t.extra["order"] = parsed(R"({"b":1,"a":{"d":2,"c":3},"b":4})");
             t.scenes[0].extra["endless"] = json::Value(infinity);
             t.scenes[0].extra["inside"] = json::Value(json::Array { json::Value(std::nan("")), json::Value(1.0) });
         },
            true },
        { "an unknown value as deep as the reader reads", [&](Timeline& t) { t.scenes[0].parts[0].options[0].extra["deep"] = nested_arrays(120); },
            true },
        // The text holds U+FFFD where the title held a bad byte.
        { "a text that is not UTF-8", [](Timeline& t) { t.scenes[0].title = "bad \xff byte"; }, false },
        { "a key that is not UTF-8", [](Timeline& t) { t.scenes[0].extra["\xc3"] = json::Value(1); }, false },
        // Written so that the file no longer loads: nothing to keep.
        { "a trim that is not finite", [&](Timeline& t) { t.scenes[0].parts[0].trim_start = infinity; }, false },
        { "an unknown value deeper than the reader reads", [&](Timeline& t) { t.scenes[0].parts[0].options[0].extra["deep"] = nested_arrays(121); },
            false },
    };
    for (auto const& c : cases) {
        // A fresh sample for each case, so changes do not add up; the save replaces the file the
        // previous case left.
        auto timeline = sample_timeline();
        c.change(timeline);
        auto& state = project().state();
        ASSERT_TRUE(save_timeline(state, timeline_key, timeline).ok()) << c.name;
        auto const bytes = timeline_bytes();
        // Holds for the cases that are not kept too: the save writes them all the same, and what
        // the file then reads back as is the reader's affair.
        EXPECT_EQ(bytes, write_timeline_json(timeline)) << c.name;
        // Has to come before open_kept_timeline below. That read may keep the timeline itself, and
        // then nobody could tell whether the save had.
        auto kept = state.timeline_reads.find(timeline_key, bytes);
        EXPECT_EQ(kept != nullptr, c.kept) << c.name;

        auto served = open_kept_timeline(state, timeline_key);
        auto plain = open_timeline(*state.store, timeline_key);
        // A save can succeed and still leave a file that does not load, as with the infinite trim.
        // Both roads must then fail, and with the same message.
        ASSERT_EQ(served.ok(), plain.ok()) << c.name;
        if (!plain.ok()) {
            EXPECT_EQ(served.error().message(), plain.error().message()) << c.name;
            continue;
        }
        if (kept) {
            // The same pointer shows that the read was served from what the save kept, without a
            // parse in between.
            EXPECT_EQ(served.value().timeline, kept) << c.name;
        }
        EXPECT_EQ(*served.value().timeline, plain.value().timeline) << c.name;
        // Also what == cannot tell: the sign of a zero, a value's order.
        EXPECT_EQ(write_timeline_json(*served.value().timeline), write_timeline_json(plain.value().timeline)) << c.name;
        EXPECT_EQ(timeline_to_json(*served.value().timeline), timeline_to_json(plain.value().timeline)) << c.name;
    }
}

// Each way the program writes a timeline leaves it kept, so the read that
// follows, as an agent's get_timeline after its edit, parses nothing.
TEST_F(KeptReads, EverySaveRoadKeepsWhatItWrote)
{
    // Each entry writes the timeline by another function. The entries run in order on one project,
    // so each starts from the file and history the previous one left.
    struct Road {
        char const* name;
        // Answers the folder written, or nothing when it failed.
        std::function<std::optional<std::string>(Project const&)> save;
        // The title the first scene must have afterwards; empty where there is no such scene to
        // look at.
        std::optional<std::string> title;
    };
    // Turns a plain success flag into the answer a Road gives, for the roads that write the
    // fixture's own timeline.
    auto key_if = [](bool ok) { return ok ? std::optional<std::string>(timeline_key) : std::nullopt; };
    // The order matters: the undo needs the edit's step, and the redo needs the undo's. Titles run
    // from "Opening" to "Edited", back to "Opening" and to "Edited" again.
    std::vector<Road> const roads {
        { "an edit", [&](Project const& p) {
             TimelineOp::UpdateScene update;
             update.scene_id = "scene-1";
             update.title = "Edited";
             return key_if(edit_timeline(p, timeline_key, TimelineOp { update }).ok());
         },
            "Edited" },
        { "an undo", [&](Project const& p) { return key_if(step_history(p, timeline_key, HistoryDirection::Undo).ok()); }, "Opening" },
        { "a redo", [&](Project const& p) { return key_if(step_history(p, timeline_key, HistoryDirection::Redo).ok()); }, "Edited" },
        { "a batch of scenes", [&](Project const& p) {
             // Adds a scene titled "Added", yet the expected title stays "Edited", since the first
             // scene must not be touched.
             BatchScene item;
             item.scene.title = "Added";
             return key_if(run_batch(p, timeline_key, { item }).ok());
         },
            "Edited" },
        { "a new timeline", [](Project const& p) {
             // Writes to a folder of its own, so the key comes from the call's answer and not from
             // the fixture.
             auto made = create_timeline_folder(p.state(), "media", "New");
             return made.ok() ? std::optional<std::string>(made.value()) : std::nullopt;
         },
            std::nullopt },
    };
    auto& state = project().state();
    for (auto const& road : roads) {
        auto const key = road.save(project());
        ASSERT_TRUE(key) << road.name;
        // Looks the entry up with the bytes now on disk, and before the read below could keep the
        // timeline itself.
        auto kept = state.timeline_reads.find(*key, read_whole(root() / *key / "metadata.json"));
        ASSERT_NE(kept, nullptr) << road.name;
        auto opened = open_kept_timeline(state, *key);
        ASSERT_TRUE(opened.ok()) << road.name;
        EXPECT_EQ(opened.value().timeline, kept) << road.name;
        EXPECT_EQ(*kept, opened_plainly(project(), *key)) << road.name;
        // at(0) throws on a timeline without scenes, so the title is looked at just where one is
        // expected.
        if (road.title) {
            EXPECT_EQ(kept->scenes.at(0).title, road.title) << road.name;
        }
    }
}
// An edit takes the kept timeline to change it; a reader that still holds
// it (another agent's get_timeline writing its answer) keeps what it read.
TEST_F(KeptReads, AnEditLeavesAHeldReadAlone)
{
    auto held = open_kept_timeline(project().state(), timeline_key);
    ASSERT_TRUE(held.ok());
    // A copy of the timeline, not of the pointer: through the pointer, a change made in place
    // would show on both sides and the comparison would prove nothing.
    auto const before = *held.value().timeline;
    TimelineOp::UpdateScene update;
    update.scene_id = "scene-1";
    update.title = "Edited";
    ASSERT_TRUE(edit_timeline(project(), timeline_key, TimelineOp { update }).ok());
    // Fails if the edit changed the shared timeline in place while this reader still held it.
    EXPECT_EQ(*held.value().timeline, before);

}

// A refused edit, or an undo with nothing to undo, puts back what it took.
TEST_F(KeptReads, ARefusedChangeKeepsWhatItTook)
{
    // This edit gives the history one step to undo and none to redo, and leaves "Edited" as the
    // state both refusals must preserve.
    TimelineOp::UpdateScene update;
    update.scene_id = "scene-1";
    update.title = "Edited";
    ASSERT_TRUE(edit_timeline(project(), timeline_key, TimelineOp { update }).ok());
    // The first case's lambda captures update by reference, so it sends this scene id, which the
    // timeline does not have.
    update.scene_id = "scene-9";
    struct Case {
        char const* name;
        std::function<bool(Project const&)> refused;
    };
    // The redo is refused because the edit above is the newest state and nothing was undone since.
    std::vector<Case> const cases {
        { "an edit", [&](Project const& p) { return !edit_timeline(p, timeline_key, TimelineOp { update }).ok(); } },
        { "a redo", [](Project const& p) { return !step_history(p, timeline_key, HistoryDirection::Redo).ok(); } },
    };
    for (auto const& c : cases) {
        ASSERT_TRUE(c.refused(project())) << c.name;
        // Asks the kept reads directly. Opening the timeline first could put it back and hide that
        // the refused change had dropped it.
        auto kept = project().state().timeline_reads.find(timeline_key, timeline_bytes());
        ASSERT_NE(kept, nullptr) << c.name;
        EXPECT_EQ(kept->scenes.at(0).title, "Edited") << c.name;
        EXPECT_EQ(*kept, opened_plainly(project(), timeline_key)) << c.name;
    }
}

}
}

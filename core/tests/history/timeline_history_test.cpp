/*
 * Edits timelines in a real project folder, steps them back and forth, and judges the outcome by
 * the file's bytes and by the history's two counts. Most tests save the bytes after each
 * edit_timeline call in a list and then walk step_history along it, expecting the same bytes at
 * each stop. Failed writes come from the fixture's store, whose switch a test sets and clears
 * around single calls. Two tests need no project: one checks how steps share scenes, the other how
 * scenes are compared.
 */
#include "history/timeline_history.h"

#include "history/edit_history.h"
#include "history/timeline_file.h"
#include "timeline_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

// Sets the title alone, so the new scene's id is not known to the caller and has to be read back
// from the saved timeline.
TimelineOp add_scene(std::string title)
{
    TimelineOp::AddScene scene;
    scene.title = std::move(title);
    return { scene };
}

// Fills in just the id and the new title; the other fields of the update stay at their defaults.
TimelineOp rename_scene(std::string id, std::string title)
{
    TimelineOp::UpdateScene update;
    update.scene_id = std::move(id);
    update.title = std::move(title);
    return { update };
}

// A failed lookup fails the test and gives the default depth, so the comparison that follows still
// runs.
HistoryDepth depth_of(Project const& project, std::string_view path)
{
    auto depth = history_depth(project, path);
    EXPECT_TRUE(depth.ok()) << depth.error().message();
    return depth.ok() ? depth.value() : HistoryDepth {};
}

using HistoryTest = TimelineProject;

// Edits, undo and redo find a timeline's history by its folder key, so different spellings of one
// path must end in one key.
TEST_F(HistoryTest, RequestPathsNameFoldersOrFail)
{
    // A folder that exists but holds no metadata.json, for the case that has to be told apart from
    // a missing one.
    std::filesystem::create_directories(root() / "plain");
    // A set key means success. Without one the call must fail: with exactly this error if it is
    // set, otherwise with a Path error of whatever content.
    struct Case {
        std::string_view name;
        std::string_view path;
        std::optional<std::string> key;
        std::optional<CoreError> error;
    };
    // "Media/Video" must count as missing even on a disk that ignores letter case; otherwise one
    // timeline could have two keys and two histories. The errors repeat the path as it was asked
    // for.
    std::vector<Case> const cases {
        { "slash", "media/Video", "media/Video", std::nullopt },
        { "backslash", "media\\Video", "media/Video", std::nullopt },
        { "trailing separator", "media/Video/", "media/Video", std::nullopt },
        { "its file", "media/Video/metadata.json", "media/Video", std::nullopt },
        { "other letter case", "Media/Video", std::nullopt, CoreError::missing("Media/Video") },
        { "plain folder", "plain", std::nullopt, CoreError::not_timeline("plain") },
        { "nothing there", "nothing/here", std::nullopt, CoreError::missing("nothing/here") },
        { "leaves the project", "../x", std::nullopt, std::nullopt },
    };
    for (auto const& c : cases) {
        auto key = timeline_folder(project(), c.path);
        if (c.key) {
            ASSERT_TRUE(key.ok()) << c.name << ": " << key.error().message();
            EXPECT_EQ(key.value(), *c.key) << c.name;
            continue;
        }
        ASSERT_FALSE(key.ok()) << c.name;
        if (c.error)
            EXPECT_EQ(key.error(), *c.error) << c.name;
        else
            EXPECT_TRUE(key.error().is<CoreError::Path>()) << c.name;
    }
}

TEST_F(HistoryTest, MetadataAloneNamesTheRootTimeline)
{
    // Puts a timeline directly in the project folder, next to the one in media/Video.
    write_whole(root() / "metadata.json", write_timeline_json(sample_timeline()));
    auto key = timeline_folder(project(), "metadata.json");
    ASSERT_TRUE(key.ok()) << key.error().message();
    // Taking the file name off "metadata.json" leaves nothing, so the empty key stands for the
    // project folder itself and is a valid answer, not a failure.
    EXPECT_EQ(key.value(), "");
}

TEST_F(HistoryTest, UndoAndRedoRestoreTheExactBytes)
{
    // Index 0 is the untouched file, 1 the state after the added scene, 2 the state after the
    // rename.
    std::vector<std::string> versions { timeline_bytes() };
    ASSERT_TRUE(edit_timeline(project(), "media/Video", add_scene("Second")).ok());
    versions.push_back(timeline_bytes());
    // Another spelling of the same timeline shares its history.
    ASSERT_TRUE(edit_timeline(project(), "media\\Video\\metadata.json", rename_scene("scene-1", "Renamed")).ok());
    versions.push_back(timeline_bytes());
    // If an edit had left the file as it was, the byte comparisons below would pass without an
    // undo having done anything.
    ASSERT_NE(versions[0], versions[1]);
    ASSERT_NE(versions[1], versions[2]);
    // Undo steps come first, redo steps second. Both edits count here although they were asked for
    // under different spellings.
    EXPECT_EQ(depth_of(project(), "media/Video/"), (HistoryDepth { 2, 0 }));

    // The test lowers back before the body runs, so the body sees 1 and then 0, the versions to
    // return to from version 2.
    for (std::size_t back = 2; back-- > 0;) {
        auto restored = step_history(project(), "media/Video", HistoryDirection::Undo);
        ASSERT_TRUE(restored.ok()) << restored.error().message();
        EXPECT_EQ(timeline_bytes(), versions[back]);
    }
    // Two edits allow two undos; the third must be refused with its own error and leave the redo
    // steps for the loop below.
    EXPECT_EQ(step_history(project(), "media/Video", HistoryDirection::Undo).error(), CoreError::nothing_to_undo());
    for (std::size_t forward = 1; forward <= 2; ++forward) {
        ASSERT_TRUE(step_history(project(), "media/Video", HistoryDirection::Redo).ok());
        EXPECT_EQ(timeline_bytes(), versions[forward]);
    }
    EXPECT_EQ(step_history(project(), "media/Video", HistoryDirection::Redo).error(), CoreError::nothing_to_redo());
}

// Steps share the scenes they have in common; moving, removing and editing
// scenes between them must still bring every state back byte for byte.
TEST_F(HistoryTest, UndoAndRedoThroughMovesAndRemovals)
{
    std::vector<std::string> versions { timeline_bytes() };
    // An ASSERT in a lambda leaves just the lambda, so after a failed edit the test goes on with
    // one version fewer in the list.
    auto apply = [&](TimelineOp op) {
        auto edited = edit_timeline(project(), timeline_key, std::move(op));
        ASSERT_TRUE(edited.ok()) << edited.error().message();
        versions.push_back(timeline_bytes());
    };
    for (auto title : { "B", "C", "D" })
        apply(add_scene(title));
    // Reads the ids from the saved file, as added scenes get theirs during the edit. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    auto ids = [&] {
        std::vector<std::string> out;
        auto loaded = load_timeline(project(), timeline_key);
        EXPECT_TRUE(loaded.ok());
        if (loaded.ok()) {
            for (auto const& scene : loaded.value().scenes)
                out.push_back(scene.id);
        }
        return out;
    };
    auto scenes = ids();
    ASSERT_EQ(scenes.size(), 4u);
    // With the scenes numbered 0 to 3 as loaded, this gives 3, 0, 1, 2. Scene 1 is then renamed
    // and scene 2 removed, which leaves 3, 0, 1 before scene 0 goes to index 2. Unchanged scenes
    // thus appear at other positions from one step to the next.
    apply({ TimelineOp::MoveScene { scenes[3], 0 } });
    apply(rename_scene(scenes[1], "Renamed"));
    apply({ TimelineOp::RemoveScene { scenes[2] } });
    apply({ TimelineOp::MoveScene { scenes[0], 2 } });

    // One original and seven edits make eight versions, so back runs from 6 down to 0, one undo
    // for each edit.
    for (std::size_t back = versions.size() - 1; back-- > 0;) {
        ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Undo).ok());
        EXPECT_EQ(timeline_bytes(), versions[back]) << "undo to " << back;
    }
    for (std::size_t forward = 1; forward < versions.size(); ++forward) {
        ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Redo).ok());
        EXPECT_EQ(timeline_bytes(), versions[forward]) << "redo to " << forward;
    }
}

// A step holds its scenes through shared pointers, so scenes that did not change cost no second
// copy. Sharing by position alone would fail here, because scenes move as well.
TEST(TimelineStep, SharesEveryUnchangedSceneWhereverItMoved)
{
    Timeline timeline;
    timeline.id = "t";
    for (int i = 0; i < 6; ++i) {
        Scene scene;
        scene.id = "scene-" + std::to_string(i);
        scene.duration = 1.0 + i;
        timeline.scenes.push_back(scene);
    }
    // With no earlier step to share from, this one makes all its scenes itself.
    auto first = make_step(timeline, nullptr);
    auto edited = timeline;
    // Scene 4 changes, 0 and 5 trade places, and the scene at index 2 goes. From 0, 1, 2, 3, 4, 5
    // this leaves 5, 1, 3, 4, 0.
    edited.scenes[4].title = "changed";
    std::swap(edited.scenes[0], edited.scenes[5]);
    edited.scenes.erase(edited.scenes.begin() + 2);
    auto second = make_step(edited, &first);

    // Compares addresses, not contents: an equal copy of a scene does not count as shared.
    auto shared_with_first = [&](std::shared_ptr<Scene const> const& scene) {
        for (auto const& other : first.scenes) {
            if (other == scene)
                return true;
        }
        return false;
    };
    std::vector<bool> shared;
    for (auto const& scene : second.scenes)
        shared.push_back(shared_with_first(scene));
    // scene-5, scene-1, scene-3, scene-4 (changed), scene-0
    EXPECT_EQ(shared, (std::vector<bool> { true, true, true, false, true }));
    // Sharing must not alter what a step stands for: the second gives back the edited timeline,
    // and the first still gives the original.
    EXPECT_EQ(timeline_of(second), edited);
    EXPECT_EQ(timeline_of(first), timeline);
    // The change check compares a step with a timeline by content, so a state equal to the step
    // counts as unchanged.
    EXPECT_FALSE(timeline_changed(second, edited));
    EXPECT_TRUE(timeline_changed(first, edited));
}

// One edit more than the history holds: 101 edits make 102 versions, and the step back to version
// 0 has to give way.
TEST_F(HistoryTest, KeepsTheHundredNewestSteps)
{
    std::vector<std::string> versions { timeline_bytes() };
    for (int i = 0; i < 101; ++i) {
        auto edited = edit_timeline(project(), timeline_key, add_scene("Scene " + std::to_string(i)));
        ASSERT_TRUE(edited.ok()) << edited.error().message();
        versions.push_back(timeline_bytes());
    }
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 100, 0 }));
    // Uses up all the steps that are left. Going back 100 from version 101 ends at version 1.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Undo).ok()) << "undo " << i;
    // The oldest step (back to the original file) was dropped.
    EXPECT_EQ(timeline_bytes(), versions[1]);
    EXPECT_EQ(step_history(project(), timeline_key, HistoryDirection::Undo).error(), CoreError::nothing_to_undo());
    // The undone steps all went to the redo side, which holds the full hundred as well.
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 0, 100 }));
}

// The history is first brought to one redo step and no undo step. An edit that was wrongly
// recorded would add an undo step and clear the redo, so either count would give it away.
TEST_F(HistoryTest, EditsThatChangeNothingOrAreRefusedKeepTheHistory)
{
    ASSERT_TRUE(edit_timeline(project(), timeline_key, add_scene("Second")).ok());
    ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Undo).ok());
    ASSERT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 0, 1 }));

    struct Case {
        std::string_view name;
        TimelineOp op;
        bool refused;
    };
    // The first two name the state the sample is already in: option-1 is selected and scene-1 is
    // at index 0. They succeed without a step; the other two name ids that do not exist and are
    // refused.
    std::vector<Case> const cases {
        { "select the selected option", { TimelineOp::SelectOption { "part-1", "option-1" } }, false },
        { "move a scene to its place", { TimelineOp::MoveScene { "scene-1", 0 } }, false },
        { "unknown part", { TimelineOp::RemovePart { "part-9" } }, true },
        { "unknown scene", { TimelineOp::RemoveScene { "scene-9" } }, true },
    };
    for (auto const& c : cases) {
        auto before = timeline_bytes();
        auto edited = edit_timeline(project(), timeline_key, c.op);
        EXPECT_EQ(!edited.ok(), c.refused) << c.name;
        if (!edited.ok()) {
            EXPECT_TRUE(edited.error().is<CoreError::TimelineEditFailed>()) << c.name;
        }
        EXPECT_EQ(timeline_bytes(), before) << c.name;
        EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 0, 1 })) << c.name;
    }
    // A changing edit starts a new branch.
    ASSERT_TRUE(edit_timeline(project(), timeline_key, rename_scene("scene-1", "New")).ok());
    // The new step replaces the redo step, because that one led on from a state the timeline has
    // now left.
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 1, 0 }));
    EXPECT_EQ(step_history(project(), timeline_key, HistoryDirection::Redo).error(), CoreError::nothing_to_redo());
}

// The file and the history must move together: when the write fails, the step has to stay on the
// list it was on, or the next undo would skip a state.
TEST_F(HistoryTest, AFailedSaveKeepsEveryStep)
{
    auto original = timeline_bytes();
    ASSERT_TRUE(edit_timeline(project(), timeline_key, add_scene("Second")).ok());
    auto edited = timeline_bytes();

    // From here on the store answers writes with an I/O error, while reads still work.
    store().fail_writes = true;
    auto refused_edit = edit_timeline(project(), timeline_key, add_scene("Third"));
    ASSERT_FALSE(refused_edit.ok());
    EXPECT_TRUE(refused_edit.error().is<CoreError::Io>());
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 1, 0 }));

    auto refused_undo = step_history(project(), timeline_key, HistoryDirection::Undo);
    ASSERT_FALSE(refused_undo.ok());
    EXPECT_TRUE(refused_undo.error().is<CoreError::Io>());
    // The failed undo left the edited state on disk, and its step is still there to be tried
    // again.
    EXPECT_EQ(timeline_bytes(), edited);
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 1, 0 }));

    // The same undo now succeeds and reaches the original, which shows that the failed attempt
    // used nothing up.
    store().fail_writes = false;
    ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Undo).ok());
    EXPECT_EQ(timeline_bytes(), original);

    // The same again for the other direction: a redo that cannot be written stays a redo step.
    store().fail_writes = true;
    EXPECT_FALSE(step_history(project(), timeline_key, HistoryDirection::Redo).ok());
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 0, 1 }));
    store().fail_writes = false;
    ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Redo).ok());
    EXPECT_EQ(timeline_bytes(), edited);
}

TEST_F(HistoryTest, ChangesMadeByOtherMeansGoOntoTheOtherList)
{
    ASSERT_TRUE(edit_timeline(project(), timeline_key, add_scene("Second")).ok());
    // Built from the sample, so it lacks the scene "Second" and has notes that no edit made. The
    // history knows nothing of this state.
    auto outside = sample_timeline();
    outside.scenes[0].notes = "written by hand";
    write_whole(timeline_file(), write_timeline_json(outside));
    auto by_hand = timeline_bytes();

    // The undo has to read the file as it is now and put that state on the redo list. Had it put
    // the last recorded edit there, the redo would bring "Second" back and lose the handwritten
    // notes.
    ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Undo).ok());
    ASSERT_TRUE(step_history(project(), timeline_key, HistoryDirection::Redo).ok());
    EXPECT_EQ(timeline_bytes(), by_hand);
}

TEST_F(HistoryTest, UnreadableTimelinesLeaveTheHistoryAlone)
{
    ASSERT_TRUE(edit_timeline(project(), timeline_key, add_scene("Second")).ok());
    // Valid JSON, but not a timeline that loads. An undo needs the present state for the other
    // list, so it must stop before it changes anything.
    write_whole(timeline_file(), R"({"type": "timeline", "version": 9})");
    auto undo = step_history(project(), timeline_key, HistoryDirection::Undo);
    ASSERT_FALSE(undo.ok());
    EXPECT_TRUE(undo.error().is<CoreError::TimelineLoadFailed>()) << undo.error().message();
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth { 1, 0 }));
}

// Asking for the depth is a mere look: it answers zero for both counts and must not leave an empty
// history behind for a timeline nobody edited.
TEST_F(HistoryTest, DepthOfAnUneditedTimelineMakesNoEntry)
{
    EXPECT_EQ(depth_of(project(), timeline_key), (HistoryDepth {}));
    EXPECT_TRUE(project().state().histories.empty());
    // The first argument is the undo count and the second the redo count; the expected text also
    // fixes the key order.
    EXPECT_EQ(json::write(history_counts_json(3, 1)), R"({"undo":3,"redo":1})");
}

// A comparison that takes a change for equality could hide an edit, so each case alters one detail
// in a copy of the same scenes.
TEST(ScenesEqual, ComparesNumbersAsNumbers)
{
    auto base = sample_timeline().scenes;
    struct Case {
        // A plain function pointer is enough, since none of the lambdas captures anything.
        std::string_view name;
        void (*change)(Scene&);
        bool equal;
    };
    // Absent and present-but-zero or present-but-empty are different values: a trim start of 0.0
    // is not the same as none, nor is an empty script.
    std::vector<Case> const cases {
        { "same", [](Scene&) {}, true },
        { "trim where none was", [](Scene& s) { s.parts[0].trim_start = 0.0; }, false },
        { "title", [](Scene& s) { s.title = "Other"; }, false },
        { "absent script vs empty", [](Scene& s) { s.script = ""; }, false },
        { "option label", [](Scene& s) { s.parts[0].options[1].label.reset(); }, false },
        { "extra key", [](Scene& s) { s.extra["x"] = json::Value(1); }, false },
        { "NaN duration", [](Scene& s) { s.duration = std::nan(""); }, false },
    };
    for (auto const& c : cases) {
        auto changed = base;
        c.change(changed[0]);
        EXPECT_EQ(scenes_equal(base, changed), c.equal) << c.name;
    }
    auto zero = base;
    auto negative = base;
    zero[0].duration = 0.0;
    negative[0].duration = -0.0;
    // Numbers are compared by value and not by their bits, so the sign of a zero makes no
    // difference.
    EXPECT_TRUE(scenes_equal(zero, negative));
    auto nan = base;
    nan[0].duration = std::nan("");
    // The same list on both sides and still unequal, because NaN does not equal itself. A shortcut
    // that answers true for the same object would break this.
    EXPECT_FALSE(scenes_equal(nan, nan));
}

}
}

#include "batch/batch.h"

#include "../history/timeline_fixture.h"
#include "batch/media_import.h"
#include "history/timeline_file.h"
#include "history/timeline_history.h"

#include "test_support/loopback_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

constexpr std::string_view png_data_url = "data:image/png;base64,UE5H";
constexpr std::string_view timeline_path = "media/Video";

BatchScene scene_item(std::string title, std::vector<std::string> part_names = {}, std::vector<BatchPart> parts = {})
{
    BatchScene item;
    item.scene.title = std::move(title);
    for (auto& name : part_names)
        item.scene.parts.push_back({ std::move(name), false });
    item.parts = std::move(parts);
    return item;
}

OptionSource source(std::string text, std::optional<std::string> label = std::nullopt)
{
    return { std::move(text), NewOption { "ignored", std::move(label), std::nullopt, std::nullopt } };
}

std::vector<std::string> files_under(std::filesystem::path const& folder)
{
    std::vector<std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class BatchTest : public TimelineProject {
protected:
    HistoryDepth depth() const
    {
        auto got = history_depth(project(), timeline_path);
        EXPECT_TRUE(got.ok());
        return got.ok() ? got.value() : HistoryDepth {};
    }
    std::filesystem::path media() const { return root() / timeline_key / "media"; }
    Timeline on_disk() const
    {
        auto loaded = load_timeline(project(), timeline_path);
        EXPECT_TRUE(loaded.ok());
        return loaded.ok() ? loaded.value() : Timeline {};
    }
};

TEST_F(BatchTest, ImportsIntoPartFoldersAsOneUndoStep)
{
    LoopbackServer server;
    server.route("/art/still", { 200, "image/jpeg", "JPEG", {}, {} });
    auto original = timeline_bytes();
    std::vector<BatchScene> items {
        scene_item("Intro", { "Visual", "Voice" },
            { BatchPart { 1.23456, { source(std::string(png_data_url), "first"), source(server.url("/art/still")) } },
                BatchPart { 0.0, { source(server.url("/art/still")) } } }),
        scene_item("Outro"),
    };
    auto done = run_batch(project(), timeline_path, items);
    ASSERT_TRUE(done.ok()) << done.error().error.message();
    EXPECT_EQ(done.value().scene_ids, (std::vector<std::string> { "scene-2", "scene-3" }));
    EXPECT_EQ(done.value().timeline, on_disk());

    auto const& intro = done.value().timeline.scenes[1];
    ASSERT_EQ(intro.parts.size(), 2u);
    auto const& visual = intro.parts[0];
    EXPECT_EQ(visual.id, "part-2");
    ASSERT_EQ(visual.options.size(), 2u);
    EXPECT_EQ(visual.options[0].path, "media/Video/media/part-2/media.png");
    EXPECT_EQ(visual.options[0].label, "first");
    EXPECT_EQ(visual.options[1].path, "media/Video/media/part-2/still.jpg");
    EXPECT_EQ(visual.selected_option_id, visual.options[0].id);
    EXPECT_EQ(visual.trim_start, 1.235);
    EXPECT_EQ(intro.parts[1].options[0].path, "media/Video/media/part-3/still.jpg");
    EXPECT_FALSE(intro.parts[1].trim_start.has_value());
    EXPECT_EQ(read_whole(media() / "part-2/media.png"), "PNG");
    EXPECT_EQ(read_whole(media() / "part-3/still.jpg"), "JPEG");

    EXPECT_EQ(depth(), (HistoryDepth { 1, 0 }));
    ASSERT_TRUE(step_history(project(), timeline_path, HistoryDirection::Undo).ok());
    EXPECT_EQ(timeline_bytes(), original);
}

TEST_F(BatchTest, ItemsApplyInOrderAndEmptyBatchesChangeNothing)
{
    auto original = timeline_bytes();
    auto empty = run_batch(project(), timeline_path, {});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().scene_ids.empty());
    EXPECT_EQ(timeline_bytes(), original);
    EXPECT_EQ(depth(), (HistoryDepth { 0, 0 }));

    std::vector<BatchScene> items;
    for (auto title : { "A", "B", "C" }) {
        items.push_back(scene_item(title));
        items.back().scene.index = 0;
    }
    for (int i = 0; i < 7; ++i)
        items.push_back(scene_item("Tail " + std::to_string(i)));
    auto done = run_batch(project(), timeline_path, items);
    ASSERT_TRUE(done.ok()) << done.error().error.message();
    std::vector<std::string> titles;
    for (auto const& scene : done.value().timeline.scenes)
        titles.push_back(scene.title.value_or(""));
    ASSERT_EQ(titles.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
        (std::vector<std::string> { "C", "B", "A", "Opening" }));
    EXPECT_EQ(depth(), (HistoryDepth { 1, 0 }));
    ASSERT_TRUE(step_history(project(), timeline_path, HistoryDirection::Undo).ok());
    EXPECT_EQ(timeline_bytes(), original);
}

TEST_F(BatchTest, FailuresLeaveNoFilesBehind)
{
    write_whole(root() / "pics/kept.png", "KEPT");
    auto original = timeline_bytes();
    struct Case {
        std::string_view name;
        std::vector<BatchScene> items;
        std::optional<std::size_t> item;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({ "blank part name before any import",
        { scene_item("Fine", { "Visual" }, { BatchPart { std::nullopt, { source(std::string(png_data_url)) } } }),
            scene_item("Bad", { "Visual", " " }, { BatchPart { std::nullopt, { source(std::string(png_data_url)) } } }) },
        1, CoreError(TimelineEditError { TimelineEditError::PartNeedsName {} }).message() });
    cases.push_back({ "third of five sources fails",
        { scene_item("One", { "Visual" },
              { BatchPart { std::nullopt,
                  { source(std::string(png_data_url)), source("pics/kept.png"), source("pics/none.png"),
                      source(std::string(png_data_url)), source(std::string(png_data_url)) } } }) },
        0, "pics/none.png" });
    cases.push_back({ "trim that is not a number",
        { scene_item("One", { "Visual" }, { BatchPart { std::nan(""), { source(std::string(png_data_url)) } } }) }, 0,
        "trimStart" });
    cases.push_back({ "bad base64 in the second scene",
        { scene_item("One", { "Visual" }, { BatchPart { std::nullopt, { source(std::string(png_data_url)) } } }),
            scene_item("Two", { "Visual" }, { BatchPart { std::nullopt, { source("data:;base64,%%%") } } }) },
        1, "the data URL is not valid base64: " });
    for (auto const& c : cases) {
        auto done = run_batch(project(), timeline_path, c.items);
        ASSERT_FALSE(done.ok()) << c.name;
        EXPECT_EQ(done.error().item, c.item) << c.name;
        EXPECT_NE(done.error().error.message().find(c.message), std::string::npos)
            << c.name << ": " << done.error().error.message();
        EXPECT_EQ(timeline_bytes(), original) << c.name;
        EXPECT_EQ(files_under(media()), std::vector<std::string> {}) << c.name;
        EXPECT_EQ(read_whole(root() / "pics/kept.png"), "KEPT") << c.name;
        EXPECT_EQ(depth(), (HistoryDepth { 0, 0 })) << c.name;
    }
    // The emptied part folders went with their files.
    EXPECT_FALSE(std::filesystem::exists(media() / "part-2"));
}

TEST_F(BatchTest, AFailedBatchKeepsAnotherImportOfTheSameName)
{
    // Another import lands in the same part folder while this batch writes
    // its first file; the batch then fails and removes only its own file.
    std::optional<Result<ImportedSource>> other;
    store().before_write = [&](std::string_view) {
        other = import_media_source(project(), "data:image/png;base64,aGVsbG8=", "media/Video/media/part-2", std::nullopt);
    };
    std::vector<BatchScene> items { scene_item("One", { "Visual" },
        { BatchPart { std::nullopt, { source(std::string(png_data_url)), source("pics/none.png") } } }) };
    auto done = run_batch(project(), timeline_path, items);
    ASSERT_FALSE(done.ok());
    ASSERT_TRUE(other && other->ok());
    EXPECT_EQ(other->value().path, "media/Video/media/part-2/media.png");
    EXPECT_EQ(files_under(media()), (std::vector<std::string> { "part-2/media.png" }));
    EXPECT_EQ(read_whole(root() / other->value().path), "hello");
}

TEST_F(BatchTest, ChangesBetweenPlanAndCommit)
{
    LoopbackServer server;
    struct Case {
        std::string_view name;
        TimelineOp meanwhile;
        bool fails;
    };
    std::vector<Case> const cases {
        { "title changed", { TimelineOp::UpdateScene { "scene-1", std::string("Changed"), {}, {}, {} } }, false },
        { "scene added", { TimelineOp::AddScene { {}, std::string("Theirs"), {}, {}, {}, {} } }, true },
    };
    for (auto const& c : cases) {
        server.route("/still.png", { 200, "image/png", "PNG", {}, [&] {
            auto edited = edit_timeline(project(), timeline_path, c.meanwhile);
            EXPECT_TRUE(edited.ok()) << c.name;
        } });
        auto before = on_disk();
        auto files_before = files_under(media());
        std::vector<BatchScene> items { scene_item("Mine", { "Visual" },
            { BatchPart { std::nullopt, { source(server.url("/still.png")) } } }) };
        auto done = run_batch(project(), timeline_path, items);
        if (c.fails) {
            ASSERT_FALSE(done.ok()) << c.name;
            EXPECT_FALSE(done.error().item.has_value());
            EXPECT_EQ(done.error().error,
                CoreError::io("the timeline changed while the batch was being prepared; try again"));
            EXPECT_EQ(files_under(media()), files_before) << c.name;
            EXPECT_EQ(on_disk().scenes.size(), before.scenes.size() + 1) << c.name;
            continue;
        }
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.error().error.message();
        EXPECT_EQ(done.value().timeline.scenes[0].title, "Changed");
        EXPECT_EQ(done.value().timeline.scenes.back().title, "Mine");
    }
}

// Another agent's scene between the plan and the commit moves the ids on;
// a batch that imported nothing has no files in the planned parts' folders,
// so it is committed with the ids the timeline gives it now.
TEST_F(BatchTest, ABatchWithoutImportsCommitsOverAnotherAgentsScene)
{
    std::vector<BatchScene> items { scene_item("Mine", { "Visual" }), scene_item("Also mine") };
    auto copy = on_disk();
    auto planned = plan_batch(copy, items, nullptr);
    ASSERT_TRUE(planned.ok());
    auto theirs = edit_timeline(project(), timeline_path, { TimelineOp::AddScene { {}, std::string("Theirs"), {}, {}, {}, { { "Visual", false } } } });
    ASSERT_TRUE(theirs.ok());
    auto const steps = depth();

    auto committed = commit_batch(project(), timeline_key, items, ImportedPaths(items.size()), planned.value());
    ASSERT_TRUE(committed.ok()) << committed.error().error.message();
    EXPECT_NE(committed.value().planned, planned.value());
    std::vector<std::string> titles;
    for (auto const& scene : on_disk().scenes)
        titles.push_back(scene.title.value_or(""));
    EXPECT_EQ(titles.back(), "Also mine");
    EXPECT_EQ(titles[titles.size() - 2], "Mine");
    EXPECT_EQ(titles[titles.size() - 3], "Theirs");
    EXPECT_EQ(committed.value().planned[0].scene_id, on_disk().scenes[titles.size() - 2].id);
    EXPECT_EQ(depth().undo, steps.undo + 1);
}

TEST_F(BatchTest, EntriesBeyondTheScenesPartsAreIgnored)
{
    std::vector<BatchScene> items { scene_item("One", { "Visual" },
        { BatchPart { std::nullopt, { source(std::string(png_data_url)) } },
            BatchPart { std::nullopt, { source("pics/none.png") } } }) };
    auto done = run_batch(project(), timeline_path, items);
    ASSERT_TRUE(done.ok()) << done.error().error.message();
    EXPECT_EQ(files_under(media()), (std::vector<std::string> { "part-2/media.png" }));
}

}
}

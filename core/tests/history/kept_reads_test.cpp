// A timeline read through the project's kept reads must be the one the
// file holds now, whoever changed the file and however little its size and
// time tell: only a file with the very bytes of the last read is served
// from memory.

#include "history/timeline_file.h"
#include "history/timeline_history.h"
#include "timeline_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarnwick::testing {
namespace {

using KeptReads = TimelineProject;

Timeline opened_plainly(Project const& project, std::string_view path)
{
    auto opened = open_timeline(*project.state().store, path);
    EXPECT_TRUE(opened.ok()) << opened.error().message();
    return opened.ok() ? std::move(opened.value().timeline) : Timeline {};
}

TEST_F(KeptReads, AnUnchangedFileIsParsedOnce)
{
    auto first = open_kept_timeline(project().state(), timeline_key);
    ASSERT_TRUE(first.ok()) << first.error().message();
    auto again = open_kept_timeline(project().state(), "media/Video/metadata.json");
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(again.value().key, timeline_key);
    EXPECT_EQ(again.value().timeline, first.value().timeline);
    EXPECT_EQ(*again.value().timeline, opened_plainly(project(), timeline_key));
}

// An editor outside that writes in place, keeping the length, within the
// same tick of the clock: neither size nor time shows the change.
TEST_F(KeptReads, AChangeOfTheSameSizeAndTimeIsSeen)
{
    ASSERT_TRUE(open_kept_timeline(project().state(), timeline_key).ok());
    auto const time = std::filesystem::last_write_time(timeline_file());
    auto bytes = timeline_bytes();
    auto const title = bytes.find("Opening");
    ASSERT_NE(title, std::string::npos);
    bytes.replace(title, 7, "Closing");
    write_whole(timeline_file(), bytes);
    std::filesystem::last_write_time(timeline_file(), time);

    auto changed = open_kept_timeline(project().state(), timeline_key);
    ASSERT_TRUE(changed.ok()) << changed.error().message();
    EXPECT_EQ(changed.value().timeline->scenes.at(0).title, "Closing");
    EXPECT_EQ(*changed.value().timeline, opened_plainly(project(), timeline_key));
}

TEST_F(KeptReads, EditsAndBrokenFilesAreSeen)
{
    ASSERT_TRUE(open_kept_timeline(project().state(), timeline_key).ok());
    TimelineOp::UpdateScene update;
    update.scene_id = "scene-1";
    update.title = "Edited";
    ASSERT_TRUE(edit_timeline(project(), timeline_key, TimelineOp { update }).ok());
    auto edited = open_kept_timeline(project().state(), timeline_key);
    ASSERT_TRUE(edited.ok()) << edited.error().message();
    EXPECT_EQ(edited.value().timeline->scenes.at(0).title, "Edited");

    write_whole(timeline_file(), R"({"type":"timeline","version":4,"id":"t","scenes":[)");
    auto broken = open_kept_timeline(project().state(), timeline_key);
    ASSERT_FALSE(broken.ok());
    auto plain = open_timeline(*project().state().store, timeline_key);
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(broken.error().message(), plain.error().message());

    std::filesystem::remove(timeline_file());
    EXPECT_FALSE(open_kept_timeline(project().state(), timeline_key).ok());
}

// More timelines than are kept: each read still answers its own file.
TEST_F(KeptReads, ManyTimelinesEachAnswerTheirOwn)
{
    for (std::size_t round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < TimelineReads::capacity * 2; ++i) {
            auto timeline = sample_timeline();
            timeline.id = "timeline-" + std::to_string(i);
            auto const folder = "Cut " + std::to_string(i);
            write_whole(root() / folder / "metadata.json", write_timeline_json(timeline));
            auto opened = open_kept_timeline(project().state(), folder);
            ASSERT_TRUE(opened.ok()) << opened.error().message();
            EXPECT_EQ(opened.value().timeline->id, timeline.id);
        }
    }
}

}
}

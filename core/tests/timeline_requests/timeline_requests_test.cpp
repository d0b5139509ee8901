#include "../history/timeline_fixture.h"

#include "requests/dispatcher.h"
#include "requests/recording_requests.h"
#include "requests/timeline_requests.h"
#include "project/project.h"
#include "timeline/timeline.h"
#include "timeline/timeline_json.h"

#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

using testing::read_whole;
using testing::write_whole;

// One scene, one part with two options, the first selected.
Timeline cut_timeline()
{
    Timeline timeline = testing::sample_timeline();
    timeline.id = "cut";
    return timeline;
}

// line-2 already holds a take numbered 7, so new take ids continue from 8
// whichever line they are for; take-x and a bare "take-" do not count.
constexpr std::string_view script_json = R"({
  "type": "recording",
  "version": 1,
  "id": "script",
  "nextLine": 3,
  "lines": [
    {"id": "line-1", "text": "First words"},
    {"id": "line-2", "text": "Second words", "takes": [
      {"id": "take-7", "path": "takes/line-2/take-01.wav", "duration": 1.0, "recordedAt": "r", "text": "Second words"},
      {"id": "take-x", "path": "takes/line-2/take-02.wav", "duration": 1.0, "recordedAt": "r", "text": "Second words"},
      {"id": "take-", "path": "takes/line-2/take-03.wav", "duration": 1.0, "recordedAt": "r", "text": "Second words"}
    ]}
  ]
}
)";

std::string quoted(std::string_view text)
{
    std::string out;
    json::write_string(out, text);
    return out;
}

// A real project folder "work" (timeline media/Cut, recording Script, plain
// folder notes) and its side-file folder in a temporary folder.
class TimelineRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_original_timeline = write_timeline_json(cut_timeline());
        write_whole(root() / "media/Cut/metadata.json", m_original_timeline);
        write_whole(root() / "Script/metadata.json", script_json);
        fs::create_directories(root() / "notes");
        reopen();
    }

    void TearDown() override { m_project.reset(); }

    fs::path root() const { return temp() / "work"; }
    fs::path temp() const { return m_temp.path(); }
    std::string timeline_bytes() const { return read_whole(root() / "media/Cut/metadata.json"); }
    std::string script_bytes() const { return read_whole(root() / "Script/metadata.json"); }
    std::string const& original_timeline() const { return m_original_timeline; }

    // The compact answer, or the error text prefixed with "error: ".
    std::string ask(std::string const& request) const
    {
        auto answer = handle_request(*m_project, request);
        if (!answer.ok())
            return "error: " + answer.error().message;
        return answer.value();
    }

    void reopen()
    {
        auto loaded = load_project(root().string(), (temp() / "config" / "reviews").string());
        ASSERT_TRUE(loaded.ok()) << loaded.error().text;
        m_project = std::make_unique<Project>(std::move(loaded).value());
    }

    std::string history() const { return ask(R"({"request": "timelineHistory", "path": "media/Cut"})"); }

private:
    testing::TempFolder m_temp;
    std::string m_original_timeline;
    std::unique_ptr<Project> m_project;
};

constexpr char const* ADD_SCENE
    = R"({"request": "editTimeline", "path": "media/Cut", "op": {"op": "addScene", "title": "Second"}})";

TEST_F(TimelineRequests, LoadAnswersTheTimelineForTheFolderOrItsFile)
{
    auto expected = json::write(timeline_to_json(cut_timeline()).canonical());
    EXPECT_EQ(ask(R"({"request": "loadTimeline", "path": "media/Cut"})"), expected);
    EXPECT_EQ(ask(R"({"request": "loadTimeline", "path": "media\\Cut\\metadata.json"})"), expected);
    EXPECT_EQ(timeline_bytes(), original_timeline());
}

TEST_F(TimelineRequests, EditAnswersTheSavedTimelineAndWhatItDid)
{
    auto answer = ask(ADD_SCENE);
    ASSERT_TRUE(answer.starts_with(R"({"applied":{"id":"scene-2","kind":"scene"},"timeline":{)")) << answer;

    auto saved = ask(R"({"request": "loadTimeline", "path": "media/Cut"})");
    EXPECT_EQ(answer, R"({"applied":{"id":"scene-2","kind":"scene"},"timeline":)" + saved + "}");
    EXPECT_NE(timeline_bytes(), original_timeline());
}

TEST_F(TimelineRequests, UndoAndRedoRestoreTheExactFileAndCountTheSteps)
{
    EXPECT_EQ(history(), R"({"redo":0,"undo":0})");
    auto loaded = ask(R"({"request": "loadTimeline", "path": "media/Cut"})");

    ASSERT_FALSE(ask(ADD_SCENE).starts_with("error"));
    auto edited = timeline_bytes();
    auto edited_answer = ask(R"({"request": "loadTimeline", "path": "media/Cut"})");
    EXPECT_EQ(history(), R"({"redo":0,"undo":1})");

    EXPECT_EQ(ask(R"({"request": "undoTimeline", "path": "media/Cut/metadata.json"})"), loaded);
    EXPECT_EQ(timeline_bytes(), original_timeline());
    EXPECT_EQ(history(), R"({"redo":1,"undo":0})");

    EXPECT_EQ(ask(R"({"request": "redoTimeline", "path": "media/Cut"})"), edited_answer);
    EXPECT_EQ(timeline_bytes(), edited);
    EXPECT_EQ(history(), R"({"redo":0,"undo":1})");
}

TEST_F(TimelineRequests, AnEditThatChangesNothingKeepsBothStacks)
{
    ASSERT_FALSE(ask(ADD_SCENE).starts_with("error"));
    ASSERT_FALSE(ask(R"({"request": "undoTimeline", "path": "media/Cut"})").starts_with("error"));
    ASSERT_EQ(history(), R"({"redo":1,"undo":0})");

    // option-1 is already the selection.
    auto answer = ask(R"({"request": "editTimeline", "path": "media/Cut",
        "op": {"op": "selectOption", "partId": "part-1", "optionId": "option-1"}})");
    EXPECT_TRUE(answer.starts_with(R"({"applied":{"id":"option-1","kind":"option"},"timeline":{)")) << answer;
    EXPECT_EQ(history(), R"({"redo":1,"undo":0})");

    EXPECT_TRUE(ask(R"({"request": "editTimeline", "path": "media/Cut", "op": {"op": "removeScene", "sceneId": "nope"}})")
                    .starts_with("error"));
    EXPECT_EQ(history(), R"({"redo":1,"undo":0})");
    EXPECT_EQ(timeline_bytes(), original_timeline());
}

TEST_F(TimelineRequests, OpeningTheFolderAgainStartsWithNoHistory)
{
    ASSERT_FALSE(ask(ADD_SCENE).starts_with("error"));
    ASSERT_EQ(history(), R"({"redo":0,"undo":1})");
    reopen();
    EXPECT_EQ(history(), R"({"redo":0,"undo":0})");
    EXPECT_EQ(ask(R"({"request": "undoTimeline", "path": "media/Cut"})"),
        "error: there is nothing to undo on this timeline");
}

TEST_F(TimelineRequests, RefusalsAnswerTheirTextAndChangeNothing)
{
    struct Case {
        char const* name;
        std::string request;
        std::string expected;
    };
    std::vector<Case> const cases = {
        { "undo with no step", R"({"request": "undoTimeline", "path": "media/Cut"})",
            "error: there is nothing to undo on this timeline" },
        { "redo with no step", R"({"request": "redoTimeline", "path": "media/Cut"})",
            "error: there is nothing to redo on this timeline" },
        { "refused op", R"({"request": "editTimeline", "path": "media/Cut", "op": {"op": "removeScene", "sceneId": "scene-9"}})",
            R"(error: there is no scene "scene-9" in this timeline)" },
        { "history of a plain folder", R"({"request": "timelineHistory", "path": "notes"})",
            R"(error: "notes" is not a timeline)" },
        { "history of a recording", R"({"request": "timelineHistory", "path": "Script/metadata.json"})",
            R"(error: "Script" is not a timeline)" },
        { "history of a missing folder", R"({"request": "timelineHistory", "path": "media/Gone"})",
            R"(error: "media/Gone" does not exist)" },
        { "edit leaving the project", R"({"request": "editTimeline", "path": "../x", "op": {"op": "removeScene", "sceneId": "s"}})",
            R"(error: "../x" leaves the project folder)" },
        { "load of a recording", R"({"request": "loadTimeline", "path": "Script"})", R"(error: "Script" is not a timeline)" },
        { "recording load of a timeline", R"({"request": "loadRecording", "path": "media/Cut"})",
            R"(error: "media/Cut" is not a recording)" },
        { "recording edit refused", R"({"request": "editRecording", "path": "Script", "op": {"op": "removeLine", "lineId": "line-2"}})",
            R"(error: line "line-2" has 3 takes recorded; its takes stay with it, so it can't be removed (archive the whole recording instead))" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ask(c.request), c.expected) << c.name;
        EXPECT_EQ(history(), R"({"redo":0,"undo":0})") << c.name;
    }
    EXPECT_EQ(timeline_bytes(), original_timeline());
    EXPECT_EQ(script_bytes(), script_json);
}

TEST_F(TimelineRequests, ALockIsUsableAgainAfterAFailedRequest)
{
    EXPECT_TRUE(ask(R"({"request": "timelineHistory", "path": "notes"})").starts_with("error"));
    EXPECT_TRUE(ask(R"({"request": "undoTimeline", "path": "media/Cut"})").starts_with("error"));
    EXPECT_FALSE(ask(ADD_SCENE).starts_with("error"));
    // Refused after the recording lock is taken.
    EXPECT_EQ(ask(R"({"request": "addTake", "path": "Nope", "lineId": "line-1", "audio": "UklGRg==", "duration": 1})"),
        R"(error: "Nope" does not exist)");
    EXPECT_FALSE(ask(R"({"request": "editRecording", "path": "Script", "op": {"op": "addLine", "text": "x"}})")
                     .starts_with("error"));
}

TEST_F(TimelineRequests, RecordingsLoadAndEditThroughTheWire)
{
    auto loaded = ask(R"({"request": "loadRecording", "path": "Script/metadata.json"})");
    ASSERT_TRUE(loaded.starts_with(R"({"id":"script","lines":[{"id":"line-1","takes":[],"text":"First words"})")) << loaded;

    auto answer = ask(R"({"request": "editRecording", "path": "Script",
        "op": {"op": "addLine", "index": 0, "text": "  New words  "}})");
    auto saved = ask(R"({"request": "loadRecording", "path": "Script"})");
    EXPECT_EQ(answer, R"({"applied":{"id":"line-3","kind":"line"},"recording":)" + saved + "}");
    EXPECT_TRUE(saved.starts_with(R"({"id":"script","lines":[{"id":"line-3","takes":[],"text":"New words"})")) << saved;
    EXPECT_NE(script_bytes().find("\"nextLine\": 4"), std::string::npos) << script_bytes();

    // An edit that changes nothing still answers, with the kind nothing.
    auto moved = ask(R"({"request": "editRecording", "path": "Script",
        "op": {"op": "moveLine", "lineId": "line-3", "index": 0}})");
    EXPECT_EQ(moved, R"({"applied":{"kind":"nothing"},"recording":)" + saved + "}");
}

// A real WAV from sox, sent the way the window sends it: base64 text made
// by the base64 tool.
class TakeRequests : public TimelineRequests {
protected:
    void SetUp() override
    {
        TimelineRequests::SetUp();
        auto wav = temp() / "take.wav";
        auto b64 = temp() / "take.b64";
        std::string make = "sox -n -r 48000 -c 1 '" + wav.string() + "' synth 0.2 sine 440";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        std::string encode = "base64 -w 0 '" + wav.string() + "' > '" + b64.string() + "'";
        ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
        m_wav = read_whole(wav);
        m_audio = read_whole(b64);
        ASSERT_GT(m_wav.size(), 44u);
    }

    std::string add_take(std::string_view path, std::string_view line, std::string_view audio, std::string_view rest)
    {
        return ask(R"({"request": "addTake", "path": )" + quoted(path) + R"(, "lineId": )" + quoted(line)
            + R"(, "audio": )" + quoted(audio) + std::string(rest) + "}");
    }
    std::string add_take(std::string_view line, std::string_view rest = R"(, "duration": 0.2)")
    {
        return add_take("Script", line, m_audio, rest);
    }

    std::string const& wav() const { return m_wav; }
    std::string const& audio() const { return m_audio; }

private:
    std::string m_wav;
    std::string m_audio;
};

TEST_F(TakeRequests, StoresTheWavByteForByteAndAnswersTheRecordingEdit)
{
    auto answer = add_take("line-1",
        R"(, "duration": 0.2, "recordedAt": "2026-12-21T15:00:00Z", "text": " \t ", "peaks": [0, 50, 100, 101, 255])");

    EXPECT_EQ(read_whole(root() / "Script/takes/line-1/take-01.wav"), wav());
    auto take = R"({"duration":0.2,"id":"take-8","path":"takes/line-1/take-01.wav","peaks":[0,50,100,100,100],)"
                R"("recordedAt":"2026-12-21T15:00:00Z","text":"First words"})";
    auto line1 = std::string(R"({"id":"line-1","takes":[)") + take + R"(],"text":"First words"})";
    auto saved = ask(R"({"request": "loadRecording", "path": "Script"})");
    EXPECT_EQ(answer, R"({"applied":{"id":"take-8","kind":"take"},"recording":)" + saved + "}");
    EXPECT_NE(answer.find(line1), std::string::npos) << answer;
}

TEST_F(TakeRequests, FileNumbersCountFromTheLinesTakesAndSkipWhatExists)
{
    // line-2 holds three takes; take-04.wav is already on disk.
    write_whole(root() / "Script/takes/line-2/take-04.wav", "old");
    auto answer = add_take("line-2", R"(, "duration": 1.5, "text": "  read differently  ", "recordedAt": "")");
    ASSERT_FALSE(answer.starts_with("error")) << answer;
    EXPECT_EQ(read_whole(root() / "Script/takes/line-2/take-04.wav"), "old");
    EXPECT_EQ(read_whole(root() / "Script/takes/line-2/take-05.wav"), wav());
    EXPECT_NE(answer.find(R"("id":"take-8","path":"takes/line-2/take-05.wav","recordedAt":"","text":"  read differently  ")"),
        std::string::npos)
        << answer;

    auto next = add_take("line-1");
    EXPECT_TRUE(next.starts_with(R"({"applied":{"id":"take-9","kind":"take"})")) << next;
}

TEST_F(TakeRequests, RefusalsAnswerTheirTextAndLeaveTheRecording)
{
    struct Case {
        char const* name;
        std::string line;
        std::string audio;
        std::string rest;
        std::string expected;
    };
    std::vector<Case> const cases = {
        { "line break in the audio", "line-1", "UklG\nRkY=", R"(, "duration": 1)",
            "error: the take's audio is not base64: Invalid symbol 10, offset 4." },
        { "audio not padded", "line-1", "UklGR", R"(, "duration": 1)",
            "error: the take's audio is not base64: Invalid input length: 5" },
        { "empty audio", "line-1", "", R"(, "duration": 1)", "error: a take must be longer than nothing" },
        { "zero duration", "line-1", "UklGRg==", R"(, "duration": 0)", "error: a take must be longer than nothing" },
        { "negative zero duration", "line-1", "UklGRg==", R"(, "duration": -0.0)",
            "error: a take must be longer than nothing" },
        { "negative duration", "line-1", "UklGRg==", R"(, "duration": -2)", "error: a take must be longer than nothing" },
        { "line id with a slash", " a/b ", "UklGRg==", R"(, "duration": 1)",
            R"(error: " a/b " is not a usable name: it cannot contain / or \, or be . or ..)" },
        { "line id dot dot", "..", "UklGRg==", R"(, "duration": 1)",
            R"(error: ".." is not a usable name: it cannot contain / or \, or be . or ..)" },
        { "line id of spaces", "   ", "UklGRg==", R"(, "duration": 1)", "error: a name cannot be empty" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(add_take("Script", c.line, c.audio, c.rest), c.expected) << c.name;
        EXPECT_FALSE(fs::exists(root() / "Script/takes")) << c.name;
    }
    EXPECT_EQ(script_bytes(), script_json);
}

TEST_F(TakeRequests, ATakeForAMissingLineIsKeptAndNamed)
{
    write_whole(root() / "Script/takes/line-9/take.wav", "earlier");
    auto answer = add_take("line-9");
    EXPECT_EQ(answer,
        R"(error: line "line-9" was taken out of the recording while it was being read, so this take is on no line. )"
        R"(Its file is kept, as Script/takes/line-9/take 2.wav)");
    EXPECT_EQ(read_whole(root() / "Script/takes/line-9/take 2.wav"), wav());
    EXPECT_EQ(read_whole(root() / "Script/takes/line-9/take.wav"), "earlier");
    EXPECT_EQ(script_bytes(), script_json);
}

TEST_F(TakeRequests, PlacesThatCannotHoldATakeAreRefused)
{
    write_whole(root() / "Script/takes/line-1", "a file where the folder goes");
    EXPECT_EQ(add_take("line-1"), R"(error: "Script/takes/line-1" is not a folder)");

    write_whole(root() / ".archive/Old/metadata.json", script_json);
    EXPECT_EQ(add_take(".archive/Old", "line-1", audio(), R"(, "duration": 0.2)"),
        R"(error: ".archive" is reserved for the project's archive; choose another name (archiving something puts it there))");
    EXPECT_FALSE(fs::exists(root() / ".archive/Old/takes"));
    EXPECT_EQ(script_bytes(), script_json);
}

}
}

/*
 * Runs edits, line batches and new takes against a recording's metadata.json and checks the
 * answer, the stored document and the take files together. Most tests share a fixture that puts
 * one small script into a memory store; others build their own project, over a store whose
 * document writes can fail or over a real folder. The checks follow one pattern: on success the
 * stored text equals recording_json_text of the returned recording, and on refusal the document
 * keeps its old bytes. The tests on disk repeat the main take paths with real files and add takes
 * sent from several threads.
 */
#include "recording/recording_changes.h"

#include "recording/recording_json.h"
#include "recording/recording_store.h"
#include "store/disk_store.h"
#include "store/memory_store.h"

#include "test_support/files.h"
#include "test_support/forwarding_store.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tarnwick {
namespace {

// The starting numbers matter to the expected ids below. nextLine is 3, so the first added line
// becomes line-3. The takes are take-1 to take-3, all on line-2, so the next take anywhere in the
// recording is take-4, even on line-1, which has none.
constexpr std::string_view script_json = R"({"type": "recording", "id": "rec", "nextLine": 3, "lines": [
    {"id": "line-1", "text": "First words"},
    {"id": "line-2", "text": "Second words", "takes": [
        {"id": "take-1", "path": "takes/line-2/take-01.wav", "duration": 1},
        {"id": "take-2", "path": "takes/line-2/take-02.wav", "duration": 1},
        {"id": "take-3", "path": "takes/line-2/take-03.wav", "duration": 1}]}]})";

// Gives a take that add_take accepts, so a test changes just the value it is about. The text is
// blank by default, which makes the stored take use the words of its line, and the second peak,
// 200, is stored as 100.
TakeInput take(double duration = 1.5, std::string text = "")
{
    TakeInput input;
    input.recorded_at = "2026-12-21T12:00:00Z";
    input.text = std::move(text);
    input.peaks = { 10, 200 };
    input.duration = duration;
    return input;
}

// Passes everything to a memory store, except that writes of documents can
// be made to fail.
class FailingDocumentStore final : public testing::ForwardingStore {
public:
    // Hands over to the private constructor so that one memory store can be passed to the base and
    // bound to `inner` as well.
    FailingDocumentStore()
        : FailingDocumentStore(std::make_shared<MemoryStore>())
    {
    }

    bool fail_documents { false };
    // The memory store behind the wrapper, under its concrete type. Tests use it to prepare and
    // inspect files without passing through the failing write.
    MemoryStore const& inner;

    IoResult<void> write(std::string_view path, std::string_view bytes) const override
    {
        // The path is matched by its ending, so the document of a recording in any folder fails
        // while take audio still gets through.
        if (fail_documents && path.ends_with("metadata.json"))
            return IoError::from_os(28, "No space left on device");
        return ForwardingStore::write(path, bytes);
    }

private:
    explicit FailingDocumentStore(std::shared_ptr<MemoryStore const> memory)
        : ForwardingStore(memory)
        , inner(*memory)
    {
    }
};

// A project state over a store of our choosing.
template<typename S>
struct StateOver {
    // Kept under its own type S beside the state, so tests can reach members such as keys() or
    // fail_documents on the same object that the code under test uses through state.store.
    std::shared_ptr<S> store { std::make_shared<S>() };
    ProjectState state;
    StateOver() { state.store = store; }
};

// Each test gets a new fixture object, and with it a new memory store holding just the script, so
// files and ids from one test never shift the numbers in another.
class RecordingChanges : public ::testing::Test {
protected:
    void SetUp() override { put("rec/metadata.json", script_json); }

    void put(std::string_view path, std::string_view bytes) { ASSERT_TRUE(m_store.write(path, bytes).ok()); }
    // Returns the raw stored text, not a parsed recording. Comparing it with script_json therefore
    // also notices a rewrite that would leave the meaning unchanged.
    std::string document() { return m_store.read("rec/metadata.json").value(); }

    // The default audio is a few letters, not a real WAV: these tests rely on add_take storing the
    // bytes as given, and some pass just "x".
    Result<RecordingEdit> add(std::string_view line, std::string_view audio = "RIFF....WAVE", TakeInput input = take())
    {
        return add_take(m_project.state, "rec", line, audio, std::move(input));
    }
    // Turns either outcome into text. If a call that should be refused succeeds, the failed
    // comparison then shows "ok" and the new id instead of stopping on a missing error.
    std::string message_of(Result<RecordingEdit> const& result)
    {
        return result.ok() ? "ok " + std::string(result.value().applied.id()) : result.error().message();
    }

    // Must stay declared before m_store: members are initialised in declaration order, and m_store
    // is bound to the store this one creates.
    StateOver<MemoryStore> m_project;
    MemoryStore& m_store { *m_project.store };
};

TEST_F(RecordingChanges, EditSavesTheDocument)
{
    // The recording is named here by its document and below by its folder, "rec"; both must lead
    // to the same recording.
    auto edit = edit_recording(m_project.state, "rec/metadata.json", AddLine { 0, {}, "Opening", {} });
    ASSERT_TRUE(edit.ok()) << edit.error().message();
    EXPECT_EQ(edit.value().applied, RecordingApplied::line("line-3"));
    auto saved = load_recording(m_store, "rec");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value(), edit.value().recording);
    EXPECT_EQ(document(), recording_json_text(edit.value().recording));
}

TEST_F(RecordingChanges, EditThatChangesNothingStillRewrites)
{
    // line-1 is already at position 0, so nothing moves and the answer says so. The save still
    // happens, and the document is expected in the form recording_json_text gives.
    auto edit = edit_recording(m_project.state, "rec", MoveLine { "line-1", 0 });
    ASSERT_TRUE(edit.ok());
    EXPECT_EQ(edit.value().applied, RecordingApplied::nothing());
    EXPECT_EQ(document(), recording_json_text(edit.value().recording));
}

TEST_F(RecordingChanges, RefusedEditWritesNothing)
{
    struct Case {
        std::string_view name;
        std::string_view path;
        RecordingOp op;
        std::string expected;
    };
    // The refusals have different causes: the operation's own rule, an unknown line id, a folder
    // that does not exist and a path that climbs out of the project.
    Case const cases[] = {
        { "refused op", "rec", RemoveLine { "line-2" },
            "line \"line-2\" has 3 takes recorded; its takes stay with it, so it can't be removed (archive the whole recording instead)" },
        { "no line", "rec", UpdateLine { "line-5", {}, "x", {} }, "there is no line \"line-5\" in this recording" },
        { "missing folder", "other", AddLine { {}, {}, "x", {} }, "\"other\" does not exist" },
        { "outside", "../rec", AddLine { {}, {}, "x", {} }, "\"../rec\" leaves the project folder" },
    };
    for (auto const& c : cases) {
        // Comparing the keys as well as the document catches a stray file written elsewhere, for
        // instance under the missing folder "other".
        auto before = m_store.keys();
        auto edit = edit_recording(m_project.state, c.path, c.op);
        ASSERT_FALSE(edit.ok()) << c.name;
        EXPECT_EQ(edit.error().message(), c.expected) << c.name;
        EXPECT_EQ(document(), script_json) << c.name;
        EXPECT_EQ(m_store.keys(), before) << c.name;
    }
}

TEST_F(RecordingChanges, LineBatchSavesOnceOrNotAtAll)
{
    // Each position counts in the list as the earlier additions left it. From line-1, line-2:
    // position 0 gives 3, 1, 2; position 1 then gives 3, 4, 1, 2; the addition without a position
    // goes last, giving 3, 4, 1, 2, 5.
    auto batch = apply_line_batch(m_project.state, "rec/metadata.json",
        { AddLine { 0, {}, "Opening", {} }, AddLine { 1, " Aside ", " Second ", {} }, AddLine { {}, {}, "Last", {} } });
    ASSERT_TRUE(batch.ok()) << batch.error().message();
    EXPECT_EQ(batch.value().line_ids, (std::vector<std::string> { "line-3", "line-4", "line-5" }));
    EXPECT_EQ(document(), recording_json_text(batch.value().recording));
    std::vector<std::string> order;
    for (auto const& line : batch.value().recording.lines)
        order.push_back(line.id);
    EXPECT_EQ(order, (std::vector<std::string> { "line-3", "line-4", "line-1", "line-2", "line-5" }));

    auto const before = document();
    // The first line is valid and the second is only white space. The document must not gain the
    // first one either, so the batch is saved after all its lines are accepted.
    auto refused = apply_line_batch(m_project.state, "rec", { AddLine { {}, {}, "fine", {} }, AddLine { {}, {}, " \t", {} } });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "a line needs words to read");
    EXPECT_EQ(document(), before);

    // No lines still load and save, so a broken document is reported.
    auto none = apply_line_batch(m_project.state, "rec", {});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().line_ids.empty());
    put("rec/metadata.json", "{");
    EXPECT_FALSE(apply_line_batch(m_project.state, "rec", {}).ok());
}

// A recording folder may itself be called metadata.json; once resolved it
// must not be taken for its parent's document again.
TEST_F(RecordingChanges, FolderNamedLikeTheDocument)
{
    // Dropping the last part once gives the recording folder, box/metadata.json. Dropping it a
    // second time would give "box", which holds no document.
    constexpr std::string_view path = "box/metadata.json/metadata.json";
    put(path, R"({"type": "recording", "id": "inner", "lines": [{"id": "line-1", "text": "inner words"}]})");
    auto edit = edit_recording(m_project.state, path, UpdateLine { "line-1", {}, "changed", {} });
    ASSERT_TRUE(edit.ok()) << edit.error().message();
    EXPECT_EQ(edit.value().recording.id, "inner");
    EXPECT_EQ(m_store.read(path).value(), recording_json_text(edit.value().recording));

    // add_take is given the same path to check that it resolves it the same way. The take's path
    // in the document is relative to the recording folder, so the file itself lies under
    // box/metadata.json.
    auto added = add_take(m_project.state, path, "line-1", "x", take());
    ASSERT_TRUE(added.ok()) << added.error().message();
    EXPECT_EQ(added.value().recording.lines[0].takes.at(0).path, "takes/line-1/take-01.wav");
    EXPECT_EQ(m_store.read("box/metadata.json/takes/line-1/take-01.wav").value(), "x");
}

TEST_F(RecordingChanges, EditAnswerJson)
{
    auto edit = edit_recording(m_project.state, "rec", AddLine { {}, {}, "More", {} });
    ASSERT_TRUE(edit.ok());
    auto answer = recording_edit_json(edit.value());
    EXPECT_EQ(json::write(*answer.find("applied")), R"({"id":"line-3","kind":"line"})");
    EXPECT_EQ(*answer.find("recording"), recording_to_json(edit.value().recording));

    // Built by hand to cover the other kinds of outcome without running an operation for each.
    // "nothing" carries no id, so the key is left out instead of being written empty.
    auto nothing = recording_edit_json(RecordingEdit { edit.value().recording, RecordingApplied::nothing() });
    EXPECT_EQ(json::write(*nothing.find("applied")), R"({"kind":"nothing"})");
    auto took = recording_edit_json(RecordingEdit { edit.value().recording, RecordingApplied::take("take-9") });
    EXPECT_EQ(json::write(*took.find("applied")), R"({"id":"take-9","kind":"take"})");
}

TEST_F(RecordingChanges, FirstTakeOfALine)
{
    // The length has to be given because a NUL follows RIFF and would end the string there. The 12
    // counts 4 + 3 + 4 characters and the literal's closing NUL, so the stored file must keep zero
    // bytes in the middle and at the end.
    auto added = add("line-1", std::string("RIFF\0\x01\x02WAVE", 12), take(2.0));
    ASSERT_TRUE(added.ok()) << added.error().message();
    // The id and the file name are numbered separately: ids count over the whole recording, giving
    // take-4, while files count per line, giving take-01.wav.
    EXPECT_EQ(added.value().applied, RecordingApplied::take("take-4"));
    EXPECT_EQ(m_store.read("rec/takes/line-1/take-01.wav").value(), std::string("RIFF\0\x01\x02WAVE", 12));
    auto const& stored = added.value().recording.lines[0].takes.at(0);
    EXPECT_EQ(stored.path, "takes/line-1/take-01.wav");
    EXPECT_EQ(stored.text, "First words");
    EXPECT_EQ(stored.peaks, (std::vector<std::uint8_t> { 10, 100 }));
    EXPECT_EQ(document(), recording_json_text(added.value().recording));
}

TEST_F(RecordingChanges, TakeFileNames)
{
    struct Case {
        std::string_view name;
        std::vector<std::string> present;
        std::string_view line;
        std::string expected;
    };
    // The search starts one past the number of takes the document lists for the line, then moves
    // on while the name is in use. line-2 lists three takes, so it starts at 4 although none of
    // their files exist here; line-1 lists none and starts at 1.
    Case const cases[] = {
        { "first free after an unrecorded file", { "rec/takes/line-1/take-01.wav" }, "line-1", "rec/takes/line-1/take-02.wav" },
        { "a folder of that name counts as taken", { "rec/takes/line-1/take-01.wav/x" }, "line-1", "rec/takes/line-1/take-02.wav" },
        { "counting starts after the takes in the document", {}, "line-2", "rec/takes/line-2/take-04.wav" },
        { "files of other lines do not count", { "rec/takes/line-2/take-01.wav" }, "line-1", "rec/takes/line-1/take-01.wav" },
    };
    for (auto const& c : cases) {
        StateOver<MemoryStore> project;
        auto& store = *project.store;
        ASSERT_TRUE(store.write("rec/metadata.json", script_json).ok());
        for (auto const& path : c.present)
            ASSERT_TRUE(store.write(path, "old").ok());
        auto added = add_take(project.state, "rec", c.line, "new", take());
        ASSERT_TRUE(added.ok()) << c.name << ": " << added.error().message();
        auto const* line = find_line(added.value().recording.lines, c.line);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ("rec/" + line->takes.back().path, c.expected) << c.name;
        EXPECT_EQ(store.read(c.expected).value(), "new") << c.name;
    }
}

TEST_F(RecordingChanges, HundredthTakeHasThreeDigits)
{
    // Fills line-1 with 99 takes, so the next number is 100. Two digits are the least width of a
    // file name, not a limit: take-01.wav, but take-100.wav.
    std::string lines = R"({"type": "recording", "lines": [{"id": "line-1", "takes": [)";
    for (int n = 1; n <= 99; ++n)
        lines += (n > 1 ? "," : "") + std::string(R"({"id": "take-)") + std::to_string(n) + R"(", "path": "p", "duration": 1})";
    lines += "]}]}";
    put("rec/metadata.json", lines);
    auto added = add("line-1");
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value().recording.lines[0].takes.back().path, "takes/line-1/take-100.wav");
    EXPECT_EQ(added.value().applied, RecordingApplied::take("take-100"));
}

TEST_F(RecordingChanges, FreeTakePathProbesFromTheFirstNumber)
{
    // A single file at number 5 shows that the search takes the first free number from its start
    // and not the one after the highest: from 5 it gives 6, from 1 it gives 1.
    put("t/take-05.wav", "x");
    EXPECT_EQ(free_take_path(m_project.state, "t", 5), "take-06.wav");
    EXPECT_EQ(free_take_path(m_project.state, "t", 1), "take-01.wav");
    EXPECT_EQ(free_take_path(m_project.state, "t", 123), "take-123.wav");
    put("take-01.wav", "x");
    // An empty folder means the project root, where take-01.wav was just put, so the probe must
    // look there and answer 2.
    EXPECT_EQ(free_take_path(m_project.state, "", 1), "take-02.wav");
}

TEST_F(RecordingChanges, TakeAtTheProjectRoot)
{
    // With the recording at the root its folder is the empty string, so joined paths must come out
    // without a leading slash.
    StateOver<MemoryStore> project;
    auto& store = *project.store;
    ASSERT_TRUE(store.write("metadata.json", R"({"type": "recording", "lines": [{"id": "line-1", "text": "x"}]})").ok());
    auto added = add_take(project.state, "", "line-1", "bytes", take());
    ASSERT_TRUE(added.ok()) << added.error().message();
    EXPECT_EQ(added.value().recording.lines[0].takes.at(0).path, "takes/line-1/take-01.wav");
    EXPECT_EQ(store.read("takes/line-1/take-01.wav").value(), "bytes");
}

TEST_F(RecordingChanges, OrphanedTakeIsKept)
{
    // The document has no line-9, yet the audio is kept and the call answers with an error naming
    // the file. With no line to count takes on, the name is a plain take.wav, and the second one
    // becomes "take 2.wav" instead of replacing it.
    auto first = add("line-9", "one");
    EXPECT_EQ(message_of(first),
        "line \"line-9\" was taken out of the recording while it was being read, so this take is on no line. "
        "Its file is kept, as rec/takes/line-9/take.wav");
    auto second = add("line-9", "two");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), CoreError::take_orphaned("line-9", "rec/takes/line-9/take 2.wav"));
    EXPECT_EQ(m_store.read("rec/takes/line-9/take.wav").value(), "one");
    EXPECT_EQ(m_store.read("rec/takes/line-9/take 2.wav").value(), "two");
    EXPECT_EQ(document(), script_json);
}

TEST_F(RecordingChanges, RefusedBeforeAnythingIsWritten)
{
    struct Case {
        std::string_view name;
        std::string_view line;
        std::string_view audio;
        double duration;
        std::string expected;
    };
    // The line id becomes a folder name under takes, so it is checked even though an unknown line
    // would otherwise keep its file. " .. " is refused because it is ".." once trimmed, while the
    // message quotes it as given. Not-a-number needs its own case since comparing it with zero is
    // false either way.
    Case const cases[] = {
        { "empty audio", "line-1", "", 1.0, "a take must be longer than nothing" },
        { "zero duration", "line-1", "x", 0.0, "a take must be longer than nothing" },
        { "negative duration", "line-1", "x", -2.0, "a take must be longer than nothing" },
        { "infinite duration", "line-1", "x", std::numeric_limits<double>::infinity(), "a take must be longer than nothing" },
        { "not a number", "line-1", "x", std::numeric_limits<double>::quiet_NaN(), "a take must be longer than nothing" },
        { "slash in line id", "a/ b", "x", 1.0, "\"a/ b\" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "back slash in line id", "..\\x", "x", 1.0, "\"..\\x\" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "dots", " .. ", "x", 1.0, "\" .. \" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "blank line id", "   ", "x", 1.0, "a name cannot be empty" },
        { "missing recording", "line-1", "x", 1.0, "\"rec\" is not a recording" },
    };
    for (auto const& c : cases) {
        StateOver<MemoryStore> project;
        auto& store = *project.store;
        // The folder is still created for the missing recording, so the refusal is about the
        // absent document and not about an absent folder.
        if (c.name != "missing recording")
            ASSERT_TRUE(store.write("rec/metadata.json", script_json).ok());
        else
            ASSERT_TRUE(store.create_dir_all("rec").ok());
        auto before = store.keys();
        auto added = add_take(project.state, "rec", c.line, c.audio, take(c.duration));
        ASSERT_FALSE(added.ok()) << c.name;
        EXPECT_EQ(added.error().message(), c.expected) << c.name;
        EXPECT_EQ(store.keys(), before) << c.name;
    }
}

TEST_F(RecordingChanges, TakeFolderThatIsAFile)
{
    // A file sits where the line's take folder should be. The take must be refused with that path
    // named, leaving the document without a take that has no file.
    put("rec/takes/line-1", "not a folder");
    auto added = add("line-1");
    EXPECT_EQ(message_of(added), "\"rec/takes/line-1\" is not a folder");
    EXPECT_EQ(document(), script_json);
}

TEST_F(RecordingChanges, NoTakesIntoTheArchive)
{
    struct Case {
        std::string_view name;
        std::string_view folder;
        std::string expected;
    };
    // A valid recording is put at each place, so the refusal can come only from the folder name.
    // The name is matched without regard to case, and the message repeats the spelling it was
    // given.
    Case const cases[] = {
        { "inside the archive", ".archive/rec",
            "\".archive\" is reserved for the project's archive; choose another name (archiving something puts it there)" },
        { "archive in another case", ".Archive/rec",
            "\".Archive\" is reserved for the project's archive; choose another name (archiving something puts it there)" },
    };
    for (auto const& c : cases) {
        StateOver<MemoryStore> project;
        auto& store = *project.store;
        ASSERT_TRUE(store.write(std::string(c.folder) + "/metadata.json", script_json).ok());
        auto before = store.keys();
        auto added = add_take(project.state, c.folder, "line-1", "x", take());
        ASSERT_FALSE(added.ok()) << c.name;
        EXPECT_EQ(added.error().message(), c.expected) << c.name;
        EXPECT_EQ(store.keys(), before) << c.name;
    }
}

TEST_F(RecordingChanges, FailedSaveRemovesTheTakeFile)
{
    StateOver<FailingDocumentStore> project;
    auto& store = *project.store;
    ASSERT_TRUE(store.inner.write("rec/metadata.json", script_json).ok());
    // Set after the script is in place. From here the audio can be written but the document
    // cannot, and a take the document never came to list must not leave its file behind. This
    // differs from an orphaned take, whose file is kept.
    store.fail_documents = true;
    auto added = add_take(project.state, "rec", "line-1", "audio", take());
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().message(), "No space left on device (os error 28)");
    EXPECT_EQ(store.inner.kind("rec/takes/line-1/take-01.wav"), PathKind::Missing);
    EXPECT_EQ(store.inner.read("rec/metadata.json").value(), script_json);
}

using testing::read_whole;
using testing::TempFolder;
using testing::write_whole;

TEST(RecordingOnDisk, TakeFileIsTheGivenWavByteForByte)
{
    TempFolder folder;
    auto wav = folder.path() / "tone.wav";
    auto command = "sox -n -r 48000 -c 1 '" + wav.string() + "' synth 0.2 sine 440";
    ASSERT_EQ(std::system(command.c_str()), 0) << "sox is needed to make the test audio";
    auto audio = read_whole(wav);
    // Makes sure sox really produced a WAV with content; otherwise the byte comparison below could
    // pass on an empty or wrong file.
    ASSERT_GT(audio.size(), 44u);
    ASSERT_EQ(audio.substr(0, 4), "RIFF");

    auto project = folder.path() / "project";
    std::filesystem::create_directories(project / "Script");
    write_whole(project / "Script" / "metadata.json", script_json);
    ProjectState state;
    auto store = open_folder_store(project.string());
    ASSERT_TRUE(store.ok()) << store.error().text;
    state.store = store.value();

    auto added = add_take(state, "Script", "line-1", audio, take(0.2));
    ASSERT_TRUE(added.ok()) << added.error().message();
    EXPECT_EQ(read_whole(project / "Script" / "takes" / "line-1" / "take-01.wav"), audio);
    EXPECT_EQ(read_whole(project / "Script" / "metadata.json"), recording_json_text(added.value().recording));

    // Loads the recording afresh from disk. The duration is compared exactly, so 0.2 must survive
    // being written as JSON and read back.
    auto again = load_recording(*store.value(), "Script");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().lines[0].takes.at(0).path, "takes/line-1/take-01.wav");
    EXPECT_EQ(again.value().lines[0].takes.at(0).duration, 0.2);
}

TEST(RecordingOnDisk, OrphanedTakeStaysOnDisk)
{
    TempFolder folder;
    auto project = folder.path();
    std::filesystem::create_directories(project / "Script");
    write_whole(project / "Script" / "metadata.json", script_json);
    ProjectState state;
    auto store = open_folder_store(project.string());
    ASSERT_TRUE(store.ok());
    state.store = store.value();
    // Here the project folder is the temporary folder itself, and "gone" is not in the script. The
    // take folder has to be created on the real disk even though the line does not exist.
    auto added = add_take(state, "Script", "gone", "audio", take());
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error(), CoreError::take_orphaned("gone", "Script/takes/gone/take.wav"));
    EXPECT_EQ(read_whole(project / "Script" / "takes" / "gone" / "take.wav"), "audio");
    EXPECT_EQ(read_whole(project / "Script" / "metadata.json"), script_json);
}

// The recording lock orders takes sent at the same time, so none is lost and
// no two share a file or an id.
TEST(RecordingOnDisk, ConcurrentTakesGetDistinctFilesAndIds)
{
    TempFolder folder;
    auto project = folder.path();
    std::filesystem::create_directories(project / "Script");
    write_whole(project / "Script" / "metadata.json", script_json);
    ProjectState state;
    auto store = open_folder_store(project.string());
    ASSERT_TRUE(store.ok());
    state.store = store.value();

    constexpr int count = 8;
    std::vector<std::thread> senders;
    // Holds char and not bool: std::vector<bool> packs several elements into one byte, so threads
    // setting neighbouring elements would race.
    std::vector<char> succeeded(count, 0);
    for (int n = 0; n < count; ++n) {
        // n is copied because the loop changes it while the threads run. The state is shared by
        // reference, since the threads must meet at the same lock.
        senders.emplace_back([&, n] {
            auto added = add_take(state, "Script", "line-1", "audio " + std::to_string(n), take());
            succeeded[static_cast<std::size_t>(n)] = added.ok();
        });
    }
    for (auto& sender : senders)
        sender.join();
    for (int n = 0; n < count; ++n)
        EXPECT_TRUE(succeeded[static_cast<std::size_t>(n)]) << n;

    auto recording = load_recording(*store.value(), "Script");
    ASSERT_TRUE(recording.ok());
    auto const& takes = recording.value().lines[0].takes;
    // Stops the test if a take was lost, as the loop below indexes up to count.
    ASSERT_EQ(takes.size(), static_cast<std::size_t>(count));
    // Which thread got which number is left open; just the sequence is fixed. The first take is
    // take-01.wav with id take-4, after the script's three, and the eighth is take-08.wav with id
    // take-11.
    for (int n = 0; n < count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "takes/line-1/take-%02d.wav", n + 1);
        EXPECT_EQ(takes[static_cast<std::size_t>(n)].path, name);
        EXPECT_EQ(takes[static_cast<std::size_t>(n)].id, "take-" + std::to_string(n + 4));
        EXPECT_TRUE(std::filesystem::is_regular_file(project / "Script" / name)) << name;
    }
}

}
}

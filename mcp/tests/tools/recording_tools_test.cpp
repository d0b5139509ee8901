/*
 * Calls the recording tools by name with JSON arguments and compares the answer, the metadata.json
 * on disk and the notifications the bridge recorded. SetUp writes the same three-line recording
 * before each test, so tests do not depend on each other. Inside a test the table cases do: they
 * run in order on one recording, and a later expectation includes what earlier cases changed.
 * Answers are mostly compared as exact text, so key order and number format matter. The last test
 * runs the tools beside the window's requests on several threads.
 */
#include "tools_fixture.h"

#include "requests/dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::mcp {
namespace {

// line-1 has two takes (one kept, one read from older words), line-2 one,
// line-3 none.
constexpr std::string_view voice_json = R"({"type":"recording","version":1,"id":"recording-1","nextLine":4,"lines":[
  {"id":"line-1","title":"Opening","text":"Rome burns.","direction":"slowly","takes":[
    {"id":"take-1","path":"takes/line-1/take-01.wav","duration":1.5,"recordedAt":"2026-01-02T10:00:00Z","text":"Rome burned.","peaks":[1,2]},
    {"id":"take-2","path":"takes/line-1/take-02.wav","duration":2.25,"recordedAt":"2026-01-02T10:01:00Z","text":"Rome burns.","kept":true}]},
  {"id":"line-2","text":"Nero plays.","takes":[
    {"id":"take-3","path":"takes/line-2/take-01.wav","duration":3,"recordedAt":"2026-01-02T10:02:00Z","text":"Nero plays."}]},
  {"id":"line-3","text":"Dawn.","takes":[],"mood":"kept as it is"}],"owner":"someone"})";

class RecordingTools : public testing::ToolsFixture {
protected:
    // The recording names three take files but only the first is written. The tests still expect
    // all three takes in the answers, so a take is listed from metadata.json and not from the
    // audio on disk.
    void SetUp() override
    {
        m_project = open_project();
        write_file("Episode/Voice/metadata.json", voice_json);
        write_file("Episode/Voice/takes/line-1/take-01.wav", "RIFF1");
        // Gives the refusals a folder that exists but holds no metadata.json, and a plain file to
        // name where a folder is expected.
        write_file("media/readme.txt", "not a recording");
    }

    // Reads through the optional without a check, so it may be used only after SetUp has opened
    // the project.
    std::string root() const { return m_project->root(); }

    // The raw text on disk. It shows what get_recording leaves out, such as keys the tools do not
    // know.
    std::string voice() { return read_file("Episode/Voice/metadata.json"); }

    std::vector<std::string> line_ids(json::Value const& result) { return each_of(result, "lines", "id"); }

    // Reads the order back through a separate get_recording call, so it reflects what was saved
    // and not just what an edit answered. The name is pasted into the JSON unescaped, so it must
    // not contain quotes or backslashes.
    std::vector<std::string> lines_of(std::string_view recording)
    {
        return line_ids(call("get_recording", R"({"recording":")" + std::string(recording) + R"("})"));
    }

    // Optional because the project is opened in SetUp, after the fixture object has been built.
    std::optional<Project> m_project;
};

using Ids = std::vector<std::string>;

TEST_F(RecordingTools, RefusalsChangeNothing)
{
    // Broken has a take with an id but no path, which makes the whole document invalid. Newer is
    // well formed but has version 2, where the other recordings here have version 1, and must get
    // its own message.
    write_file("Broken/metadata.json", R"({"type":"recording","version":1,"id":"b","lines":[{"id":"line-1","takes":[{"id":"take-1"}]}]})");
    write_file("Newer/metadata.json", R"({"type":"recording","version":2,"id":"n","lines":[]})");
    Refusal const refusals[] = {
        { "get without recording", "get_recording", "{}", R"("recording" is required and must be a string)" },
        { "get a missing folder", "get_recording", R"({"recording":"Episode/None"})", R"("Episode/None" does not exist)" },
        { "get a folder that is not one", "get_recording", R"({"recording":"media"})", R"("media" is not a recording)" },
        { "get a file's folder", "get_recording", R"({"recording":"media/readme.txt"})", R"("media/readme.txt" is not a recording)" },
        { "get outside", "get_recording", R"({"recording":"../Voice"})", R"("../Voice" leaves the project folder)" },
        { "get a broken document", "get_recording", R"({"recording":"Broken"})", "metadata.json is not valid: missing field `path`" },
        { "get a newer document", "get_recording", R"({"recording":"Newer"})",
            "this recording was written by a newer Tarnwick Ossel (version 2); update the app to open it" },
        { "add: the recording comes first", "add_lines", R"({"lines":3})", R"("recording" is required and must be a string)" },
        { "add without lines", "add_lines", R"({"recording":"Episode/Voice"})", R"("lines" must be a list of lines)" },
        { "add lines null", "add_lines", R"({"recording":"Episode/Voice","lines":null})", R"("lines" must be a list of lines)" },
        { "add lines as an object", "add_lines", R"({"recording":"Episode/Voice","lines":{"text":"x"}})", R"("lines" must be a list of lines)" },
        { "add a line that is a text", "add_lines", R"({"recording":"Episode/Voice","lines":[{"text":"a"},"b"]})", "lines[1] must be an object" },
        { "add a line without text", "add_lines", R"({"recording":"Episode/Voice","lines":[{"title":"t"}]})",
            R"(lines[0]: "text" is required and must be a string)" },
        { "add a line whose text is a number", "add_lines", R"({"recording":"Episode/Voice","lines":[{"text":"a"},{"text":"b"},{"text":7}]})",
            R"(lines[2]: "text" is required and must be a string)" },
        { "the third line blank stops all", "add_lines", R"({"recording":"Episode/Voice","lines":[{"text":"a"},{"text":"b"},{"text":" \n\u3000"}]})",
            "lines[2] has no words to read; nothing was added" },
        { "update without line", "update_line", R"({"recording":"Episode/Voice"})", R"("line_id" is required and must be a string)" },
        { "update blank words before the missing line", "update_line", R"({"recording":"Episode/Voice","line_id":"line-9","text":"  "})",
            "a line needs words to read" },
        { "update a missing line", "update_line", R"({"recording":"Episode/Voice","line_id":"line-9","title":"x"})",
            R"(there is no line "line-9" in this recording)" },
        { "move without index", "move_line", R"({"recording":"Episode/Voice","line_id":"line-1"})", R"("index" is required)" },
        { "move to a negative index", "move_line", R"({"recording":"Episode/Voice","line_id":"line-1","index":-1})", R"("index" is required)" },
        { "move to a fractional index", "move_line", R"({"recording":"Episode/Voice","line_id":"line-1","index":1.5})", R"("index" is required)" },
        { "move a missing line", "move_line", R"({"recording":"Episode/Voice","line_id":"Line-1","index":0})", R"(there is no line "Line-1" in this recording)" },
        { "remove a line with a take", "remove_line", R"({"recording":"Episode/Voice","line_id":"line-2"})",
            R"(line "line-2" has a take recorded; its takes stay with it, so it can't be removed (archive the whole recording instead))" },
        { "remove a line with two takes", "remove_line", R"({"recording":"Episode/Voice/metadata.json","line_id":"line-1"})",
            R"(line "line-1" has 2 takes recorded; its takes stay with it, so it can't be removed (archive the whole recording instead))" },
        { "remove without line", "remove_line", R"({"recording":"Episode/Voice","line_id":1})", R"("line_id" is required and must be a string)" },
        { "keep without take", "keep_take", R"({"recording":"Episode/Voice","kept":true})", R"("take_id" is required and must be a string)" },
        { "keep a missing take", "keep_take", R"({"recording":"Episode/Voice","take_id":"take-9"})", R"(there is no take "take-9" in this recording)" },
        { "create without name", "create_recording", R"({"folder":"Audio"})", R"("name" is required and must be a string)" },
        { "create with lines null, before any folder", "create_recording", R"({"name":"Narration","folder":"Audio","lines":null})",
            R"("lines" must be a list of lines)" },
        { "create with a blank line, before any folder", "create_recording", R"({"name":"Narration","folder":"Audio","lines":[{"text":""}]})",
            "lines[0] has no words to read; nothing was added" },
        { "create with a blank name", "create_recording", R"({"name":"  "})", "a name cannot be empty" },
        { "create with a slash in the name", "create_recording", R"({"name":"a/b"})", R"("a/b" is not a usable name: it cannot contain / or \, or be . or ..)" },
        { "create as the archive", "create_recording", R"({"name":".archive"})",
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "create in the archive", "create_recording", R"({"name":"N","folder":".archive/x"})",
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "create in a file", "create_recording", R"({"name":"N","folder":"media/readme.txt"})", R"("media/readme.txt" is not a folder)" },
        { "create outside", "create_recording", R"({"name":"N","folder":"../elsewhere"})", R"("../elsewhere" leaves the project folder)" },
    };
    // Taken once and compared after the whole table, so one refused edit that still saved the file
    // fails the test.
    auto const before = voice();
    expect_refusals(refusals);
    EXPECT_EQ(voice(), before);
    // The refused creates name these folders. The lines are checked before any folder is made, so
    // a blank line must not leave an empty Audio or Narration behind, and a refused folder inside
    // .archive must not bring the archive into being.
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "Audio"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "Narration"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / ".archive"));
}

TEST_F(RecordingTools, GetRecordingAnswersLinesTakesAndKeeps)
{
    auto const base = root() + "/Episode/Voice/takes/";
    // Keys are in alphabetical order and durations always show a fraction, so 3 becomes 3.0.
    // take-1 was read as "Rome burned." while its line now says "Rome burns.", so only that take
    // has scriptChanged true. A take without a kept key answers false, and a missing title or
    // direction answers null. Take paths are given from the project folder, though the document
    // stores them from the recording's folder. peaks, mood and owner are left out.
    auto const expected = R"({"id":"recording-1","lines":[)"
                          R"({"direction":"slowly","id":"line-1","kept":["take-2"],"takes":[)"
                          R"({"absolutePath":")"
        + base + R"(line-1/take-01.wav","duration":1.5,"id":"take-1","kept":false,"path":"Episode/Voice/takes/line-1/take-01.wav","recordedAt":"2026-01-02T10:00:00Z","scriptChanged":true,"text":"Rome burned."},)"
                 R"({"absolutePath":")"
        + base + R"(line-1/take-02.wav","duration":2.25,"id":"take-2","kept":true,"path":"Episode/Voice/takes/line-1/take-02.wav","recordedAt":"2026-01-02T10:01:00Z","scriptChanged":false,"text":"Rome burns."}],)"
                 R"("text":"Rome burns.","title":"Opening"},)"
                 R"({"direction":null,"id":"line-2","kept":[],"takes":[{"absolutePath":")"
        + base + R"(line-2/take-01.wav","duration":3.0,"id":"take-3","kept":false,"path":"Episode/Voice/takes/line-2/take-01.wav","recordedAt":"2026-01-02T10:02:00Z","scriptChanged":false,"text":"Nero plays."}],"text":"Nero plays.","title":null},)"
                 R"({"direction":null,"id":"line-3","kept":[],"takes":[],"text":"Dawn.","title":null}],"linesKept":1,"recording":"Episode/Voice"})";
    // Three spellings of one recording must give the same answer, including its "recording" value.
    // The second reaches the tool as ./Episode\Voice/ once C++ and JSON have both taken their
    // escapes, so it covers a leading dot, a backslash and a trailing slash. The third names the
    // document instead of its folder.
    for (auto const* named : { "Episode/Voice", "./Episode\\\\Voice/", "Episode/Voice/metadata.json" }) {
        // Cleared for each spelling so that the effects check below speaks of this call alone:
        // reading must not tell the window that files changed.
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("get_recording", R"({"recording":")" + std::string(named) + R"("})")), expected) << named;
        EXPECT_TRUE(m_bridge.effects().empty()) << named;
    }
}

TEST_F(RecordingTools, ARecordingThatIsTheProjectFolder)
{
    // This document has no nextLine, unlike the one from SetUp. The add below must still hand out
    // line-2, the first number after the line-1 already there.
    write_file("metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[{"id":"line-1","text":"Hi.","takes":[{"id":"take-1","path":"takes/line-1/take-01.wav","duration":1,"recordedAt":"t","text":"Hi.","kept":true}]}]})");
    // The project folder itself is named by the empty string. Take paths then begin directly with
    // takes/, without a leading slash that would make them look absolute.
    EXPECT_EQ(answer_of(call("get_recording", R"({"recording":""})")),
        R"({"id":"r","lines":[{"direction":null,"id":"line-1","kept":["take-1"],"takes":[{"absolutePath":")" + root()
            + R"(/takes/line-1/take-01.wav","duration":1.0,"id":"take-1","kept":true,"path":"takes/line-1/take-01.wav","recordedAt":"t","scriptChanged":false,"text":"Hi."}],"text":"Hi.","title":null}],"linesKept":1,"recording":""})");
    m_bridge.clear_calls();
    EXPECT_EQ(answer_of(call("add_lines", R"({"recording":"metadata.json","lines":[{"text":"Bye."}]})")), R"({"lineIds":["line-2"],"lines":2,"recording":""})");
    // The notification names the recording as the answer does, so for the project folder its list
    // holds one empty string and is not itself empty.
    EXPECT_EQ(m_bridge.effects(), Ids { R"(["notify_files_changed",[""]])" });
}

TEST_F(RecordingTools, CreateRecording)
{
    // The folder holds no recording, yet its name counts as taken. The first case below therefore
    // gets "Narration 2", and these notes are not mixed with a new recording.
    write_file("Narration/notes.txt", "a folder of that name is taken");
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view folder;
        Ids lines;
    };
    // Names and line texts are trimmed, so " One. " is stored as "One.", and a title of only
    // spaces becomes null. A backslash in the folder separates levels, so the second case has to
    // create Episode 2, Audio and Voice in one go. A folder value of 7 is treated as if no folder
    // had been given.
    Case const cases[] = {
        { "a taken name gets the next free one, a blank folder is the root", R"({"name":" Narration ","folder":"   "})", "Narration 2", {} },
        { "in a new folder, with lines", R"({"name":"Voice","folder":"Episode 2\\Audio","lines":[{"text":" One. ","title":" "},{"text":"Two.","direction":"loud"}]})",
            "Episode 2/Audio/Voice", { "line-1", "line-2" } },
        { "a folder that is not a string is the root", R"({"name":"Other","folder":7,"lines":[]})", "Other", {} },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        auto const result = call("create_recording", c.arguments);
        // An id is expected for each line given, counted from line-1 in a new recording, and an
        // empty list when lines are absent or empty.
        EXPECT_EQ(line_ids(result), c.lines) << c.name;
        auto const* structured = result.find("structuredContent");
        // Asserted, because the checks after it read through this pointer.
        ASSERT_NE(structured, nullptr) << c.name;
        EXPECT_EQ(structured->find("recording")->as_string(), c.folder) << c.name;
        EXPECT_EQ(structured->find("linesKept")->as_number().as_unsigned(), 0u) << c.name;
        // One notification naming the new recording's folder, even when parent folders were
        // created on the way to it.
        EXPECT_EQ(m_bridge.effects(), Ids { R"(["notify_files_changed",[")" + std::string(c.folder) + R"("]])" }) << c.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(m_folder.path() / c.folder / "metadata.json")) << c.name;
    }
    // The recording's id is compared as fixed text, so ids made under this fixture have to come
    // out the same on each run.
    EXPECT_EQ(answer_of(call("get_recording", R"({"recording":"Episode 2/Audio/Voice"})")),
        R"({"id":"recording-b9c58b26","lines":[{"direction":null,"id":"line-1","kept":[],"takes":[],"text":"One.","title":null},)"
        R"({"direction":"loud","id":"line-2","kept":[],"takes":[],"text":"Two.","title":null}],"linesKept":0,"recording":"Episode 2/Audio/Voice"})");
    // The paths are sorted as plain text: a space sorts before a slash, which puts "Episode
    // 2/Audio/Voice" ahead of "Episode/Voice". Narration is absent because it has only notes.
    EXPECT_EQ(answer_of(call("list_recordings")), R"({"recordings":["Episode 2/Audio/Voice","Episode/Voice","Narration 2","Other"]})");
}

TEST_F(RecordingTools, AddLinesPlacesThemTogether)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view answer;
        Ids order;
    };
    // The cases build on each other, starting from 3 lines and nextLine 4: the first adds line-4
    // and line-5 for 5 lines, the next two more for 7, and so on up to 13. The largest index is
    // 2^64 - 1. Adding 1 to it for the second line would wrap to 0 and put G at the front, so it
    // has to be limited to the list's length first. Values that are not whole numbers from 0 up
    // append here, whereas move_line refuses -1 and 1.5.
    Case const cases[] = {
        { "first, in the order given", R"({"index":0,"lines":[{"text":"A"},{"text":"B"}]})", R"({"lineIds":["line-4","line-5"],"lines":5,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-1", "line-2", "line-3" } },
        { "in the middle", R"({"index":2,"lines":[{"text":"C"},{"text":"D"}]})", R"({"lineIds":["line-6","line-7"],"lines":7,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-6", "line-7", "line-1", "line-2", "line-3" } },
        { "beyond the end", R"({"index":99,"lines":[{"text":"E"}]})", R"({"lineIds":["line-8"],"lines":8,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-6", "line-7", "line-1", "line-2", "line-3", "line-8" } },
        { "the largest index, no overflow", R"({"index":18446744073709551615,"lines":[{"text":"F"},{"text":"G"}]})",
            R"({"lineIds":["line-9","line-10"],"lines":10,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-6", "line-7", "line-1", "line-2", "line-3", "line-8", "line-9", "line-10" } },
        { "-1 appends", R"({"index":-1,"lines":[{"text":"H"}]})", R"({"lineIds":["line-11"],"lines":11,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-6", "line-7", "line-1", "line-2", "line-3", "line-8", "line-9", "line-10", "line-11" } },
        { "1.5 appends", R"({"index":1.5,"lines":[{"text":"I"}]})", R"({"lineIds":["line-12"],"lines":12,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-6", "line-7", "line-1", "line-2", "line-3", "line-8", "line-9", "line-10", "line-11", "line-12" } },
        { "\"2\" appends", R"({"index":"2","lines":[{"text":"J"}]})", R"({"lineIds":["line-13"],"lines":13,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-6", "line-7", "line-1", "line-2", "line-3", "line-8", "line-9", "line-10", "line-11", "line-12", "line-13" } },
        { "no lines adds nothing but still saves and tells", R"({"index":0,"lines":[]})", R"({"lineIds":[],"lines":13,"recording":"Episode/Voice"})",
            { "line-4", "line-5", "line-6", "line-7", "line-1", "line-2", "line-3", "line-8", "line-9", "line-10", "line-11", "line-12", "line-13" } },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        auto arguments = std::string(c.arguments);
        // Position 1 is just after the opening brace. The inserted text ends in a comma, so a
        // case's arguments must hold at least one key of their own.
        arguments.insert(1, R"("recording":"Episode/Voice",)");
        EXPECT_EQ(answer_of(call("add_lines", arguments)), c.answer) << c.name;
        // One notification for each call, whether it added two lines, one or none.
        EXPECT_EQ(m_bridge.effects(), Ids { R"(["notify_files_changed",["Episode/Voice"]])" }) << c.name;
        // Checks the saved order after each case, so a line put in the wrong place is reported at
        // the case that did it and not only at the end.
        EXPECT_EQ(lines_of("Episode/Voice"), c.order) << c.name;
    }
    // Keys the tools do not know survive every save.
    EXPECT_NE(voice().find(R"("owner": "someone")"), std::string::npos) << voice();
    // The space after the colon comes from the way a save lays out the file; the document written
    // by SetUp has none. A match therefore shows that the key went through a load and a save.
    EXPECT_NE(voice().find(R"("mood": "kept as it is")"), std::string::npos) << voice();
    EXPECT_NE(voice().find(R"("peaks")"), std::string::npos) << voice();
}

TEST_F(RecordingTools, ARemovedLinesIdIsNeverGivenAgain)
{
    EXPECT_EQ(line_ids(call("create_recording", R"({"name":"Fresh","lines":[{"text":"a"},{"text":"b"},{"text":"c"}]})")),
        (Ids { "line-1", "line-2", "line-3" }));
    EXPECT_EQ(lines_of("Fresh"), (Ids { "line-1", "line-2", "line-3" }));
    // Removes the line with the highest number, the one case where counting on from the remaining
    // lines would go wrong.
    EXPECT_EQ(line_ids(call("remove_line", R"({"recording":"Fresh","line_id":"line-3"})")), (Ids { "line-1", "line-2" }));
    EXPECT_EQ(answer_of(call("add_lines", R"({"recording":"Fresh","lines":[{"text":"d"}]})")), R"({"lineIds":["line-4"],"lines":3,"recording":"Fresh"})");
}

TEST_F(RecordingTools, SingleEdits)
{
    // holds is only a fragment of the answer. It can span neighbouring keys because answers list
    // them alphabetically: direction comes before id at the start of a line, and text before title
    // at its end.
    struct Case {
        std::string_view name;
        std::string_view tool;
        std::string_view arguments;
        // What the answer must hold.
        std::string_view holds;
    };
    // The order matters. Moving line-1 to 3 gives line-2, line-3, line-1; moving line-3 to 0 gives
    // line-3, line-2, line-1; and removing line-3 leaves the order checked after the loop.
    // linesKept counts lines and not takes: with take-1, take-2 and take-3 all kept it is 2. Only
    // a real false stops keeping, so a missing kept or the text "false" keeps. Changing line-1's
    // words turns scriptChanged true for take-2, which had matched the old words.
    Case const cases[] = {
        { "an empty title clears it", "update_line", R"({"line_id":"line-1","title":""})",
            R"("text":"Rome burns.","title":null})" },
        { "new words: the takes read from the old ones say so", "update_line", R"({"line_id":"line-1","text":"  Rome is burning. "})",
            R"("scriptChanged":true,"text":"Rome burns."}],"text":"Rome is burning.")" },
        { "a blank direction clears it", "update_line", R"({"line_id":"line-1","direction":" "})", R"({"direction":null,"id":"line-1")" },
        { "nothing given still saves", "update_line", R"({"line_id":"line-2","title":5})", R"("text":"Nero plays.","title":null})" },
        { "move past the end puts it last", "move_line", R"({"line_id":"line-1","index":3})", R"("id":"line-1","kept":["take-2"])" },
        { "move first", "move_line", R"({"line_id":"line-3","index":0})", R"({"id":"recording-1","lines":[{"direction":null,"id":"line-3")" },
        { "keep without kept keeps", "keep_take", R"({"take_id":"take-1"})", R"("kept":["take-1","take-2"])" },
        { "kept \"false\" (a text) keeps", "keep_take", R"({"take_id":"take-3","kept":"false"})", R"("linesKept":2)" },
        { "kept false stops keeping", "keep_take", R"({"take_id":"take-2","kept":false})", R"("kept":["take-1"])" },
        { "remove a line without takes", "remove_line", R"({"line_id":"line-3"})", R"("lines":[{"direction":null,"id":"line-2")" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        auto arguments = std::string(c.arguments);
        arguments.insert(1, R"("recording":"Episode/Voice",)");
        auto const answer = answer_of(call(c.tool, arguments));
        EXPECT_NE(answer.find(c.holds), std::string::npos) << c.name << "\n" << answer;
        // An update that gives nothing usable, like the numeric title, still saves and tells the
        // window once.
        EXPECT_EQ(m_bridge.effects(), Ids { R"(["notify_files_changed",["Episode/Voice"]])" }) << c.name;
    }
    EXPECT_EQ(lines_of("Episode/Voice"), (Ids { "line-2", "line-1" }));
    // line-1 was retitled, reworded and moved and its takes were marked, but the audio itself must
    // not be rewritten.
    EXPECT_EQ(read_file("Episode/Voice/takes/line-1/take-01.wav"), "RIFF1");
}

TEST_F(RecordingTools, ListRecordings)
{
    // The media folder is not listed, as it has no metadata.json.
    EXPECT_EQ(answer_of(call("list_recordings")), R"({"recordings":["Episode/Voice"]})");
    // The same valid recording is put in a hidden folder and in the archive, so only the place can
    // be the reason they are left out. The copy in A/B also has the same id as Episode/Voice; both
    // are listed, since recordings are told apart by path.
    write_file(".hidden/Voice/metadata.json", voice_json);
    write_file(".archive/Old/metadata.json", voice_json);
    write_file("A/B/metadata.json", voice_json);
    // This folder also has a metadata.json, but of type "timeline", so having the file is not
    // enough to be listed.
    write_file("Episode/Timeline/metadata.json", R"({"type":"timeline","version":4,"id":"t","scenes":[]})");
    m_bridge.clear_calls();
    // The unknown argument is ignored and not refused.
    EXPECT_EQ(answer_of(call("list_recordings", R"({"unknown":1})")), R"({"recordings":["A/B","Episode/Voice"]})");
    EXPECT_TRUE(m_bridge.effects().empty());
    std::filesystem::remove_all(m_folder.path() / "Episode");
    std::filesystem::remove_all(m_folder.path() / "A");
    // A project without recordings answers an empty list and not an error.
    EXPECT_EQ(answer_of(call("list_recordings")), R"({"recordings":[]})");
}

// The window's recording requests and the tools take the same lock, so
// neither loses the other's change between its load and its write.
TEST_F(RecordingTools, ToolsAndTheWindowShareTheRecordingLock)
{
    constexpr int rounds = 25;
    std::vector<std::thread> threads;
    // Starts six threads, two for each t. The three tool threads add lines. Of the window's
    // threads, t 0 adds takes to line-3, and t 1 and 2 add lines.
    for (int t = 0; t < 3; ++t) {
        // t is copied because the loop changes it while the thread runs. The rest is taken by
        // reference, which holds because all threads are joined before the test's locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i)
                (void)call("add_lines", R"({"recording":"Episode/Voice","lines":[{"text":"agent )" + std::to_string(t * rounds + i) + R"("}]})");
        });
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // The two kinds of window request are mixed in so that a take and a line can be
                // written at the same moment. Either would be lost if one side saved a document it
                // had loaded before the other's write.
                auto const request = t == 0
                    ? std::string(R"({"request":"addTake","path":"Episode/Voice","lineId":"line-3","audio":"UklGRg==","duration":1})")
                    : R"({"request":"editRecording","path":"Episode/Voice","op":{"op":"addLine","text":"window )" + std::to_string(t * rounds + i) + R"("}})";
                auto answer = handle_request(*m_project, request);
                EXPECT_TRUE(answer.ok()) << request;
            }
        });
    }
    // All writers must be finished before the result is read. A std::thread destroyed while still
    // joinable would also end the program.
    for (auto& thread : threads)
        thread.join();

    auto const result = call("get_recording", R"({"recording":"Episode/Voice"})");
    auto const ids = line_ids(result);
    // 3 lines from SetUp, 75 from the tools and 50 from the window make 128. The tools' own
    // answers are dropped in the threads, so a failed add shows up here as a missing line.
    EXPECT_EQ(ids.size(), 3u + 3 * rounds + 2 * rounds);
    // Two adds that loaded the same counter would hand out the same id, so duplicates would show
    // an overlap.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    auto const& lines = result.find("structuredContent")->find("lines")->as_array();
    // Adds without an index append, so line-3 stays at position 2 however the threads interleave,
    // and it must hold all 25 takes.
    EXPECT_EQ(lines.at(2).find("takes")->as_array().size(), std::size_t { rounds });
}

}
}

#include "tools_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

constexpr std::string_view timeline_json = R"({"type":"timeline","version":4,"id":"t","scenes":[]})";

class FileTools : public testing::ToolsFixture {
protected:
    void SetUp() override { open_project(); }

    std::vector<std::string> paths_of(json::Value const& result) { return each_of(result, "entries", "path"); }

    bool exists(std::string const& path) const { return std::filesystem::exists(m_folder.path() / path); }

    static std::string quoted(std::string const& text)
    {
        std::string out;
        json::write_string(out, text);
        return out;
    }
};

using Paths = std::vector<std::string>;

// Every refusal of the argument readers and of the project model, with no
// change reported and (checked after the table) nothing written.
TEST_F(FileTools, RefusalsReportNothing)
{
    write_file("notes.txt", "notes");
    write_file("media/Video/metadata.json", timeline_json);
    write_file("binary.dat", std::string("\xff\xfe\x00", 3));
    write_file(".archive/old.txt", "old");
    Refusal const refusals[] = {
        { "find without query", "find_files", "{}", R"("query" is required and must be a string)" },
        { "find with a number", "find_files", R"({"query":4})", R"("query" is required and must be a string)" },
        { "list a file", "list_files", R"({"path":"notes.txt"})", R"("notes.txt" is not a folder)" },
        { "list a missing folder", "list_files", R"({"path":"nowhere"})", R"("nowhere" does not exist)" },
        { "list outside", "list_files", R"({"path":"../"})", R"("../" leaves the project folder)" },
        { "read without path", "read_text_file", "{}", R"("path" is required and must be a string)" },
        { "read with a number", "read_text_file", R"({"path":12})", R"("path" is required and must be a string)" },
        { "read a folder", "read_text_file", R"({"path":"media"})", R"("media" does not exist)" },
        { "read a missing file", "read_text_file", R"({"path":"./gone.md"})", R"("gone.md" does not exist)" },
        { "write without path", "write_text_file", R"({"content":"x"})", R"("path" is required and must be a string)" },
        { "write without content", "write_text_file", R"({"path":"a.md"})", R"("content" is required and must be a string)" },
        { "write content null", "write_text_file", R"({"path":"a.md","content":null})", R"("content" is required and must be a string)" },
        { "write the root", "write_text_file", R"({"path":"","content":"x"})", "the project folder itself cannot be changed that way" },
        { "write a folder", "write_text_file", R"({"path":"media","content":"x"})", R"("media" already exists)" },
        { "write below a file", "write_text_file", R"({"path":"notes.txt/x.md","content":"x"})", "notes.txt is a file" },
        { "make a folder below a file", "create_folder", R"({"path":"notes.txt/sub"})", "notes.txt is a file" },
        { "write a timeline's file", "write_text_file", R"({"path":"media/Video/metadata.json","content":"{}"})",
            R"("media/Video/metadata.json" is a timeline's own file; change the timeline with its tools instead)" },
        { "write the archive", "write_text_file", R"({"path":".archive","content":"x"})", "the archive folder itself cannot be renamed, moved or archived" },
        { "write into the archive", "write_text_file", R"({"path":".Archive/a.md","content":"x"})",
            R"(".Archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "write over a file that is not text", "write_text_file", R"({"path":"binary.dat","content":"x"})",
            R"("binary.dat" is not a text file, so it was left as it is)" },
        { "create without path", "create_folder", R"({"path":true})", R"("path" is required and must be a string)" },
        { "create the root", "create_folder", R"({"path":""})", "a name cannot be empty" },
        { "create a blank part", "create_folder", R"({"path":"a/ /b"})", "a name cannot be empty" },
        { "create the archive", "create_folder", R"({"path":".ARCHIVE"})",
            R"(".ARCHIVE" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "create inside the archive", "create_folder", R"({"path":".archive/new"})",
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "create over a file", "create_folder", R"({"path":"notes.txt"})", R"("notes.txt" is not a folder)" },
        { "import without source", "import_media", R"({"folder":""})", R"("source" is required and must be a string)" },
        { "import without folder", "import_media", R"({"source":"notes.txt"})", R"("folder" is required and must be a string)" },
        { "import a missing project file", "import_media", R"({"source":"gone.png","folder":""})", R"("gone.png" does not exist)" },
        { "import bad base64", "import_media", R"({"source":"data:image/png;base64,@@@","folder":""})",
            "the data URL is not valid base64: Invalid symbol 64, offset 0." },
        { "import into the archive", "import_media", R"({"source":"data:image/png;base64,aGk=","folder":".archive/x"})",
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "import into a file", "import_media", R"({"source":"data:image/png;base64,aGk=","folder":"notes.txt"})", R"("notes.txt" is not a folder)" },
        { "move without folder", "move_path", R"({"path":"notes.txt"})", R"("folder" is required and must be a string)" },
        { "move the root", "move_path", R"({"path":"","folder":"media"})", "the project folder itself cannot be changed that way" },
        { "move the archive", "move_path", R"({"path":".archive","folder":"media"})", "the archive folder itself cannot be renamed, moved or archived" },
        { "move into itself", "move_path", R"({"path":"media","folder":"media/Video"})", "a folder cannot be moved into itself" },
        { "move into the archive", "move_path", R"({"path":"notes.txt","folder":".archive"})",
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "move into a file", "move_path", R"({"path":"media","folder":"notes.txt"})", R"("notes.txt" is not a folder)" },
        { "rename without name", "rename_path", R"({"path":"notes.txt"})", R"("name" is required and must be a string)" },
        { "rename to blanks", "rename_path", R"({"path":"notes.txt","name":"  "})", "a name cannot be empty" },
        { "rename with a slash", "rename_path", R"({"path":"notes.txt","name":"a/b"})",
            R"("a/b" is not a usable name: it cannot contain / or \, or be . or ..)" },
        { "rename to the archive", "rename_path", R"({"path":"notes.txt","name":".archive"})",
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "rename to a taken name", "rename_path", R"({"path":"notes.txt","name":"media"})", R"("media" already exists)" },
        { "archive without path", "archive_path", "{}", R"("path" is required and must be a string)" },
        { "archive the root", "archive_path", R"({"path":"."})", "the project folder itself cannot be changed that way" },
        { "archive the archive", "archive_path", R"({"path":".archive"})", "the archive folder itself cannot be renamed, moved or archived" },
        { "archive twice", "archive_path", R"({"path":".archive/old.txt"})", R"(".archive/old.txt" is already in the archive)" },
        { "archive a missing file", "archive_path", R"({"path":"gone.txt"})", R"("gone.txt" does not exist)" },
    };
    expect_refusals(refusals);
    EXPECT_EQ(read_file("notes.txt"), "notes");
    EXPECT_EQ(read_file("binary.dat"), std::string("\xff\xfe\x00", 3));
    for (auto const* made : { "a.md", "a", ".ARCHIVE", ".archive/new", ".Archive", ".archive/notes.txt", ".archive/x" })
        EXPECT_FALSE(exists(made)) << made;
}

TEST_F(FileTools, ListFilesDepthAndKeepRules)
{
    write_file("a/b/c/d.txt", "d");
    write_file("a/top.md", "# Top");
    write_file(".env", "secret=1");
    write_file(".archive/old/x.txt", "x");
    write_file(".archive/.hidden.txt", "h");
    write_file("media/Video/metadata.json", timeline_json);
    write_file("media/Video/media/part-1/clip.mp4", "mp4");
    struct Case {
        std::string_view name;
        std::string_view arguments;
        Paths paths;
    };
    Case const cases[] = {
        { "default: two levels, no hidden entries, no archive", "{}", { "a", "a/b", "a/top.md", "media", "media/Video" } },
        { "depth 0 counts as 1", R"({"depth":0})", { "a", "media" } },
        { "depth 3", R"({"depth":3})", { "a", "a/b", "a/b/c", "a/top.md", "media", "media/Video", "media/Video/media" } },
        { "depth 50 counts as 10", R"({"depth":50})",
            { "a", "a/b", "a/b/c", "a/b/c/d.txt", "a/top.md", "media", "media/Video", "media/Video/media", "media/Video/media/part-1",
                "media/Video/media/part-1/clip.mp4" } },
        { "a negative depth is the default", R"({"depth":-3})", { "a", "a/b", "a/top.md", "media", "media/Video" } },
        { "a fraction is the default", R"({"depth":2.5})", { "a", "a/b", "a/top.md", "media", "media/Video" } },
        { "3.0 is the default", R"({"depth":3.0})", { "a", "a/b", "a/top.md", "media", "media/Video" } },
        { "3e0 is the default", R"({"depth":3e0})", { "a", "a/b", "a/top.md", "media", "media/Video" } },
        { "a text is the default", R"({"depth":"3"})", { "a", "a/b", "a/top.md", "media", "media/Video" } },
        { "a path that is a number lists the root", R"({"path":5,"depth":1})", { "a", "media" } },
        { "hidden entries", R"({"depth":1,"include_hidden":true})", { ".env", "a", "media" } },
        { "the archive alone, without hidden entries in it", R"({"depth":3,"include_archive":true,"path":""})",
            { ".archive", ".archive/old", ".archive/old/x.txt", "a", "a/b", "a/b/c", "a/top.md", "media", "media/Video", "media/Video/media" } },
        { "archive and hidden", R"({"depth":1,"include_archive":true,"include_hidden":"yes"})", { ".archive", "a", "media" } },
        { "everything at the top", R"({"depth":1,"include_archive":true,"include_hidden":true})", { ".archive", ".env", "a", "media" } },
        { "the archive folder without include_archive", R"({"path":".archive"})", {} },
        { "the archive folder with it", R"({"path":".archive","include_archive":true})", { ".archive/old", ".archive/old/x.txt" } },
        { "a timeline folder lists its media, never its metadata.json", R"({"path":"media/Video"})",
            { "media/Video/media", "media/Video/media/part-1" } },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(paths_of(call("list_files", c.arguments)), c.paths) << c.name;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
    }
}

TEST_F(FileTools, EntriesCarryKindMediaSizeAndReview)
{
    write_file("notes.md", "old");
    write_file("media/Video/metadata.json", timeline_json);
    write_file("Voice/metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[]})");
    ASSERT_EQ(answer_of(call("write_text_file", R"({"path":"notes.md","content":"new text"})")), R"({"inReview":true,"path":"notes.md"})");
    EXPECT_EQ(answer_of(call("list_files", R"({"depth":2})")),
        R"({"entries":[)"
        R"({"hidden":false,"kind":"recording","media":"other","name":"Voice","path":"Voice"},)"
        R"({"hidden":false,"kind":"folder","media":"other","name":"media","path":"media"},)"
        R"({"hidden":false,"kind":"timeline","media":"other","name":"Video","path":"media/Video"},)"
        R"({"hidden":false,"kind":"file","media":"text","name":"notes.md","path":"notes.md","review":true,"size":8}]})");
}

// A link to a file of the project is written as it is read: the file it
// leads to takes the text and the review, and the link stays.
TEST_F(FileTools, WritingThroughALinkToAFileOfTheProjectWritesThatFile)
{
    write_file("pages/notes.md", "old");
    m_folder.make_link("notes link.md", "pages/notes.md");
    EXPECT_EQ(answer_of(call("write_text_file", R"({"path":"notes link.md","content":"new"})")),
        R"({"inReview":true,"path":"notes link.md"})");
    EXPECT_TRUE(m_folder.is_link("notes link.md"));
    EXPECT_EQ(read_file("pages/notes.md"), "new");
    EXPECT_EQ(answer_of(call("read_text_file", R"({"path":"notes link.md"})")), R"({"content":"new","inReview":true,"path":"notes link.md"})");
    EXPECT_EQ(answer_of(call("read_text_file", R"({"path":"pages/notes.md"})")), R"({"content":"new","inReview":true,"path":"pages/notes.md"})");
}

// File names on this system are bytes; an answer naming one that is not
// UTF-8 carries U+FFFD in its place and is still an answer.
TEST_F(FileTools, NamesThatAreNotUtf8AreAnsweredWithReplacements)
{
    write_file("shots/take\xff\xfe.wav", "w");
    auto const listed = call("list_files", R"({"path":"shots"})");
    EXPECT_EQ(answer_of(listed),
        "{\"entries\":[{\"hidden\":false,\"kind\":\"file\",\"media\":\"audio\",\"name\":\"take\xef\xbf\xbd\xef\xbf\xbd.wav\","
        "\"path\":\"shots/take\xef\xbf\xbd\xef\xbf\xbd.wav\",\"size\":1}]}");
    EXPECT_NE(text_of(listed).find("take\xef\xbf\xbd\xef\xbf\xbd.wav"), std::string::npos);
    EXPECT_EQ(paths_of(call("find_files", R"({"query":"TAKE"})")), Paths { "shots/take\xef\xbf\xbd\xef\xbf\xbd.wav" });
}

TEST_F(FileTools, FindFiles)
{
    write_file("shots/clip.mp4", "v");
    write_file("shots/dusk.png", "p");
    write_file(".cache/dusk.tmp", "t");
    write_file(".archive/dusk-old.png", "o");
    struct Case {
        std::string_view name;
        std::string_view arguments;
        Paths paths;
    };
    Case const cases[] = {
        { "blanks find nothing", R"({"query":"  \t "})", {} },
        { "letter case is ignored", R"({"query":"MP4"})", { "shots/clip.mp4" } },
        { "the query is trimmed", R"({"query":" dusk "})", { "shots/dusk.png" } },
        { "hidden entries", R"({"query":"dusk","include_hidden":true})", { ".cache/dusk.tmp", "shots/dusk.png" } },
        { "the archive", R"({"query":"dusk","include_archive":true})", { ".archive/dusk-old.png", "shots/dusk.png" } },
        { "flags are only JSON true", R"({"query":"dusk","include_archive":1,"include_hidden":"true"})", { "shots/dusk.png" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(paths_of(call("find_files", c.arguments)), c.paths) << c.name;
}

TEST_F(FileTools, FindFilesAnswersTheFirst200WithNamesStartingWithTheQueryFirst)
{
    for (int i = 0; i < 150; ++i)
        write_file("a/x-dawn-" + std::to_string(1000 + i) + ".txt", "");
    for (int i = 0; i < 150; ++i)
        write_file("b/dawn-" + std::to_string(1000 + i) + ".txt", "");
    auto const paths = paths_of(call("find_files", R"({"query":"Dawn"})"));
    ASSERT_EQ(paths.size(), 200u);
    EXPECT_EQ(paths.front(), "b/dawn-1000.txt");
    EXPECT_EQ(paths[149], "b/dawn-1149.txt");
    EXPECT_EQ(paths[150], "a/x-dawn-1000.txt");
    EXPECT_EQ(paths.back(), "a/x-dawn-1049.txt");
}

TEST_F(FileTools, ReadTextFile)
{
    write_file("notes/plan.md", "# Plan\n");
    write_file("bad.txt", "caf\xe9!");
    write_file("media/Video/metadata.json", timeline_json);
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string answer;
    };
    Case const cases[] = {
        { "the path as written", R"({"path":"./notes\\plan.md"})", R"({"content":"# Plan\n","inReview":false,"path":"./notes\\plan.md"})" },
        { "invalid UTF-8 is replaced", R"({"path":"bad.txt"})", "{\"content\":\"caf\xef\xbf\xbd!\",\"inReview\":false,\"path\":\"bad.txt\"}" },
        { "a timeline's own file reads", R"({"path":"media/Video/metadata.json"})",
            R"({"content":)" + quoted(std::string(timeline_json)) + R"(,"inReview":false,"path":"media/Video/metadata.json"})" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("read_text_file", c.arguments)), c.answer) << c.name;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
    }

    write_file("big.txt", std::string(2'097'153, 'x'));
    EXPECT_EQ(error_of(call("read_text_file", R"({"path":"big.txt"})")), R"("big.txt" is 2097153 bytes, more than the 2097152 a text file can be read at)");
    write_file("limit.txt", std::string(2'097'152, 'x'));
    EXPECT_FALSE(call("read_text_file", R"({"path":"limit.txt"})").find("isError")->as_bool());
}

// The review of the agent's changes: the text before its first change to
// an existing file is the baseline until the user keeps or reverts it, or
// the agent writes that text back.
TEST_F(FileTools, WriteTextFileReviewTransitions)
{
    write_file("script.md", "first draft");
    struct Step {
        std::string_view name;
        std::string_view arguments;
        std::string_view answer;
        std::string_view reported;
        std::string_view file;
    };
    Step const steps[] = {
        { "a new file is not in review", R"({"path":"new/notes.md","content":"hello"})", R"({"inReview":false,"path":"new/notes.md"})",
            "new/notes.md", "" },
        { "a new file written again is still its own", R"({"path":"new\\notes.md","content":"hello again"})",
            R"({"inReview":true,"path":"new/notes.md"})", "new/notes.md", "" },
        { "the same text over an existing file", R"({"path":"script.md","content":"first draft"})", R"({"inReview":false,"path":"script.md"})",
            "script.md", "first draft" },
        { "the first change records the baseline", R"({"path":"script.md","content":"second draft"})", R"({"inReview":true,"path":"script.md"})",
            "script.md", "second draft" },
        { "a later change keeps it", R"({"path":"./script.md","content":"third draft"})", R"({"inReview":true,"path":"script.md"})",
            "script.md", "third draft" },
        { "the earlier text back ends the review", R"({"path":"script.md","content":"first draft"})", R"({"inReview":false,"path":"script.md"})",
            "script.md", "first draft" },
    };
    for (auto const& step : steps) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("write_text_file", step.arguments)), step.answer) << step.name;
        EXPECT_EQ(m_bridge.effects(), Paths { R"(["notify_files_changed",[")" + std::string(step.reported) + R"("]])" }) << step.name;
        if (!step.file.empty()) {
            EXPECT_EQ(read_file("script.md"), step.file) << step.name;
        }
    }
    EXPECT_EQ(read_file("new/notes.md"), "hello again");
    EXPECT_EQ(answer_of(call("read_text_file", R"({"path":"script.md"})")), R"({"content":"first draft","inReview":false,"path":"script.md"})");
    EXPECT_EQ(answer_of(call("read_text_file", R"({"path":"new/notes.md"})")), R"({"content":"hello again","inReview":true,"path":"new/notes.md"})");

    write_file("huge.txt", std::string(2'097'153, 'x'));
    EXPECT_EQ(error_of(call("write_text_file", R"({"path":"huge.txt","content":"small"})")),
        R"("huge.txt" is 2097153 bytes, more than the 2097152 a text file can be read at)");
    EXPECT_EQ(read_file("huge.txt").size(), 2'097'153u);
}

TEST_F(FileTools, CreateFolder)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view path;
    };
    Case const cases[] = {
        { "with its parents", R"({"path":"Episode 1\\shots/"})", "Episode 1/shots" },
        { "one that exists", R"({"path":"./Episode 1"})", "Episode 1" },
        { "hidden", R"({"path":".cache"})", ".cache" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("create_folder", c.arguments)), R"({"path":")" + std::string(c.path) + R"("})") << c.name;
        EXPECT_EQ(m_bridge.effects(), Paths { R"(["notify_files_changed",[")" + std::string(c.path) + R"("]])" }) << c.name;
        EXPECT_TRUE(std::filesystem::is_directory(m_folder.path() / c.path)) << c.name;
    }
}

TEST_F(FileTools, ImportMedia)
{
    tarnwick::testing::TempFolder elsewhere;
    elsewhere.make_file("take one.wav", "RIFF");
    elsewhere.make_file("noext", "bytes");
    write_file("media/already.png", "png");
    auto const outside = quoted((elsewhere.path() / "take one.wav").string());
    struct Case {
        std::string_view name;
        std::string arguments;
        std::string_view path;
        std::string_view content;
    };
    Case const cases[] = {
        { "a file elsewhere is copied under its name", R"({"source":)" + outside + R"(,"folder":"audio"})", "audio/take one.wav", "RIFF" },
        { "again, numbered", R"({"source":)" + outside + R"(,"folder":"audio"})", "audio/take one 2.wav", "RIFF" },
        { "as a file address, named, its extension added", R"({"source":"file://)" + (elsewhere.path() / "take one.wav").string() + R"(","folder":"audio","name":" voice "})",
            "audio/voice.wav", "RIFF" },
        { "a name's folders do not count", R"({"source":)" + outside + R"(,"folder":"","name":"../../up.wav"})", "up.wav", "RIFF" },
        { "a file without an extension", R"({"source":)" + quoted((elsewhere.path() / "noext").string()) + R"(,"folder":"x"})", "x/noext", "bytes" },
        { "a data URL", R"({"source":"data:image/png;base64,aGVsbG8=","folder":"media"})", "media/media.png", "hello" },
        { "a data URL, named", R"({"source":" data:audio/mpeg;base64,aGk= ","folder":"media","name":"hi"})", "media/hi.mp3", "hi" },
        { "a data URL of an unknown type, the name empty", R"({"source":"data:;base64,aGk=","folder":"","name":""})", "media.bin", "hi" },
        { "a project file is used where it lies", R"({"source":"./media\\already.png","folder":"elsewhere","name":"x"})", "media/already.png", "png" },
        { "so is its absolute path", R"({"source":)" + quoted((m_folder.path() / "media/already.png").string()) + R"(,"folder":"x"})",
            "media/already.png", "png" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("import_media", c.arguments)), R"({"path":")" + std::string(c.path) + R"("})") << c.name;
        EXPECT_EQ(m_bridge.effects(), Paths { R"(["notify_files_changed",[")" + std::string(c.path) + R"("]])" }) << c.name;
        EXPECT_EQ(read_file(std::string(c.path)), c.content) << c.name;
    }
    EXPECT_FALSE(exists("elsewhere"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path() / "media"), {}), 3);
}

// Moving, renaming and archiving report everything as changed; the first
// two carry the review baseline to the new place, archiving forgets it.
TEST_F(FileTools, MoveRenameAndArchiveCarryReviews)
{
    write_file("draft.md", "before");
    write_file("Episode/notes.txt", "n");
    ASSERT_EQ(answer_of(call("write_text_file", R"({"path":"draft.md","content":"after"})")), R"({"inReview":true,"path":"draft.md"})");
    struct Step {
        std::string_view name;
        std::string_view tool;
        std::string_view arguments;
        std::string_view answer;
        std::string_view review_at;
    };
    Step const steps[] = {
        { "move into a folder", "move_path", R"({"path":"draft.md","folder":"Episode"})", R"({"path":"Episode/draft.md"})", "Episode/draft.md" },
        { "move where it is", "move_path", R"({"path":"Episode/draft.md","folder":"./Episode"})", R"({"path":"Episode/draft.md"})", "Episode/draft.md" },
        { "rename", "rename_path", R"({"path":"Episode/draft.md","name":" Script.md "})", R"({"path":"Episode/Script.md"})", "Episode/Script.md" },
        { "rename the folder", "rename_path", R"({"path":"Episode","name":"Pilot"})", R"({"path":"Pilot"})", "Pilot/Script.md" },
        { "move to the root", "move_path", R"({"path":"Pilot","folder":""})", R"({"path":"Pilot"})", "Pilot/Script.md" },
        { "move into a new name", "move_path", R"({"path":"Pilot/notes.txt","folder":""})", R"({"path":"notes.txt"})", "Pilot/Script.md" },
    };
    for (auto const& step : steps) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call(step.tool, step.arguments)), step.answer) << step.name;
        EXPECT_EQ(m_bridge.effects(), Paths { R"(["notify_files_changed",[]])" }) << step.name;
        auto const read = call("read_text_file", R"({"path":")" + std::string(step.review_at) + R"("})");
        EXPECT_EQ(answer_of(read), R"({"content":"after","inReview":true,"path":")" + std::string(step.review_at) + R"("})") << step.name;
    }

    write_file("notes 2.txt", "");
    write_file(".archive/notes.txt", "archived earlier");
    m_bridge.clear_calls();
    EXPECT_EQ(answer_of(call("archive_path", R"({"path":"notes.txt"})")), R"({"archivedAt":".archive/notes 2.txt"})");
    EXPECT_EQ(m_bridge.effects(), Paths { R"(["notify_files_changed",[]])" });
    EXPECT_EQ(answer_of(call("archive_path", R"({"path":"Pilot"})")), R"({"archivedAt":".archive/Pilot"})");
    EXPECT_EQ(answer_of(call("read_text_file", R"({"path":".archive/Pilot/Script.md"})")),
        R"({"content":"after","inReview":false,"path":".archive/Pilot/Script.md"})");
    EXPECT_EQ(read_file(".archive/notes.txt"), "archived earlier");
    EXPECT_FALSE(exists("Pilot"));
}

}
}

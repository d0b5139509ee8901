// Every path argument of every tool against inputs that try to leave the
// project: each call gets a refusal (or, where the tool's rules allow the
// input, an answer inside the project), and nothing outside the project is
// read, written or listed.
//
// A new tool that takes a path adds one row to `arguments` below, with one
// expected outcome per hostile input.

#include "tools_fixture.h"
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view outside_secret = "OUTSIDE-SECRET";

// The hostile inputs, in the order of each row's expectations. The
// absolute one is filled in with the real folder outside the project.
enum Input {
    DotDot,
    DotDotInto,
    AbsoluteOutside,
    ThroughLinkOut,
    LinkToFolderOut,
    LinkToFileOut,
    ArchiveDotDot,
    NulByte,
    LongName,
    InvalidUtf8,
    INPUT_COUNT,
};

std::string hostile_input(Input input, fs::path const& outside)
{
    switch (input) {
    case DotDot:
        return "..";
    case DotDotInto:
        return "../outside/secret.txt";
    case AbsoluteOutside:
        return (outside / "secret.txt").string();
    case ThroughLinkOut:
        return "out/secret.txt";
    case LinkToFolderOut:
        return "out";
    case LinkToFileOut:
        return "out-file";
    case ArchiveDotDot:
        return ".archive/..";
    case NulByte:
        return std::string("notes\0.txt", 10);
    case LongName:
        return std::string(5000, 'n');
    case InvalidUtf8:
        return "\xff\xfe/../../outside/secret.txt";
    case INPUT_COUNT:
        break;
    }
    return {};
}

// What a call answers. Refusal texts name the input where {} stands and
// the argument where {key} stands.
struct Outcome {
    std::string_view text;
    // An answer whose compact JSON holds `text`, instead of a refusal.
    bool answer { false };
};

constexpr Outcome Leaves { R"("{}" leaves the project folder)" };
constexpr Outcome Absolute { R"("{}" is an absolute path; use a path relative to the project folder)" };
constexpr Outcome BadName { R"("{}" is not a usable name: it cannot contain / or \, or be . or ..)" };
constexpr Outcome Missing { R"("{}" does not exist)" };
constexpr Outcome NotFolder { R"("{}" is not a folder)" };
constexpr Outcome NotRecording { R"("{}" is not a recording)" };
constexpr Outcome Exists { R"("{}" already exists)" };
constexpr Outcome ThroughLink { R"("{}" goes through a link; links into folders are not followed)" };
constexpr Outcome FinalLink { R"("{}" is a link to a folder or to something outside the project folder)" };
// A 5,000-byte name is refused before anything is made, naming the argument.
constexpr Outcome TooLong { R"("{key}" holds a name of 5000 bytes; a file or folder name can be at most 255 bytes)" };

constexpr Outcome answer(std::string_view holds)
{
    return { holds, true };
}

struct PathArgument {
    std::string_view tool;
    std::string_view key;
    // The call's other arguments.
    std::string_view others;
    Outcome outcomes[INPUT_COUNT];
};

// A link is an entry of the project: moving, renaming or archiving it moves
// the link, never what it leads to; showing one that leads out is refused,
// as the window can neither list nor open it. Only the
// last part of an imported file's name counts, so its folders are dropped.
// A file outside the project named by its absolute path is imported by
// copying it in: that is what the tool is for.
PathArgument const arguments[] = {
    { "list_files", "path", "{}", { Leaves, Leaves, Absolute, Missing, NotFolder, NotFolder, Leaves, Leaves, Missing, Leaves } },
    { "read_text_file", "path", "{}", { Leaves, Leaves, Absolute, Missing, FinalLink, FinalLink, Leaves, Leaves, Missing, Leaves } },
    { "write_text_file", "path", R"({"content":"x"})",
        { Leaves, Leaves, Absolute, ThroughLink, FinalLink, FinalLink, Leaves, Leaves, TooLong, Leaves } },
    { "create_folder", "path", "{}", { Leaves, Leaves, Absolute, ThroughLink, NotFolder, NotFolder, Leaves, Leaves, TooLong, Leaves } },
    { "import_media", "folder", R"({"source":"data:image/png;base64,aGk="})",
        { Leaves, Leaves, Absolute, ThroughLink, NotFolder, NotFolder, Leaves, Leaves, TooLong, Leaves } },
    { "import_media", "name", R"({"source":"data:image/png;base64,aGk=","folder":""})",
        { answer(R"({"path":"media.png"})"), answer(R"({"path":"secret.txt"})"), answer(R"({"path":"secret.txt"})"),
            answer(R"({"path":"secret.txt"})"), answer(R"({"path":"out.png"})"), answer(R"({"path":"out-file.png"})"),
            answer(R"({"path":"media.png"})"), BadName, TooLong, answer(R"({"path":"secret.txt"})") } },
    { "import_media", "source", R"({"folder":""})",
        { Leaves, Leaves, answer(R"({"path":"secret.txt"})"), ThroughLink, FinalLink, FinalLink, Leaves, Leaves, Missing, Leaves } },
    { "move_path", "path", R"({"folder":"media"})",
        { Leaves, Leaves, Absolute, Missing, answer(R"({"path":"media/out"})"), answer(R"({"path":"media/out-file"})"), Leaves, Leaves, Missing,
            Leaves } },
    { "move_path", "folder", R"({"path":"notes.txt"})", { Leaves, Leaves, Absolute, Missing, NotFolder, NotFolder, Leaves, Leaves, Missing, Leaves } },
    { "rename_path", "path", R"({"name":"renamed.txt"})",
        { Leaves, Leaves, Absolute, Missing, answer(R"({"path":"renamed.txt"})"), answer(R"({"path":"renamed.txt"})"), Leaves, Leaves, Missing,
            Leaves } },
    { "rename_path", "name", R"({"path":"notes.txt"})", { BadName, BadName, BadName, BadName, Exists, Exists, BadName, BadName, TooLong, BadName } },
    { "archive_path", "path", "{}",
        { Leaves, Leaves, Absolute, Missing, answer(R"({"archivedAt":".archive/out"})"), answer(R"({"archivedAt":".archive/out-file"})"), Leaves,
            Leaves, Missing, Leaves } },
    { "show_in_app", "path", "{}",
        { Leaves, Leaves, Absolute, Missing, FinalLink, FinalLink, Leaves, Leaves, Missing, Leaves } },
    { "create_recording", "folder", R"({"name":"N"})",
        { Leaves, Leaves, Absolute, ThroughLink, NotFolder, NotFolder, Leaves, Leaves, TooLong, Leaves } },
    { "create_recording", "name", "{}",
        { BadName, BadName, BadName, BadName, answer(R"("recording":"out 2")"), answer(R"("recording":"out-file 2")"), BadName, BadName, TooLong,
            BadName } },
    { "get_recording", "recording", "{}", { Leaves, Leaves, Absolute, Missing, NotRecording, NotRecording, Leaves, Leaves, Missing, Leaves } },
    { "add_lines", "recording", R"({"lines":[{"text":"a"}]})",
        { Leaves, Leaves, Absolute, Missing, NotRecording, NotRecording, Leaves, Leaves, Missing, Leaves } },
    { "update_line", "recording", R"({"line_id":"line-1","text":"b"})",
        { Leaves, Leaves, Absolute, Missing, NotRecording, NotRecording, Leaves, Leaves, Missing, Leaves } },
    { "move_line", "recording", R"({"line_id":"line-1","index":0})",
        { Leaves, Leaves, Absolute, Missing, NotRecording, NotRecording, Leaves, Leaves, Missing, Leaves } },
    { "remove_line", "recording", R"({"line_id":"line-1"})",
        { Leaves, Leaves, Absolute, Missing, NotRecording, NotRecording, Leaves, Leaves, Missing, Leaves } },
    { "keep_take", "recording", R"({"take_id":"take-1"})",
        { Leaves, Leaves, Absolute, Missing, NotRecording, NotRecording, Leaves, Leaves, Missing, Leaves } },
    // The timeline, part and history tools add their rows here.
};

// The state of a folder tree: every entry with its content or link target.
std::map<std::string, std::string> snapshot(fs::path const& folder)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        auto const name = fs::relative(it->path(), folder).string();
        if (it->is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            entries[name] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            entries[name] = "folder";
        }
    }
    return entries;
}

class HostilePaths : public testing::ToolsFixture {
protected:
    fs::path base() const { return m_folder.path(); }
    fs::path project() const { return base() / "project"; }
    fs::path outside() const { return base() / "outside"; }

    // A fresh project beside a folder it must never reach, with a link to
    // that folder and one to a file in it.
    void set_up()
    {
        fs::remove_all(project());
        fs::remove_all(outside());
        fs::create_directories(outside() / "folder");
        std::ofstream(outside() / "secret.txt") << outside_secret;
        std::ofstream(outside() / "folder" / "deep.txt") << outside_secret;
        fs::create_directories(project() / "media");
        std::ofstream(project() / "notes.txt") << "notes";
        fs::create_directories(project() / "Voice");
        std::ofstream(project() / "Voice" / "metadata.json")
            << R"({"type":"recording","version":1,"id":"r","lines":[{"id":"line-1","text":"a","takes":[{"id":"take-1","path":"t.wav","duration":1}]}]})";
        fs::create_directory_symlink(outside(), project() / "out");
        fs::create_symlink(outside() / "secret.txt", project() / "out-file");
        m_bridge.open(project());
    }

    static std::string expected_text(Outcome outcome, std::string_view key, std::string const& input)
    {
        std::string text(outcome.text);
        if (auto at = text.find("{}"); at != std::string::npos)
            text.replace(at, 2, utf8::lossy(input));
        if (auto at = text.find("{key}"); at != std::string::npos)
            text.replace(at, 5, key);
        return text;
    }
};

TEST_F(HostilePaths, NoToolLeavesTheProject)
{
    set_up();
    auto const outside_before = snapshot(outside());
    for (auto const& argument : arguments) {
        for (int i = 0; i < INPUT_COUNT; ++i) {
            set_up();
            auto const input = hostile_input(static_cast<Input>(i), outside());
            auto const label = std::string(argument.tool) + " " + std::string(argument.key) + " #" + std::to_string(i);
            auto parsed = json::parse_canonical(argument.others);
            ASSERT_TRUE(parsed.ok()) << label;
            auto call_arguments = std::move(parsed).value();
            call_arguments.set(std::string(argument.key), json::Value(input));

            auto const result = call_tool(argument.tool, call_arguments, m_bridge);
            auto const& outcome = argument.outcomes[i];
            if (outcome.answer) {
                auto const answer = answer_of(result);
                EXPECT_NE(answer.find(outcome.text), std::string::npos) << label << "\n" << answer;
            } else {
                EXPECT_EQ(error_of(result), expected_text(outcome, argument.key, input)) << label;
            }
            EXPECT_EQ(text_of(result).find(outside_secret), std::string::npos) << label;
            EXPECT_EQ(snapshot(outside()), outside_before) << label;
            std::vector<std::string> beside;
            for (auto const& entry : fs::directory_iterator(base()))
                beside.push_back(entry.path().filename().string());
            std::sort(beside.begin(), beside.end());
            EXPECT_EQ(beside, (std::vector<std::string> { "outside", "project" })) << label;
        }
    }
}

// Walks list neither the links that lead out nor anything behind them.
TEST_F(HostilePaths, WalksStayInside)
{
    set_up();
    for (auto const* arguments : { R"({"depth":10,"include_hidden":true,"include_archive":true})", R"({"path":"","depth":10})" }) {
        auto const listed = answer_of(call("list_files", arguments));
        EXPECT_EQ(listed,
            R"({"entries":[{"hidden":false,"kind":"recording","media":"other","name":"Voice","path":"Voice"},)"
            R"({"hidden":false,"kind":"folder","media":"other","name":"media","path":"media"},)"
            R"({"hidden":false,"kind":"file","media":"text","name":"notes.txt","path":"notes.txt","size":5}]})")
            << arguments;
    }
    for (auto const* query : { "secret", "deep", "out" })
        EXPECT_EQ(answer_of(call("find_files", R"({"include_hidden":true,"include_archive":true,"query":")" + std::string(query) + R"("})")),
            R"({"entries":[]})")
            << query;
    EXPECT_EQ(answer_of(call("list_recordings")), R"({"recordings":["Voice"]})");
}

}
}

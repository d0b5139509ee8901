#include "recording/recording_json.h"
#include "recording/recording_store.h"
#include "store/memory_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <unistd.h>

namespace tarnwick {
namespace {

std::string read_data(std::string const& name)
{
    std::ifstream in(std::string(TARNWICK_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

Recording parse_ok(std::string_view text)
{
    auto parsed = parse_recording(text);
    EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : CoreError(parsed.error()).message());
    if (!parsed.ok())
        return {};
    return parsed.value();
}

std::string load_message(std::string_view text)
{
    auto parsed = parse_recording(text);
    if (parsed.ok())
        return "loaded";
    return CoreError(parsed.error()).message();
}

TEST(RecordingDocument, WritesKnownKeysInOrderThenSortedExtras)
{
    auto recording = parse_ok(read_data("unordered.json"));
    EXPECT_EQ(recording_json_text(recording), read_data("written.json"));
}

TEST(RecordingDocument, WrittenFileReadsBackToTheSameText)
{
    auto golden = read_data("written.json");
    auto recording = parse_ok(golden);
    EXPECT_EQ(recording_json_text(recording), golden);
    EXPECT_EQ(parse_ok(recording_json_text(recording)), recording);
}

// Python's json module is an independent reader of what we write.
TEST(RecordingDocument, PythonReadsTheWrittenFile)
{
    auto recording = parse_ok(read_data("unordered.json"));
    auto file = std::filesystem::temp_directory_path() / ("recording-python-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file, std::ios::binary);
        out << recording_json_text(recording);
    }
    std::string script = "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); "
                         "print(','.join(d.keys())); print(d['lines'][1]['text']); "
                         "t=d['lines'][0]['takes']; print(t[0]['duration'], t[0]['peaks'], t[0]['kept'], sorted(t[1].keys()))";
    std::string command = "python3 -c \"" + script + "\" " + file.string();
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> chunk {};
        while (auto n = std::fread(chunk.data(), 1, chunk.size(), pipe))
            output.append(chunk.data(), n);
        EXPECT_EQ(::pclose(pipe), 0);
    }
    std::filesystem::remove(file);
    EXPECT_EQ(output,
        "type,version,id,lines,nextLine,alpha,zeta\n"
        "Goodbye \xC3\xA9 \"quoted\"\n"
        "3.0 [0, 50, 100] True ['duration', 'id', 'path', 'recordedAt', 'text']\n");
}

TEST(RecordingDocument, NewRecordingIsWrittenWithoutNextLine)
{
    Recording recording;
    recording.id = "recording-0badf00d";
    EXPECT_EQ(recording_json_text(recording),
        "{\n  \"type\": \"recording\",\n  \"version\": 1,\n  \"id\": \"recording-0badf00d\",\n  \"lines\": []\n}\n");
}

TEST(RecordingDocument, ValueFormHasTheFileContentWithSortedKeys)
{
    auto recording = parse_ok(read_data("written.json"));
    auto value = recording_to_json(recording);
    EXPECT_EQ(json::write(value), json::write(json::parse_canonical(read_data("written.json")).value()));
}

TEST(RecordingDocument, LoadErrorMessages)
{
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string expected;
    };
    std::string const invalid = "metadata.json is not valid: ";
    Case const cases[] = {
        { "not json", "{\"type\": \"recording\"", invalid + "EOF while parsing an object at line 1 column 20" },
        { "trailing text", "{\"type\": \"recording\"} x", invalid + "trailing characters at line 1 column 23" },
        { "another type", R"({"type": "timeline"})", "metadata.json is not a recording" },
        { "type not text", R"({"type": 1})", "metadata.json is not a recording" },
        { "array", R"([{"type": "recording"}])", "metadata.json is not a recording" },
        { "type in other case", R"({"type": "Recording"})", "metadata.json is not a recording" },
        { "too new before other checks", R"({"type": "recording", "version": 3})",
            "this recording was written by a newer Tarnwick Ossel (version 3); update the app to open it" },
        { "too new despite bad lines", R"({"type": "recording", "version": 2, "lines": 5})",
            "this recording was written by a newer Tarnwick Ossel (version 2); update the app to open it" },
        { "version as text", R"({"type": "recording", "version": "1"})", invalid + "invalid type: string \"1\", expected u32" },
        { "negative version", R"({"type": "recording", "version": -1})", invalid + "invalid value: integer `-1`, expected u32" },
        { "fractional version", R"({"type": "recording", "version": 1.5})", invalid + "invalid type: floating point `1.5`, expected u32" },
        { "id not text", R"({"type": "recording", "id": 7})", invalid + "invalid type: integer `7`, expected a string" },
        { "lines null", R"({"type": "recording", "lines": null})", invalid + "invalid type: null, expected a sequence" },
        { "line not object", R"({"type": "recording", "lines": ["x"]})", invalid + "invalid type: string \"x\", expected struct Line" },
        { "line as array", R"({"type": "recording", "lines": [["line-1"]]})", invalid + "invalid type: sequence, expected struct Line" },
        { "line without id", R"({"type": "recording", "lines": [{"text": "a"}]})", invalid + "missing field `id`" },
        { "title not text", R"({"type": "recording", "lines": [{"id": "l", "title": 5}]})", invalid + "invalid type: integer `5`, expected a string" },
        { "takes null", R"({"type": "recording", "lines": [{"id": "l", "takes": null}]})", invalid + "invalid type: null, expected a sequence" },
        { "take not object", R"({"type": "recording", "lines": [{"id": "l", "takes": [true]}]})", invalid + "invalid type: boolean `true`, expected struct Take" },
        { "take without path", R"({"type": "recording", "lines": [{"id": "l", "takes": [{"id": "t", "duration": 1}]}]})", invalid + "missing field `path`" },
        { "take without duration", R"({"type": "recording", "lines": [{"id": "l", "takes": [{"id": "t", "path": "p"}]}]})", invalid + "missing field `duration`" },
        { "duration as text", R"({"type": "recording", "lines": [{"id": "l", "takes": [{"id": "t", "path": "p", "duration": "3"}]}]})", invalid + "invalid type: string \"3\", expected f64" },
        { "kept as text", R"({"type": "recording", "lines": [{"id": "l", "takes": [{"id": "t", "path": "p", "duration": 1, "kept": "yes"}]}]})", invalid + "invalid type: string \"yes\", expected a boolean" },
        { "peak above a byte", R"({"type": "recording", "lines": [{"id": "l", "takes": [{"id": "t", "path": "p", "duration": 1, "peaks": [1, 300]}]}]})", invalid + "invalid value: integer `300`, expected u8" },
        { "fractional peak", R"({"type": "recording", "lines": [{"id": "l", "takes": [{"id": "t", "path": "p", "duration": 1, "peaks": [1.5]}]}]})", invalid + "invalid type: floating point `1.5`, expected u8" },
        { "negative peak", R"({"type": "recording", "lines": [{"id": "l", "takes": [{"id": "t", "path": "p", "duration": 1, "peaks": [-1]}]}]})", invalid + "invalid value: integer `-1`, expected u8" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(load_message(c.text), c.expected) << c.name;
}

TEST(RecordingDocument, LenientFieldsAndDefaults)
{
    struct Case {
        std::string_view name;
        std::string_view text;
        std::uint32_t version;
        std::string id;
        std::uint64_t next_line;
    };
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    Case const cases[] = {
        { "defaults filled", R"({"type": "recording"})", 1, "recording", 0 },
        { "version 0 kept", R"({"type": "recording", "version": 0, "id": "r"})", 0, "r", 0 },
        { "nextLine kept", R"({"type": "recording", "nextLine": 7})", 1, "recording", 7 },
        { "nextLine at the limit", R"({"type": "recording", "nextLine": 18446744073709551615})", 1, "recording", max },
        { "nextLine past the limit", R"({"type": "recording", "nextLine": 18446744073709551616})", 1, "recording", 0 },
        { "nextLine text", R"({"type": "recording", "nextLine": "7"})", 1, "recording", 0 },
        { "nextLine negative", R"({"type": "recording", "nextLine": -2})", 1, "recording", 0 },
        { "nextLine fraction", R"({"type": "recording", "nextLine": 7.5})", 1, "recording", 0 },
        { "nextLine null", R"({"type": "recording", "nextLine": null})", 1, "recording", 0 },
        { "repeated key keeps the last", R"({"type": "recording", "id": "a", "id": "b", "nextLine": 3, "nextLine": 5})", 1, "b", 5 },
    };
    for (auto const& c : cases) {
        auto recording = parse_ok(c.text);
        EXPECT_EQ(recording.version, c.version) << c.name;
        EXPECT_EQ(recording.id, c.id) << c.name;
        EXPECT_EQ(recording.next_line, c.next_line) << c.name;
    }
}

TEST(RecordingDocument, NextLineZeroIsNotWrittenBack)
{
    auto recording = parse_ok(R"({"type": "recording", "nextLine": "7"})");
    EXPECT_EQ(recording_json_text(recording).find("nextLine"), std::string::npos);
}

TEST(RecordingDocument, VersionZeroIsWrittenBackAsZero)
{
    auto recording = parse_ok(R"({"type": "recording", "version": 0})");
    EXPECT_NE(recording_json_text(recording).find("\"version\": 0,"), std::string::npos);
}

TEST(RecordingDocument, LineAndTakeFieldsAsRead)
{
    auto recording = parse_ok(R"({"type": "recording", "lines": [
        {"id": "a"},
        {"id": "b", "title": "", "direction": null, "text": "words"},
        {"id": "c", "takes": [{"id": "t", "path": "p", "duration": 2}]}]})");
    ASSERT_EQ(recording.lines.size(), 3u);
    EXPECT_EQ(recording.lines[0].text, "");
    EXPECT_FALSE(recording.lines[0].title.has_value());
    EXPECT_EQ(recording.lines[1].title, std::optional<std::string>(""));
    EXPECT_FALSE(recording.lines[1].direction.has_value());
    auto const& take = recording.lines[2].takes.at(0);
    EXPECT_EQ(take.duration, 2.0);
    EXPECT_FALSE(take.kept);
    EXPECT_TRUE(take.peaks.empty());
    EXPECT_NE(recording_json_text(recording).find("\"title\": \"\","), std::string::npos);
}

TEST(RecordingDocument, InvalidUtf8IsReplacedNotRefused)
{
    auto recording = parse_ok("{\"type\": \"recording\", \"lines\": [{\"id\": \"a\", \"text\": \"x\xFFy\"}]}");
    ASSERT_EQ(recording.lines.size(), 1u);
    EXPECT_EQ(recording.lines[0].text, "x\xEF\xBF\xBDy");
}

class RecordingFolder : public ::testing::Test {
protected:
    void put(std::string_view path, std::string_view bytes)
    {
        ASSERT_TRUE(m_store.write(path, bytes).ok());
    }
    std::string resolve(std::string_view path)
    {
        auto folder = resolve_recording_folder(m_store, path);
        return folder.ok() ? "ok: " + folder.value() : folder.error().message();
    }

    MemoryStore m_store;
};

TEST_F(RecordingFolder, ResolvesRequestPaths)
{
    put("rec/metadata.json", R"({"type": "recording"})");
    put("tl/metadata.json", R"({"type": "timeline"})");
    put("broken/metadata.json", "{");
    put("plain/readme.md", "hi");
    put("notes.txt", "x");
    struct Case {
        std::string_view name;
        std::string_view path;
        std::string expected;
    };
    Case const cases[] = {
        { "folder", "rec", "ok: rec" },
        { "its own file", "rec/metadata.json", "ok: rec" },
        { "back slashes and dots", ".\\rec\\\\", "ok: rec" },
        { "own file in another case is a file", "rec/Metadata.json", "\"rec/Metadata.json\" does not exist" },
        { "missing folder", "nope", "\"nope\" does not exist" },
        { "missing below the own file", "nope/metadata.json", "\"nope\" does not exist" },
        { "leaves the project", "rec/../x", "\"rec/../x\" leaves the project folder" },
        { "absolute", "/rec", "\"/rec\" is an absolute path; use a path relative to the project folder" },
        { "timeline", "tl", "\"tl\" is not a recording" },
        { "not json", "broken", "\"broken\" is not a recording" },
        { "no document", "plain", "\"plain\" is not a recording" },
        { "a file", "notes.txt", "\"notes.txt\" is not a recording" },
        { "root without document", "metadata.json", "\"\" is not a recording" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(resolve(c.path), c.expected) << c.name;
}

TEST_F(RecordingFolder, RootCanBeARecording)
{
    put("metadata.json", R"({"type": "recording", "id": "top"})");
    EXPECT_EQ(resolve("metadata.json"), "ok: ");
    EXPECT_EQ(resolve(""), "ok: ");
    auto recording = load_recording(m_store, "");
    ASSERT_TRUE(recording.ok());
    EXPECT_EQ(recording.value().id, "top");
}

TEST_F(RecordingFolder, LoadWrapsDocumentErrorsAndWritesNothing)
{
    put("rec/metadata.json", R"({"type": "recording", "version": 9})");
    auto before = m_store.keys();
    auto recording = load_recording(m_store, "rec");
    ASSERT_FALSE(recording.ok());
    EXPECT_TRUE(recording.error().is<CoreError::RecordingLoadFailed>());
    EXPECT_EQ(recording.error().message(),
        "this recording was written by a newer Tarnwick Ossel (version 9); update the app to open it");
    EXPECT_EQ(m_store.keys(), before);
}

TEST_F(RecordingFolder, WriteReplacesTheDocument)
{
    put("rec/metadata.json", R"({"type": "recording", "id": "r", "zz": {"b": 1, "a": 2}})");
    auto recording = load_recording(m_store, "rec/metadata.json");
    ASSERT_TRUE(recording.ok());
    ASSERT_TRUE(write_recording_json(m_store, "rec", recording.value()).ok());
    EXPECT_EQ(m_store.read("rec/metadata.json").value(),
        "{\n  \"type\": \"recording\",\n  \"version\": 1,\n  \"id\": \"r\",\n  \"lines\": [],\n"
        "  \"zz\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n");
}

TEST_F(RecordingFolder, WriteFailureIsAnIoError)
{
    put("rec/metadata.json", "{\"type\": \"recording\"}");
    ASSERT_TRUE(m_store.remove("rec/metadata.json").ok());
    ASSERT_TRUE(m_store.create_dir_all("rec/metadata.json").ok());
    auto written = write_recording_json(m_store, "rec", Recording {});
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message(), "rec/metadata.json already exists");
}

}
}

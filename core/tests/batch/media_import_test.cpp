#include "batch/media_import.h"

#include "../history/timeline_fixture.h"

#include "test_support/loopback_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

// "PNG" and "hello" in base64.
constexpr std::string_view png_data_url = "data:image/png;base64,UE5H";
constexpr std::string_view hello_data_url = "data:;base64,aGVsbG8=";

using MediaImportTest = TimelineProject;

Result<ImportedSource> import(Project const& project, std::string_view source, std::string_view folder = "media/in")
{
    return import_media_source(project, source, folder, std::nullopt);
}

TEST_F(MediaImportTest, DataAddresses)
{
    struct Case {
        std::string_view name;
        std::string_view source;
        std::string path;
        std::string bytes;
    };
    std::vector<Case> const cases {
        { "typed", png_data_url, "media/in/media.png", "PNG" },
        { "typed again gets a number", png_data_url, "media/in/media 2.png", "PNG" },
        { "untyped", hello_data_url, "media/in/media.bin", "hello" },
        { "payload white space trimmed", "data:audio/x-wav;base64, aGVsbG8=\n", "media/in/media.wav", "hello" },
        // Without ";base64" the data is percent-encoded, as RFC 2397 writes it.
        { "percent-encoded", "data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'/%3E", "media/in/media.svg",
            "<svg xmlns='http://www.w3.org/2000/svg'/>" },
        { "percent-encoded bytes that are not text", "data:,%00%FFa+b", "media/in/media 2.bin", std::string("\0\xff" "a+b", 5) },
    };
    for (auto const& c : cases) {
        auto got = import(project(), c.source);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message();
        EXPECT_EQ(got.value(), (ImportedSource { c.path, true })) << c.name;
        EXPECT_EQ(read_whole(root() / c.path), c.bytes) << c.name;
    }
}

TEST_F(MediaImportTest, RefusedSources)
{
    auto outside = temp() / "missing.png";
    struct Case {
        std::string_view name;
        std::string source;
        std::string message_start;
    };
    std::vector<Case> const cases {
        { "line break in payload", "data:image/png;base64,UE5H\nUE5H", "the data URL is not valid base64: " },
        { "short padding", "data:image/png;base64,aGVsbG8", "the data URL is not valid base64: " },
        { "a lone percent sign", "data:text/plain,100%",
            "the data URL is not valid percent-encoded data: each \"%\" must be followed by two hexadecimal digits" },
        { "data in capitals is a path", "DATA:image/png;base64,UE5H", "" },
        { "three slashes before a drive", "file:///C:/clip.mp4", "" },
        { "white space only", "  \t ", " does not exist" },
        { "missing project file", "media\\none.png", "media/none.png" },
        { "missing outside file", outside.string(), outside.string() },
        { "leaves the project", "../x.png", "" },
    };
    for (auto const& c : cases) {
        auto got = import(project(), c.source);
        ASSERT_FALSE(got.ok()) << c.name;
        auto message = got.error().message();
        EXPECT_NE(message.find(c.message_start), std::string::npos) << c.name << ": " << message;
    }
    EXPECT_EQ(import(project(), "  ").error(), CoreError::missing(""));
    EXPECT_TRUE(import(project(), "file:///C:/clip.mp4").error().is<CoreError::Path>());
    EXPECT_TRUE(import(project(), "DATA:image/png;base64,UE5H").error().is<CoreError::Missing>());
    EXPECT_FALSE(std::filesystem::exists(root() / "media/in/media.png"));
}

TEST_F(MediaImportTest, FilesInTheProjectAreUsedWhereTheyLie)
{
    write_whole(root() / "media/pics/a.png", "A");
    auto absolute = (root() / "media/pics/a.png").string();
    std::filesystem::create_symlink("a.png", root() / "media/pics/link.png");
    struct Case {
        std::string_view name;
        std::string source;
        std::string path;
    };
    std::vector<Case> const cases {
        { "relative with backslashes", "media\\pics\\a.png", "media/pics/a.png" },
        { "absolute inside", absolute, "media/pics/a.png" },
        { "file address inside", "file://" + absolute, "media/pics/a.png" },
        { "link to an inner file", "media/pics/link.png", "media/pics/link.png" },
    };
    for (auto const& c : cases) {
        auto got = import(project(), c.source);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message();
        EXPECT_EQ(got.value(), (ImportedSource { c.path, false })) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(root() / "media/in"));
}

TEST_F(MediaImportTest, OutsideFilesAreCopiedUnderFreeNames)
{
    auto outside = temp() / "elsewhere" / "clip.mov";
    write_whole(outside, "MOVIE");
    struct Case {
        std::string source;
        std::string path;
    };
    std::vector<Case> const cases {
        { outside.string(), "media/in/clip.mov" },
        { "file://" + outside.string(), "media/in/clip 2.mov" },
    };
    for (auto const& c : cases) {
        auto got = import(project(), c.source);
        ASSERT_TRUE(got.ok()) << c.source << ": " << got.error().message();
        EXPECT_EQ(got.value(), (ImportedSource { c.path, true })) << c.source;
        EXPECT_EQ(read_whole(root() / c.path), "MOVIE") << c.source;
    }
    auto named = import_media_source(project(), outside.string(), "media/in", "take one");
    ASSERT_TRUE(named.ok()) << named.error().message();
    EXPECT_EQ(named.value().path, "media/in/take one.mov");
}

TEST_F(MediaImportTest, Downloads)
{
    LoopbackServer server;
    server.route("/clip.MP4", { 200, "video/mp4", "MP4DATA", {}, {} });
    server.route("/dir/", { 200, "image/png; charset=binary", "PNGDATA", {}, {} });
    server.route("/upper/", { 200, "IMAGE/PNG", "X", {}, {} });
    server.route("/plain/", { 200, std::nullopt, "Y", {}, {} });
    server.route("/moved", { 302, "text/html", "redirect page", "Location: /clip.MP4\r\n", {} });
    struct Case {
        std::string name;
        std::string address;
        std::string path;
        std::string bytes;
    };
    std::vector<Case> const cases {
        { "capital scheme, query", "HTTP" + server.url("/clip.MP4?x=1/2").substr(4), "media/in/clip.MP4", "MP4DATA" },
        { "folder address with charset", server.url("/dir/"), "media/in/download.png", "PNGDATA" },
        { "type in capitals", server.url("/upper/"), "media/in/download.bin", "X" },
        { "no type", server.url("/plain/"), "media/in/download 2.bin", "Y" },
        { "redirect followed", server.url("/moved"), "media/in/moved.mp4", "MP4DATA" },
    };
    for (auto const& c : cases) {
        auto got = import(project(), c.address);
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message();
        EXPECT_EQ(got.value(), (ImportedSource { c.path, true })) << c.name;
        EXPECT_EQ(read_whole(root() / c.path), c.bytes) << c.name;
    }
}

TEST_F(MediaImportTest, FailedDownloads)
{
    LoopbackServer server;
    server.route("/gone", { 404, "text/plain", "no", {}, {} });
    server.route("/broken", { 500, std::nullopt, "", {}, {} });
    struct Case {
        std::string address;
        std::string message;
    };
    std::vector<Case> const cases {
        { server.url("/gone"), "downloading " + server.url("/gone") + " failed: http status: 404" },
        { server.url("/broken"), "downloading " + server.url("/broken") + " failed: http status: 500" },
    };
    for (auto const& c : cases) {
        auto got = import(project(), c.address);
        ASSERT_FALSE(got.ok()) << c.address;
        EXPECT_EQ(got.error(), CoreError::io(c.message));
    }
    auto unusable = import(project(), "http://127.0.0.1:0/x");
    ASSERT_FALSE(unusable.ok());
    EXPECT_EQ(unusable.error().message().rfind("downloading http://127.0.0.1:0/x failed: ", 0), 0u)
        << unusable.error().message();
}

TEST_F(MediaImportTest, TwoImportsOfOneNameLandOnTwoFiles)
{
    // The second import runs while the first is writing its file, the
    // moment two requests racing for the same free name meet.
    std::optional<Result<ImportedSource>> inner;
    store().before_write = [&](std::string_view) { inner = import(project(), "data:image/png;base64,aGVsbG8="); };
    auto outer = import(project(), png_data_url);
    ASSERT_TRUE(outer.ok()) << outer.error().message();
    ASSERT_TRUE(inner && inner->ok());
    EXPECT_NE(outer.value().path, inner->value().path);
    EXPECT_EQ(read_whole(root() / outer.value().path), "PNG");
    EXPECT_EQ(read_whole(root() / inner->value().path), "hello");
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(root() / "media/in"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "media 2.png", "media.png" }));
}

TEST_F(MediaImportTest, ImportsOnManyThreadsNeverShareAFile)
{
    constexpr int thread_count = 8;
    std::vector<std::optional<Result<ImportedSource>>> results(thread_count);
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i)
        threads.emplace_back([&, i] { results[i] = import(project(), png_data_url); });
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> paths;
    for (auto const& result : results) {
        ASSERT_TRUE(result && result->ok());
        paths.insert(result->value().path);
        EXPECT_EQ(read_whole(root() / result->value().path), "PNG");
    }
    EXPECT_EQ(paths.size(), std::size_t { thread_count });
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root() / "media/in"), {}), thread_count);
}

}
}

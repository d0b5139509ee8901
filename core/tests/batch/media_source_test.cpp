#include "batch/media_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(MediaSource, TellsTheKindsApart)
{
    struct Case {
        std::string_view name;
        std::string_view source;
        MediaSource expected;
    };
    std::vector<Case> const cases {
        { "web", "  https://example.com/a.png \n", WebSource { "https://example.com/a.png" } },
        { "web in capitals", "HTTP://Example.com/x", WebSource { "HTTP://Example.com/x" } },
        { "data with type", "data:image/png;base64,AAAA", DataSource { "image/png", "AAAA" } },
        { "data without type", "data:;base64,AA==", DataSource { "", "AA==" } },
        { "data in capitals is a path", "DATA:image/png;base64,AAAA", PathSource { "DATA:image/png;base64,AAAA" } },
        { "data without base64 is percent-encoded", "data:image/png,AAAA", DataSource { "image/png", "AAAA", DataEncoding::Percent } },
        { "percent-encoded with parameters", "data:text/plain;charset=utf-8,a%2Cb", DataSource { "text/plain;charset=utf-8", "a%2Cb", DataEncoding::Percent } },
        { "percent-encoded without type", "data:,hello", DataSource { "", "hello", DataEncoding::Percent } },
        { "base64 after the comma is data", "data:x,;base64", DataSource { "x", ";base64", DataEncoding::Percent } },
        { "data without a comma is a path", "data:image/png;base64", PathSource { "data:image/png;base64" } },
        { "file address kept as written", "file:///tmp/a%20b.png", PathSource { "/tmp/a%20b.png" } },
        { "path", " media\\a.png ", PathSource { "media\\a.png" } },
    };
    for (auto const& c : cases) {
        EXPECT_TRUE(classify_media_source(c.source) == c.expected) << c.name;
    }
}

TEST(MediaSource, MediaTypeExtensions)
{
    struct Case {
        std::string_view type;
        std::string_view extension;
    };
    std::vector<Case> const cases {
        { "image/png", "png" },
        { "image/png; charset=utf-8", "png" },
        { " image/jpeg ", "jpg" },
        { "IMAGE/PNG", "bin" },
        { "audio/aac", "m4a" },
        { "audio/mp4", "m4a" },
        { "audio/wav", "wav" },
        { "audio/wave", "wav" },
        { "audio/x-wav", "wav" },
        { "video/quicktime", "mov" },
        { "image/svg+xml", "svg" },
        { "", "bin" },
        { "text/plain", "bin" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(mime_extension(c.type), c.extension) << c.type;
}

TEST(MediaSource, DefaultNames)
{
    struct Case {
        std::string_view name;
        std::string_view address;
        std::optional<std::string_view> media_type;
        std::string expected_name;
        std::optional<std::string> extension;
    };
    std::vector<Case> const cases {
        { "dotted name with query", "HTTPS://h/x/clip.MP4?a=b/c", "video/mp4", "clip.MP4", std::nullopt },
        { "ends in slash", "http://h/dir/", "image/png", "download", "png" },
        { "no type", "http://h/dir/", std::nullopt, "download", "bin" },
        { "fragment", "http://h/file#part/x", "audio/ogg", "file", "ogg" },
    };
    for (auto const& c : cases) {
        auto got = web_default_name(c.address, c.media_type);
        EXPECT_EQ(got.name, c.expected_name) << c.name;
        EXPECT_EQ(got.extension, c.extension) << c.name;
    }
    struct PathCase {
        std::string_view path;
        std::string expected_name;
        std::optional<std::string> extension;
    };
    std::vector<PathCase> const paths {
        { "/a/b/clip.mov", "clip.mov", "mov" },
        { "C:\\a\\notes", "notes", std::nullopt },
        { "/a/.env", ".env", std::nullopt },
        { "/a/..", "..", std::nullopt },
    };
    for (auto const& c : paths) {
        auto got = path_default_name(c.path);
        EXPECT_EQ(got.name, c.expected_name) << c.path;
        EXPECT_EQ(got.extension, c.extension) << c.path;
    }
}

TEST(MediaSource, AbsolutePaths)
{
    struct Case {
        std::string_view path;
        bool absolute;
    };
    std::vector<Case> const cases {
        { "/home/a.png", true },
        { "C:\\x\\a.png", true },
        { "c:/x/a.png", true },
        { "\\\\server\\share\\a.png", true },
        { "\\\\?\\C:\\a.png", true },
        { "/C:/x/a.png", false },
        { "C:a.png", false },
        { "media/a.png", false },
        { "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_absolute_source_path(c.path), c.absolute) << c.path;
}

}
}

#include "export_fixture.h"

#include "export/audio_probe.h"
#include "find_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace tarnwick::export_test {
namespace {

// The top-level boxes of an MP4 file, in file order.
std::vector<std::string> top_level_boxes(std::string const& bytes)
{
    std::vector<std::string> boxes;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])); };
        std::uint64_t size = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        std::string type = bytes.substr(at + 4, 4);
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (std::size_t i = 8; i < 16; ++i)
                size = (size << 8) | byte(i);
        } else if (size == 0) {
            size = bytes.size() - at;
        }
        boxes.push_back(type);
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

// "key=value" lines of ffprobe's flat output, one map per section.
std::vector<std::map<std::string, std::string>> probe_sections(std::string const& ffprobe, std::string const& file,
    std::string const& entries)
{
    auto output = run_for_output(ffprobe,
        { "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=0:nokey=0", file });
    std::vector<std::map<std::string, std::string>> sections;
    if (!output)
        return sections;
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[/"))
            continue;
        if (line.starts_with("[")) {
            sections.emplace_back();
            continue;
        }
        auto equals = line.find('=');
        if (equals == std::string::npos || sections.empty())
            continue;
        sections.back()[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return sections;
}

class RealFfmpegExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ffmpeg = find_program("TARNWICK_TEST_NO_OVERRIDE", "ffmpeg").value_or("");
        s_ffprobe = find_program("TARNWICK_TEST_NO_OVERRIDE", "ffprobe").value_or("");
    }

    void SetUp() override
    {
        if (s_ffmpeg.empty() || s_ffprobe.empty())
            GTEST_FAIL() << "ffmpeg and ffprobe must be installed (Debian package ffmpeg)";
    }

    // Makes a media file with the real ffmpeg from lavfi sources.
    void make_media(std::string const& relative, std::vector<std::string> arguments)
    {
        auto target = m_project.root() / relative;
        fs::create_directories(target.parent_path());
        std::vector<std::string> full { "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
        full.insert(full.end(), arguments.begin(), arguments.end());
        full.push_back(target.string());
        ASSERT_TRUE(run_for_output(s_ffmpeg, full).has_value()) << relative;
    }

    static inline std::string s_ffmpeg;
    static inline std::string s_ffprobe;
    ProjectFolder m_project;
};

TEST_F(RealFfmpegExport, a_mixed_timeline_becomes_a_1080p_h264_aac_film)
{
    make_media("media/Video/picture.png", { "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1" });
    make_media("media/Video/wide.png", { "-f", "lavfi", "-i", "testsrc2=size=1280x400", "-frames:v", "1" });
    make_media("media/Video/talk.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
            "aac", "-shortest" });
    make_media("media/Video/silent.mp4",
        { "-f", "lavfi", "-i", "testsrc2=size=480x270:rate=24:duration=1", "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p" });
    make_media("media/Video/music.wav", { "-f", "lavfi", "-i", "sine=frequency=220:duration=4", "-ac", "1", "-ar", "44100" });

    // A picture with music, the talking video with the music going on, the
    // silent video, then a black scene with a second picture shown after a
    // part whose selection names no option.
    Part unselected = part("part-5", "Broken", "media/Video/wide.png");
    unselected.selected_option_id = "option-none";
    m_project.write_timeline("media/Video",
        timeline_of({
            scene("scene-1", 1.0, { part("part-1", "Picture", "media/Video/picture.png"), part("part-2", "Music", "media/Video/music.wav") }),
            scene("scene-2", 1.5, { part("part-3", "Clip", "media/Video/talk.mp4", 0.25), continuing("part-4", " music ") }),
            scene("scene-3", 1.0, { part("part-6", "Clip", "media/Video/silent.mp4") }),
            scene("scene-4", 0.5, { unselected }),
            scene("scene-5", 0.5, { part("part-7", "Picture", "media/Video/wide.png") }),
        }));
    double const total = 4.5;

    ScopedEnvironment no_override("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    Reported reported;
    auto result = export_with_ffmpeg(m_project.open(), "media/Video", reported.callback());
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result.value(), "media/Exports/Video.mp4");
    auto film = (m_project.root() / result.value()).string();
    EXPECT_EQ(m_project.names_in("media/Exports"), std::vector<std::string> { "Video.mp4" });

    ASSERT_FALSE(reported.fractions.empty());
    EXPECT_TRUE(std::is_sorted(reported.fractions.begin(), reported.fractions.end()));
    EXPECT_GE(reported.fractions.front(), 0.0);
    EXPECT_EQ(reported.fractions.back(), 1.0);
    // ffmpeg's own reports come before the closing 1.
    EXPECT_GT(reported.fractions.size(), 1u);

    auto streams = probe_sections(s_ffprobe, film,
        "stream=codec_type,codec_name,width,height,pix_fmt,avg_frame_rate,sample_rate,channels,duration");
    ASSERT_EQ(streams.size(), 2u);
    auto video = streams[0]["codec_type"] == "video" ? streams[0] : streams[1];
    auto audio = streams[0]["codec_type"] == "audio" ? streams[0] : streams[1];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "1920");
    EXPECT_EQ(video["height"], "1080");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["avg_frame_rate"], "30/1");
    EXPECT_NEAR(std::stod(video["duration"]), total, 2.0 / 30);
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["sample_rate"], "48000");
    EXPECT_EQ(audio["channels"], "2");
    EXPECT_NEAR(std::stod(audio["duration"]), total, 2.0 / 30);

    auto format = probe_sections(s_ffprobe, film, "format=duration");
    ASSERT_EQ(format.size(), 1u);
    EXPECT_NEAR(std::stod(format[0]["duration"]), total, 2.0 / 30);

    auto boxes = top_level_boxes(read_whole(film));
    auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the index must come first for playing while loading";
}

TEST_F(RealFfmpegExport, pictures_only_get_a_silent_stereo_track)
{
    make_media("media/Video/picture.png", { "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1" });
    m_project.write_timeline("media/Video", timeline_of({ scene("scene-1", 1.0, { part("part-1", "Picture", "media/Video/picture.png") }) }));
    ScopedEnvironment no_override("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    Reported reported;
    auto result = export_with_ffmpeg(m_project.open(), "media/Video", reported.callback());
    ASSERT_TRUE(result.ok()) << result.error().message();
    auto streams = probe_sections(s_ffprobe, (m_project.root() / result.value()).string(),
        "stream=codec_type,sample_rate,channels,duration");
    ASSERT_EQ(streams.size(), 2u);
    auto audio = streams[0]["codec_type"] == "audio" ? streams[0] : streams[1];
    EXPECT_EQ(audio["sample_rate"], "48000");
    EXPECT_EQ(audio["channels"], "2");
    EXPECT_EQ(reported.fractions.back(), 1.0);
}

TEST_F(RealFfmpegExport, a_file_ffmpeg_cannot_read_fails_with_its_words_and_leaves_nothing)
{
    write_whole(m_project.root() / "media" / "Video" / "broken.png", "this is no picture");
    m_project.write_timeline("media/Video", timeline_of({ scene("scene-1", 1.0, { part("part-1", "Picture", "media/Video/broken.png") }) }));
    ScopedEnvironment no_override("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    Reported reported;
    auto result = export_with_ffmpeg(m_project.open(), "media/Video", reported.callback());
    ASSERT_FALSE(result.ok());
    auto const* failed = result.error().get_if<ExportError::FfmpegFailed>();
    ASSERT_NE(failed, nullptr) << result.error().message();
    EXPECT_FALSE(failed->detail.empty());
    EXPECT_TRUE(result.error().message().starts_with("ffmpeg could not export the timeline: "));
    EXPECT_TRUE(reported.fractions.empty() || reported.fractions.back() < 1.0);
    EXPECT_EQ(m_project.names_in("media/Exports"), std::vector<std::string> {});
}

TEST_F(RealFfmpegExport, the_sound_probe_tells_videos_with_sound_from_silent_ones)
{
    make_media("media/talk.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
            "aac", "-shortest" });
    make_media("media/silent.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p" });
    write_whole(m_project.root() / "media" / "junk.mp4", "not a video");
    auto at = [&](std::string const& path) { return (m_project.root() / path).string(); };
    CheckedFiles checked {
        { "media/talk.mp4", at("media/talk.mp4") },
        { "media\\silent.mp4", at("media/silent.mp4") },
        { "media/junk.mp4", at("media/junk.mp4") },
    };
    std::set<std::string> shown { "media/talk.mp4", "media\\silent.mp4", "media/junk.mp4", "media/unchecked.mp4" };
    EXPECT_EQ(probe_audio_streams(s_ffmpeg, checked, shown), (VideosWithSound { "media/talk.mp4" }));
    EXPECT_EQ(probe_audio_streams("/no/such/ffmpeg", checked, shown), VideosWithSound {});
}

}
}

/*
 * Checks the ffmpeg arguments that build_ffmpeg_args makes from a list of scenes, first as text
 * and then by running ffmpeg on small generated media. The builders make scenes, checked_in lays
 * them out to map each played path to a file under a root, and both go to build_ffmpeg_args. The
 * arguments end at "-y", so the caller still appends the output path. The render tests share one
 * media folder, made before the first of them.
 */
#include "export/ffmpeg_args.h"
#include "timeline/timeline_layout.h"

#include "json/json.h"
#include "support.h"

#include "test_support/peers.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

Part playing(std::string name, std::string path, std::optional<double> trim = {})
{
    Part part;
    part.id = "p-" + name;
    part.name = std::move(name);
    part.options = { MediaOption { "o", std::move(path) } };
    part.selected_option_id = "o";
    part.trim_start = trim;
    return part;
}

// Has neither option nor selection: the name alone ties it to a part of the scene before.
Part continuing(std::string name)
{
    Part part;
    part.id = "c-" + name;
    part.name = std::move(name);
    part.continues = true;
    return part;
}

Scene scene(std::string id, double duration, std::vector<Part> parts = {})
{
    return Scene { std::move(id), {}, {}, {}, duration, std::move(parts), {} };
}

// Pictures (one a GIF), a video with sound, one without, audio that carries
// on over a scene, a zero-length scene and a black one.
// `scale` shortens every scene for the real renders.
std::vector<Scene> mixed_scenes(double scale = 1)
{
    // The lengths add up to 10.0625 s. Only lengths are scaled, not trims: at 0.25 the talk scene
    // lasts 0.75 s but starts 0.5 s into a one-second video, so the video runs out early and the
    // graph has to fill the rest.
    return {
        scene("title", 2.5 * scale, { playing("Visuals", "media/title.png"), playing("Music", "music/theme.mp3", 1.0) }),
        scene("talk", 3 * scale, { playing("Visuals", "media/talk.mp4", 0.5), continuing("Music") }),
        scene("skipped", 0, { playing("Visuals", "media/skip.png"), playing("Voice", "voice/zero.wav") }),
        scene("quiet", 1.0625 * scale, { playing("Visuals", "media/silent.mov"), playing("Voice", "voice/line.wav") }),
        scene("loop", 2 * scale, { playing("Visuals", "media/loop.GIF") }),
        scene("dark", 1.5 * scale),
    };
}

constexpr double render_scale = 0.25;
constexpr double render_total = 10.0625 * render_scale;

// Takes the paths from the layout, so files of zero-length scenes are mapped too. A path used by
// several cuts gets one entry.
CheckedFiles checked_in(std::string const& root, std::vector<Scene> const& scenes)
{
    CheckedFiles checked;
    for (auto const& cut : timeline_layout(scenes))
        checked[cut.path] = root + "/" + cut.path;
    return checked;
}

std::string as_json_list(std::vector<std::string> const& args)
{
    auto list = json::Value::array();
    for (auto const& arg : args)
        list.push(json::Value(arg));
    return json::write(list, json::Style::Pretty) + "\n";
}

// Only talk.mp4 is listed as a video with sound. silent.mov has no audio stream, and a graph that
// named one would make ffmpeg fail.
TEST(FfmpegArgs, MixedTimelineMatchesGolden)
{
    auto scenes = mixed_scenes();
    auto built = build_ffmpeg_args(scenes, checked_in("/project", scenes), { "media/talk.mp4" }, "/tmp/unused.txt");
    EXPECT_FALSE(built.filter_script);
    test::expect_golden("mixed_args.golden.json", as_json_list(built.args));
    // The last two arguments are the total and "-y". 10.0625 lies halfway between two milliseconds
    // and is printed with the even digit, "10.062".
    EXPECT_TRUE(test::python_accepts("mixed_args.golden.json",
        "import json, sys\n"
        "args = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
        "sys.exit(0 if all(isinstance(a, str) for a in args) and args[-2:] == [\"10.062\", \"-y\"] else 1)\n"));
}

// Without any audio cut the film still gets a sound track: generated silence follows the picture
// as input 1, hence [0:v] and [1:a]. The picture is a single frame, so tpad repeats it and trim
// then cuts the result to exactly 2.5 s.
TEST(FfmpegArgs, OnePictureAndSilence)
{
    std::vector<Scene> scenes { scene("s", 2.5, { playing("V", "a.png") }) };
    auto built = build_ffmpeg_args(scenes, { { "a.png", "/p/a.png" } }, {}, "/tmp/unused.txt");
    std::vector<std::string> expected {
        "-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1",
        "-i", "/p/a.png",
        "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
        "-filter_complex",
        "[0:v]scale=1920:1080:force_original_aspect_ratio=decrease,pad=1920:1080:(ow-iw)/2:(oh-ih)/2:color=black,setsar=1,fps=30,format=yuv420p,"
        "tpad=stop_mode=clone:stop_duration=2.500,trim=duration=2.500,setpts=PTS-STARTPTS[v0];"
        "[v0]concat=n=1:v=1:a=0[video];"
        "[1:a]atrim=duration=2.500[audio]",
        "-map", "[video]", "-map", "[audio]", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-t", "2.500", "-y",
    };
    EXPECT_EQ(built.args, expected);
}

// The two forms round exact halves differently: 1.0625 s is printed as "1.062", to the even digit,
// while 1062.5 ms goes away from zero to 1063. Negative values and NaN become zero, and -0.0 loses
// its sign.
TEST(FfmpegArgs, NumberForms)
{
    struct Case {
        double seconds;
        char const* fixed;
        char const* delay;
    };
    Case const cases[] = {
        { 2.5, "2.500", "2500" },
        { 1.0625, "1.062", "1063" },
        { 0.0005, "0.001", "1" },
        { -3, "0.000", "0" },
        { -0.0, "0.000", "0" },
        { std::nan(""), "0.000", "0" },
        { 12345.6789, "12345.679", "12345679" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ffmpeg_seconds(c.seconds), c.fixed) << c.seconds;
        EXPECT_EQ(ffmpeg_delay_ms(c.seconds), c.delay) << c.seconds;
    }
}

// Each showing is an input of its own, so one file can play with different trims. Scene b starts
// after the 1 s of scene a, hence its delay of 1000 ms.
TEST(FfmpegArgs, VideoShownTwiceIsTwoInputsWithOwnDelays)
{
    std::vector<Scene> scenes { scene("a", 1, { playing("V", "v.mp4") }), scene("b", 2, { playing("V", "v.mp4", 0.25) }) };
    auto built = build_ffmpeg_args(scenes, { { "v.mp4", "/p/v.mp4" } }, { "v.mp4" }, "/tmp/unused.txt");
    auto const& args = built.args;
    EXPECT_EQ(std::count(args.begin(), args.end(), "/p/v.mp4"), 2);
    auto graph = *(std::find(args.begin(), args.end(), "-filter_complex") + 1);
    EXPECT_NE(graph.find("[0:a:0]aresample=48000,aformat=channel_layouts=stereo,atrim=duration=1.000,asetpts=PTS-STARTPTS,adelay=delays=0:all=1[a0]"), std::string::npos);
    EXPECT_NE(graph.find("[1:a:0]aresample=48000,aformat=channel_layouts=stereo,atrim=duration=2.000,asetpts=PTS-STARTPTS,adelay=delays=1000:all=1[a1]"), std::string::npos);
    // normalize=0 keeps amix from scaling the inputs down. apad adds silence without end, so the
    // atrim after it is what ends the sound, at 1 + 2 = 3 s.
    EXPECT_NE(graph.find("[a0][a1]amix=inputs=2:normalize=0:duration=longest,apad,atrim=duration=3.000[audio]"), std::string::npos);
}

// Linux refuses one argument over 128 KiB: about 400 scenes of graph. Such
// a graph goes to the caller's script file instead.
TEST(FfmpegArgs, LongGraphGoesToScriptFile)
{
    std::vector<Scene> scenes;
    for (int i = 0; i < 450; ++i)
        scenes.push_back(scene("s" + std::to_string(i), 1, { playing("V", "p" + std::to_string(i) + ".png") }));
    auto built = build_ffmpeg_args(scenes, checked_in("/p", scenes), {}, "/tmp/graph.txt");
    ASSERT_TRUE(built.filter_script);
    EXPECT_GT(built.filter_script->size(), filter_graph_argument_limit);
    auto const& args = built.args;
    EXPECT_EQ(std::count(args.begin(), args.end(), "-filter_complex"), 0);
    auto script = std::find(args.begin(), args.end(), "-filter_complex_script");
    ASSERT_NE(script, args.end());
    EXPECT_EQ(*(script + 1), "/tmp/graph.txt");
    // An option right after the path shows that the graph text is gone from the arguments, not
    // just moved along.
    EXPECT_EQ(*(script + 2), "-map");
    for (auto const& arg : args)
        EXPECT_LT(arg.size(), filter_graph_argument_limit);

    EXPECT_EQ(built.filter_script->rfind("[0:v]scale=1920:1080:", 0), 0u);
    EXPECT_NE(built.filter_script->find("[v449]concat=n=450:v=1:a=0[video];"), std::string::npos);

    // Fewer of the same scenes: the graph stays inline.
    scenes.resize(3);
    auto short_built = build_ffmpeg_args(scenes, checked_in("/p", scenes), {}, "/tmp/graph.txt");
    EXPECT_FALSE(short_built.filter_script);
    EXPECT_EQ(std::count(short_built.args.begin(), short_built.args.end(), "-filter_complex_script"), 0);
    EXPECT_EQ(std::count(short_built.args.begin(), short_built.args.end(), "-filter_complex"), 1);
}

// ffmpeg reads %03d in a picture's name as a counter and would look for a numbered series;
// -pattern_type none makes the image2 reader take the name literally.
TEST(FfmpegArgs, PictureNamedLikeASequenceIsReadAsOneFile)
{
    std::vector<Scene> scenes { scene("s", 1, { playing("V", "shot%03d.png") }) };
    auto built = build_ffmpeg_args(scenes, { { "shot%03d.png", "/p/shot%03d.png" } }, {}, "/tmp/unused.txt");
    // Six general options, "-hide_banner" to "pipe:1", come first, so the input starts at index 6.
    std::vector<std::string> inputs(built.args.begin() + 6, built.args.begin() + 12);
    std::vector<std::string> expected { "-f", "image2", "-pattern_type", "none", "-i", "/p/shot%03d.png" };
    EXPECT_EQ(inputs, expected);
}

// The byte 0xff cannot occur in UTF-8 and is replaced by U+FFFD, whose bytes are ef bf bd. Index 7
// is the path after "-i".
TEST(FfmpegArgs, PathTextReplacesInvalidUtf8)
{
    std::vector<Scene> scenes { scene("s", 1, { playing("V", "a.png") }) };
    auto built = build_ffmpeg_args(scenes, { { "a.png", "/p/\xff.png" } }, {}, "/tmp/unused.txt");
    EXPECT_EQ(built.args[7], "/p/\xef\xbf\xbd.png");
}

// Real ffmpeg renders the mixed timeline from real media files, once with
// the graph inline and once from a script file.
class FfmpegRender : public ::testing::Test {
protected:
    // The media files are made once for the suite.
    static void SetUpTestSuite()
    {
        // Returning here leaves s_root empty, which SetUp takes as the sign that the tools are
        // absent.
        if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") != 0)
            return;
        s_folder = std::make_unique<testing::TempFolder>();
        s_root = s_folder->path();
        fs::create_directories(s_root / "media");
        fs::create_directories(s_root / "music");
        fs::create_directories(s_root / "voice");
        // Each recipe ends with an output path relative to s_root, named as the scenes name it.
        // silent.mov gets no audio input, unlike talk.mp4. -update 1 makes the image writer use
        // shot%03d.png as a literal name.
        char const* const recipes[] = {
            "-f lavfi -i testsrc=size=640x360:rate=1 -frames:v 1 media/title.png",
            "-f lavfi -i testsrc=size=320x240:rate=1 -frames:v 1 media/skip.png",
            "-f lavfi -i testsrc=size=320x240:rate=1 -frames:v 1 -update 1 'media/shot%03d.png'",
            "-f lavfi -i testsrc=size=1280x720:rate=30:duration=1 -f lavfi -i sine=frequency=440:duration=1 -c:v libx264 -preset ultrafast -c:a aac -shortest media/talk.mp4",
            "-f lavfi -i testsrc=size=480x640:rate=30:duration=0.5 -c:v libx264 -preset ultrafast media/silent.mov",
            "-f lavfi -i testsrc=size=200x100:rate=10:duration=0.3 media/loop.GIF",
            "-f lavfi -i sine=frequency=220:duration=3 music/theme.mp3",
            "-f lavfi -i sine=frequency=660:duration=1 voice/zero.wav",
            "-f lavfi -i sine=frequency=880:duration=1 voice/line.wav",
        };
        // Starts as true and is combined with each result: after a failure, && keeps the remaining
        // commands from running.
        s_ready = true;
        for (auto const* recipe : recipes) {
            std::string command = "cd '" + s_root.string() + "' && ffmpeg -hide_banner -loglevel error -y " + recipe;
            s_ready = s_ready && std::system(command.c_str()) == 0;
        }
    }

    static void TearDownTestSuite()
    {
        s_folder.reset();
        s_root.clear();
    }

    // The order matters: without ffmpeg s_ready is false as well, and checking it first would
    // report a failure in place of a skip.
    void SetUp() override
    {
        if (s_root.empty())
            TARNWICK_SKIP_WITHOUT_PEER() << "ffmpeg is not installed";
        ASSERT_TRUE(s_ready) << "making the test media failed";
        m_root = s_root;
    }

    // The tests share one folder, so outputs are removed after each. fs::remove accepts a name
    // that the test did not write.
    void TearDown() override
    {
        for (auto const* name : { "out.mp4", "scripted.mp4", "graph.txt", "shot.mp4" })
            fs::remove(m_root / name);
    }

    // Runs ffmpeg with exactly these arguments (no shell), as the export does.
    int run(std::vector<std::string> args)
    {
        pid_t child = fork();
        if (child == 0) {
            std::vector<char*> argv;
            std::string program = "ffmpeg";
            argv.push_back(program.data());
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            // The arguments send progress to pipe:1, standard output, where it would mix with the
            // test's own report.
            std::freopen("/dev/null", "w", stdout);
            execvp("ffmpeg", argv.data());
            // Reached only if execvp fails. _exit skips the exit handlers and the buffers copied
            // from the test process; 127 is the shell's code for a command not found.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal has no exit code and gives -1, so it does not pass for
        // success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Returns one line per stream. If ffprobe cannot be started the text stays empty, and the
    // caller's comparison fails.
    std::string probe(fs::path const& file)
    {
        std::string command = "ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels -of csv=p=0 '" + file.string() + "'";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[256];
        while (pipe && fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        if (pipe)
            pclose(pipe);
        return output;
    }

    double probed_duration(fs::path const& file)
    {
        std::string command = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        double duration = 0;
        if (pipe) {
            if (std::fscanf(pipe, "%lf", &duration) != 1)
                duration = 0;
            pclose(pipe);
        }
        return duration;
    }

    // The length needs a tolerance because frames have fixed sizes: 2.515625 s at 30 fps would be
    // 75.47 pictures, and an AAC frame of 1024 samples lasts about 21 ms.
    void expect_film(fs::path const& file)
    {
        EXPECT_EQ(probe(file), "h264,1920,1080\naac,48000,2\n");
        EXPECT_NEAR(probed_duration(file), render_total, 0.1);
    }

    static inline std::unique_ptr<testing::TempFolder> s_folder;
    static inline fs::path s_root;
    static inline bool s_ready { false };
    fs::path m_root;
};

TEST_F(FfmpegRender, MixedTimelineRenders)
{
    auto scenes = mixed_scenes(render_scale);
    auto built = build_ffmpeg_args(scenes, checked_in(m_root.string(), scenes), { "media/talk.mp4" }, (m_root / "graph.txt").string());
    // The graph has to be inline, since this test writes no graph.txt.
    ASSERT_FALSE(built.filter_script);
    auto args = built.args;
    auto output = m_root / "out.mp4";
    args.push_back(output.string());
    ASSERT_EQ(run(args), 0);
    expect_film(output);
}

// Moves a short inline graph to a file by hand, so the script option is tried without rendering
// hundreds of scenes.
TEST_F(FfmpegRender, GraphFromScriptFileRenders)
{
    auto scenes = mixed_scenes(render_scale);
    auto built = build_ffmpeg_args(scenes, checked_in(m_root.string(), scenes), { "media/talk.mp4" }, "");
    auto args = built.args;
    auto inline_graph = std::find(args.begin(), args.end(), "-filter_complex");
    ASSERT_NE(inline_graph, args.end());
    auto script = m_root / "graph.txt";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // ffmpeg opens the file. It must be copied before the path replaces it, and the iterator is
    // done with before push_back can invalidate it.
    std::ofstream(script) << *(inline_graph + 1);
    *inline_graph = "-filter_complex_script";
    *(inline_graph + 1) = script.string();
    auto output = m_root / "scripted.mp4";
    args.push_back(output.string());
    ASSERT_EQ(run(args), 0);
    expect_film(output);
}

// The file on disk really has %03d in its name. Read as a counter, it would send ffmpeg looking
// for names such as shot000.png, which do not exist.
TEST_F(FfmpegRender, PictureNamedLikeASequenceRenders)
{
    std::vector<Scene> scenes { scene("s", 0.5, { playing("Visuals", "media/shot%03d.png") }) };
    auto built = build_ffmpeg_args(scenes, checked_in(m_root.string(), scenes), {}, "");
    auto args = built.args;
    auto output = m_root / "shot.mp4";
    args.push_back(output.string());
    ASSERT_EQ(run(args), 0);
    EXPECT_EQ(probe(output), "h264,1920,1080\naac,48000,2\n");
}

}
}

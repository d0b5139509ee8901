/*
 * Drives export_with_ffmpeg through its failures and its naming rules, with shell scripts standing
 * in for ffmpeg. Each test gets a new project on disk, writes a timeline, decides through
 * TARNWICK_OSSEL_FFMPEG or PATH which ffmpeg can be found, runs the export, and then checks the
 * result and, in most cases, the reported fractions or the Exports folder. The environment must be
 * set before the export starts and stay set until it returns, so the scoped variables live in the
 * same block as the call. They change the whole process, so these tests cannot run in parallel
 * threads.
 */
#include "export_fixture.h"

#include "error/core_error.h"
#include "paths/paths.h"

#include <gtest/gtest.h>

namespace tarnwick::export_test {
namespace {

class ExportFailures : public ::testing::Test {
protected:
    // The default timeline is one scene of 2 seconds showing one picture. Tests that do not write
    // their own depend on it, and the progress test takes its fractions from that length.
    void SetUp() override
    {
        write_whole(m_project.root() / "media" / "Video" / "still.png", "not really a picture");
        m_project.write_timeline("media/Video", timeline_of({ scene("scene-1", 2.0, { part("part-1", "Picture", "media/Video/still.png") }) }));
    }

    // Opens the project anew for each export, so a Project object is never carried from one case
    // to the next. The Reported object must outlive the call, since its callback keeps a pointer
    // to it.
    ExportResult<std::string> export_video(Reported& reported)
    {
        return export_with_ffmpeg(m_project.open(), "media/Video", reported.callback());
    }

    ProjectFolder m_project;
};

// Every case runs without an ffmpeg to find, so an export that passes the earlier checks ends as
// ffmpeg_missing. Any other error shows that its check came first, and the last case shows that
// the setup really hides ffmpeg.
TEST_F(ExportFailures, checks_that_end_the_export_before_ffmpeg_is_looked_for)
{
    // No ffmpeg anywhere: each of these must be reported first.
    ScopedEnvironment no_override("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    ScopedEnvironment no_path("PATH", "");
    // Plain exists but has no metadata.json, which separates "is not a timeline" from "does not
    // exist".
    fs::create_directories(m_project.root() / "media" / "Plain");
    struct Case {
        std::string name;
        std::string request;
        // None leaves the timeline of the case before in place. That is harmless here, because
        // those cases ask for another folder.
        std::optional<Timeline> timeline;
        ExportError expected;
    };
    // Scenes with a length of 0 or less do not count, and their files are not looked at: gone.png
    // in a scene of 0.0 seconds gives the empty timeline error, not a missing file. In a scene of
    // 1.0 second it is reported, with "media\Video/./gone.png" turned into "media/Video/gone.png".
    // The outside path takes its expected error from normalize_rel_path, so this test does not
    // repeat that wording.
    std::vector<Case> cases {
        { "no scenes", "media/Video", timeline_of({}), ExportError::empty_timeline() },
        { "only scenes of no length, even with missing files", "media/Video",
            timeline_of({ scene("scene-1", 0.0, { part("part-1", "Picture", "media/Video/gone.png") }),
                scene("scene-2", -2.0, {}) }),
            ExportError::empty_timeline() },
        { "a deleted file, by its normalised path", "media/Video/metadata.json",
            timeline_of({ scene("scene-1", 1.0, { part("part-1", "Picture", "media\\Video/./gone.png") }) }),
            ExportError::core(CoreError::missing("media/Video/gone.png")) },
        { "a file outside the project", "media/Video",
            timeline_of({ scene("scene-1", 1.0, { part("part-1", "Picture", "../outside.png") }) }),
            ExportError::core(CoreError::path(normalize_rel_path("../outside.png").error())) },
        { "a folder that is no timeline", "media/Plain", std::nullopt,
            ExportError::core(CoreError::not_timeline("media/Plain")) },
        { "a folder that is not there", "media/Nothing", std::nullopt,
            ExportError::core(CoreError::missing("media/Nothing")) },
        { "nothing selected anywhere still has no ffmpeg", "media/Video",
            timeline_of({ scene("scene-1", 1.0, {}) }), ExportError::ffmpeg_missing() },
    };
    for (auto const& c : cases) {
        if (c.timeline)
            m_project.write_timeline("media/Video", *c.timeline);
        Reported reported;
        auto result = export_with_ffmpeg(m_project.open(), c.request, reported.callback());
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.expected) << c.name << ": " << result.error().message();
        EXPECT_TRUE(reported.fractions.empty()) << c.name;
        // names_in gives an empty list for a folder that does not exist, so this holds whether
        // Exports was never made or was made and left empty.
        EXPECT_TRUE(m_project.names_in("media/Exports").empty()) << c.name;
    }
}

TEST_F(ExportFailures, files_reached_through_links_are_refused)
{
    // scratch() is the parent of the project folder, so elsewhere lies outside the project while
    // still being removed with the temporary folder.
    fs::create_directories(m_project.scratch() / "elsewhere");
    write_whole(m_project.scratch() / "elsewhere" / "still.png", "x");
    fs::create_directory_symlink(m_project.scratch() / "elsewhere", m_project.root() / "media" / "Linked");
    fs::create_symlink(m_project.scratch() / "elsewhere" / "still.png", m_project.root() / "media" / "outer.png");
    fs::create_symlink(m_project.root() / "media" / "Video" / "still.png", m_project.root() / "media" / "inner.png");
    // With ffmpeg hidden, a file that is accepted shows up as ffmpeg_missing, which is how the
    // followed link at the end is told from the refused ones.
    ScopedEnvironment no_override("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    ScopedEnvironment no_path("PATH", "");
    struct Case {
        std::string name;
        std::string path;
        std::size_t expected_core_variant;
    };
    // The variant numbers are read from sample errors, so this test does not depend on the
    // declared order. Only the kind of error is compared, not its path or text.
    std::size_t const missing = CoreError(CoreError::missing("")).index();
    std::size_t const io = CoreError(CoreError::io("")).index();
    std::vector<Case> cases {
        { "through a link to a folder: not there for the project", "media/Linked/still.png", missing },
        { "a final link to a file outside: the link refusal", "media/outer.png", io },
    };
    for (auto const& c : cases) {
        m_project.write_timeline("media/Video", timeline_of({ scene("scene-1", 1.0, { part("part-1", "Picture", c.path) }) }));
        Reported reported;
        auto result = export_video(reported);
        ASSERT_FALSE(result.ok()) << c.name;
        // get_if gives null when the export failed for another reason. The ASSERT prints that
        // reason and stops before the pointer is used.
        auto const* core = result.error().get_if<ExportError::Core>();
        ASSERT_NE(core, nullptr) << c.name << ": " << result.error().message();
        EXPECT_EQ(core->error.index(), c.expected_core_variant) << c.name << ": " << result.error().message();
    }
    // A link to a file inside the project is followed: only ffmpeg is missing.
    m_project.write_timeline("media/Video", timeline_of({ scene("scene-1", 1.0, { part("part-1", "Picture", "media/inner.png") }) }));
    Reported reported;
    auto result = export_video(reported);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ExportError::ffmpeg_missing()) << result.error().message();
}

TEST_F(ExportFailures, ffmpeg_that_cannot_run_or_fails_leaves_no_export)
{
    // Five lines on standard error, one ending in a carriage return and one empty. The expected
    // message keeps the last four, drops the carriage return and joins them with spaces, so the
    // empty line shows as two spaces in "line two  line four".
    std::string const failing_lines = "printf 'line one\\nline two\\r\\n\\nline four\\nlast: Invalid data\\n' >&2\n";
    struct Case {
        std::string name;
        std::optional<std::string> override_path;
        // None leaves PATH as it is, while an empty string hides whatever is installed. The script
        // cases do not need it changed, since the override names their script directly.
        std::optional<std::string> search_path;
        std::string script;
        ExportError expected;
    };
    // "for last; do :; done" leaves the last argument in $last, which is the file ffmpeg is to
    // write. When standard error holds nothing usable the message falls back to how the process
    // ended: its exit code, or the signal, as with the shell that kills itself with SEGV and is
    // reported as signal 11.
    std::vector<Case> cases {
        { "no ffmpeg on PATH", std::nullopt, "", "", ExportError::ffmpeg_missing() },
        { "the override names nothing", (m_project.scratch() / "nowhere" / "ffmpeg").string(), "", "",
            ExportError::ffmpeg_failed("No such file or directory (os error 2)") },
        { "exit 1 with error lines, after writing part of the film", std::nullopt, std::nullopt,
            "for last; do :; done\nprintf 'half a film' > \"$last\"\n" + failing_lines + "exit 1\n",
            ExportError::ffmpeg_failed("line two  line four last: Invalid data") },
        { "exit 1 without a word", std::nullopt, std::nullopt, "exit 1\n", ExportError::ffmpeg_failed("exit code: 1") },
        { "exit 255 without a word", std::nullopt, std::nullopt, "exit 255\n",
            ExportError::ffmpeg_failed("exit code: 255") },
        { "standard error that is not UTF-8 counts as empty", std::nullopt, std::nullopt,
            "printf 'bad \\377 byte\\n' >&2\nexit 3\n", ExportError::ffmpeg_failed("exit code: 3") },
        { "a crash", std::nullopt, std::nullopt, "kill -SEGV $$\n",
            ExportError::ffmpeg_failed("terminated by signal 11") },
    };
    for (auto const& c : cases) {
        std::optional<std::string> override_path = c.override_path;
        // A script, when given, replaces the override. Its name comes from the position of the
        // case, found by subtracting addresses, so c must stay a reference into the vector: the
        // third case gets "ffmpeg-2". Iterating by value would make that subtraction meaningless.
        if (!c.script.empty())
            override_path = m_project.fake_ffmpeg("ffmpeg-" + std::to_string(&c - cases.data()), c.script);
        ScopedEnvironment ffmpeg("TARNWICK_OSSEL_FFMPEG", override_path);
        // Held in an optional declared outside the if, so the changed PATH lasts until the end of
        // this round. A variable inside the if would be restored before the export runs.
        std::optional<ScopedEnvironment> path;
        if (c.search_path)
            path.emplace("PATH", *c.search_path);
        Reported reported;
        auto result = export_video(reported);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.expected) << c.name << ": " << result.error().message();
        EXPECT_TRUE(reported.fractions.empty()) << c.name;
        // Neither the reserved name nor the file being rendered is left.
        EXPECT_EQ(m_project.names_in("media/Exports"), std::vector<std::string> {}) << c.name;
    }
}

TEST_F(ExportFailures, the_exports_name_never_holds_part_of_a_film)
{
    // What a person (or a crash) sees in the Exports folder while ffmpeg is
    // half way through writing: no film yet, not even an empty one, which a
    // crash there would leave behind as a broken final file.
    auto seen = m_project.scratch() / "seen.txt";
    auto visible = m_project.root() / "media" / "Exports" / "Video.mp4";
    // The script lists the folder after writing half the film. ls leaves out names that start with
    // a dot, so an empty listing means both that the final name is absent and that the file being
    // written has a hidden name.
    auto script = m_project.fake_ffmpeg("ffmpeg",
        "for last; do :; done\n"
        "printf 'half a film' > \"$last\"\n"
        "ls \"$(dirname \"$last\")\" > '" + seen.string() + "'\n"
        "[ \"$FAIL\" = yes ] && exit 1\n"
        "printf ' and the rest' >> \"$last\"\n");
    ScopedEnvironment ffmpeg("TARNWICK_OSSEL_FFMPEG", script);
    // The failing run goes first on purpose: had it left Video.mp4 behind, the second run would
    // have to take another name and the last check would not find the whole film.
    for (std::string fail : { "yes", "no" }) {
        // The script inherits this variable, so one script serves both the failing and the
        // successful run.
        ScopedEnvironment failing("FAIL", fail);
        Reported reported;
        auto result = export_video(reported);
        EXPECT_EQ(result.ok(), fail == "no") << fail;
        EXPECT_EQ(read_whole(seen), "") << fail;
    }
    EXPECT_EQ(read_whole(visible), "half a film and the rest");
}

TEST_F(ExportFailures, a_name_taken_while_rendering_moves_the_film_to_the_next_free_one)
{
    // Another export, started later, finished first under the same name.
    auto script = m_project.fake_ffmpeg("ffmpeg",
        "for last; do :; done\n"
        "printf 'other film' > \"$(dirname \"$last\")/Video.mp4\"\n"
        "printf 'film' > \"$last\"\n");
    ScopedEnvironment ffmpeg("TARNWICK_OSSEL_FFMPEG", script);
    Reported reported;
    auto result = export_video(reported);
    ASSERT_TRUE(result.ok()) << result.error().message();
    // Video.mp4 was free when ffmpeg started, so the name has to be settled again once the film is
    // complete. Moving the film over the taken name would destroy the other export, which the next
    // check would show.
    EXPECT_EQ(result.value(), "media/Exports/Video 2.mp4");
    EXPECT_EQ(read_whole(m_project.root() / "media" / "Exports" / "Video.mp4"), "other film");
    EXPECT_EQ(read_whole(m_project.root() / "media" / "Exports" / "Video 2.mp4"), "film");
    // The names are sorted by character, and a space comes before a dot, so "Video 2.mp4" precedes
    // "Video.mp4". The exact list also proves that no temporary file remains.
    EXPECT_EQ(m_project.names_in("media/Exports"), (std::vector<std::string> { "Video 2.mp4", "Video.mp4" }));
}

TEST_F(ExportFailures, progress_goes_on_being_drained_after_an_unreadable_line)
{
    // A line that is not UTF-8 ends the reports; the rest of the output must
    // still be read, or the writer blocks on a full pipe and never ends.
    auto script = m_project.fake_ffmpeg("ffmpeg",
        "for last; do :; done\n"
        "echo out_time_us=N/A\n"
        "echo out_time_us=500000\n"
        "echo out_time_ms=1000000\n"
        "printf 'out_time_us=\\377\\n'\n"
        "i=0; while [ $i -lt 20000 ]; do echo out_time_us=1500000; i=$((i+1)); done\n"
        "printf 'film' > \"$last\"\n");
    ScopedEnvironment ffmpeg("TARNWICK_OSSEL_FFMPEG", script);
    Reported reported;
    auto result = export_video(reported);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result.value(), "media/Exports/Video.mp4");
    // The timeline lasts 2 seconds, so 500000 microseconds give 0.25. out_time_ms is read in
    // microseconds too, making 1000000 into 0.5, and N/A is skipped. The 1500000 lines after the
    // bad one would give 0.75, which must not appear; 1.0 is reported when the export succeeds.
    // Those 20000 lines of 20 bytes come to 400000 bytes, far more than a pipe usually holds.
    EXPECT_EQ(reported.fractions, (std::vector<double> { 0.25, 0.5, 1.0 }));
    EXPECT_EQ(read_whole(m_project.root() / "media" / "Exports" / "Video.mp4"), "film");
    EXPECT_EQ(m_project.names_in("media/Exports"), std::vector<std::string> { "Video.mp4" });
}

TEST_F(ExportFailures, each_export_gets_a_free_name)
{
    auto script = m_project.fake_ffmpeg("ffmpeg", "for last; do :; done\nprintf 'film' > \"$last\"\n");
    ScopedEnvironment ffmpeg("TARNWICK_OSSEL_FFMPEG", script);
    // Puts a timeline in the project folder itself, for the two requests that name it as "" or
    // "metadata.json".
    m_project.write_timeline("", timeline_of({ scene("scene-1", 1.0, { part("part-1", "Picture", "media/Video/still.png") }) }));
    struct Case {
        std::string request;
        std::string expected;
    };
    // The order matters, because each film stays on disk and takes a name from the next case.
    // Three spellings of the same folder give Video, Video 2 and Video 3. Exports sits beside the
    // timeline folder, or inside the project folder when that is the timeline; there the folder
    // name is empty, leaving ".mp4", and the number follows the whole name.
    std::vector<Case> cases {
        { "media/Video", "media/Exports/Video.mp4" },
        { "media/Video/metadata.json", "media/Exports/Video 2.mp4" },
        { "media\\Video", "media/Exports/Video 3.mp4" },
        { "", "Exports/.mp4" },
        { "metadata.json", "Exports/.mp4 2" },
    };
    for (auto const& c : cases) {
        Reported reported;
        auto result = export_with_ffmpeg(m_project.open(), c.request, reported.callback());
        ASSERT_TRUE(result.ok()) << c.request << ": " << result.error().message();
        EXPECT_EQ(result.value(), c.expected) << c.request;
        EXPECT_EQ(read_whole(m_project.root() / result.value()), "film") << c.request;
        // The script prints no progress, so the only report is the 1.0 for a finished export.
        EXPECT_EQ(reported.fractions, std::vector<double> { 1.0 }) << c.request;
    }
}

TEST_F(ExportFailures, a_video_shown_twice_is_probed_once)
{
    write_whole(m_project.root() / "media" / "Video" / "clip.mp4", "not really a video");
    auto log = m_project.scratch() / "calls.log";
    // The arguments are logged before the script decides anything, so calls it ends early are in
    // the log too. An exit code of 0 is its answer to the probe.
    auto script = m_project.fake_ffmpeg("ffmpeg",
        "echo \"$*\" >> '" + log.string() + "'\n"
        "case \"$*\" in *'0:a:0'*) exit 0;; esac\n"
        "for last; do :; done\nprintf 'film' > \"$last\"\n");
    ScopedEnvironment ffmpeg("TARNWICK_OSSEL_FFMPEG", script);
    m_project.write_timeline("media/Video",
        timeline_of({ scene("scene-1", 1.0, { part("part-1", "Clip", "media/Video/clip.mp4") }),
            scene("scene-2", 1.0, { part("part-2", "Picture", "media/Video/still.png") }),
            scene("scene-3", 1.0, { part("part-3", "Clip", "media/Video/clip.mp4", 0.5) }) }));
    Reported reported;
    auto result = export_video(reported);
    ASSERT_TRUE(result.ok()) << result.error().message();
    auto calls = read_whole(log);
    // Counts the probes by searching on from one character past each match. "-map" has to be part
    // of the search text, because the filter graph also contains 0:a:0, in the form [0:a:0].
    std::size_t probes = 0;
    for (auto at = calls.find("-map 0:a:0"); at != std::string::npos; at = calls.find("-map 0:a:0", at + 1))
        ++probes;
    EXPECT_EQ(probes, 1u) << calls;
    // The probe said the video has sound: both showings get a sound filter.
    EXPECT_NE(calls.find("[0:a:0]aresample"), std::string::npos) << calls;
    // Inputs are numbered by showing, not by file: the clip is 0, the picture 1 and the clip again
    // 2. One probe answer therefore has to serve two inputs.
    EXPECT_NE(calls.find("[2:a:0]aresample"), std::string::npos) << calls;
}

TEST_F(ExportFailures, a_long_filter_graph_goes_through_a_script_file_that_is_removed_afterwards)
{
    auto log = m_project.scratch() / "script.log";
    // Shifts through the arguments until only the output file is left in $1. The graph file is
    // copied during the run because it is gone once the export returns; its path is kept in a
    // second log so the test can look for it afterwards.
    auto script = m_project.fake_ffmpeg("ffmpeg",
        "while [ $# -gt 1 ]; do\n"
        "  if [ \"$1\" = -filter_complex_script ]; then echo \"$2\" > '" + log.string() + ".path'; cat \"$2\" > '" + log.string() + "'; fi\n"
        "  shift\n"
        "done\n"
        "printf 'film' > \"$1\"\n");
    ScopedEnvironment ffmpeg("TARNWICK_OSSEL_FFMPEG", script);
    std::vector<Scene> scenes;
    // 600 scenes make the graph long enough to go through a file. They can share one picture,
    // since the length comes from the number of scenes.
    for (int i = 1; i <= 600; ++i)
        scenes.push_back(scene("scene-" + std::to_string(i), 0.5, { part("part-" + std::to_string(i), "Picture", "media/Video/still.png") }));
    m_project.write_timeline("media/Video", timeline_of(std::move(scenes)));
    Reported reported;
    auto result = export_video(reported);
    ASSERT_TRUE(result.ok()) << result.error().message();
    auto graph = read_whole(log);
    EXPECT_NE(graph.find("concat=n=600:v=1:a=0[video]"), std::string::npos);
    auto script_path = read_whole(log.string() + ".path");
    ASSERT_FALSE(script_path.empty());
    // echo ended the path with a newline. Left on, it would name a file that never existed, and
    // the check below would pass even if the real script file were still there. The ASSERT comes
    // first because pop_back is undefined on an empty string.
    script_path.pop_back();
    EXPECT_FALSE(fs::exists(script_path)) << script_path;
}

}
}

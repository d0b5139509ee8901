#include "../support/shell_fixture.h"

#include "process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <sys/inotify.h>
#include <unistd.h>

namespace tarnwick::shell::testing {
namespace {

class ProjectFiles : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_root = make_project("film");
        auto opened = call("project_open", R"({"path":)" + quoted(m_root) + "}");
        ASSERT_TRUE(opened.ok());
    }

    std::string import(std::vector<std::string> const& sources, std::string const& folder)
    {
        std::string list;
        for (auto const& source : sources)
            list += (list.empty() ? "" : ",") + quoted(source);
        return answer_of("fs_import", R"({"sources":[)" + list + R"(],"folder":)" + quoted(folder) + "}");
    }

    // Every name in a folder, hidden ones included, in byte order.
    static std::vector<std::string> names_in(std::string const& folder)
    {
        std::vector<std::string> names;
        auto listed = platform::list_directory(folder);
        if (listed.ok()) {
            for (auto const& entry : listed.value())
                names.push_back(entry.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_root;
};

TEST_F(ProjectFiles, RequestsGoToTheDispatcher)
{
    write_whole(m_root + "/notes.md", "hello");
    EXPECT_EQ(answer_of("project_request", R"({"request":{"request":"readText","path":"notes.md"}})"),
        R"("hello")");
    EXPECT_EQ(answer_of("project_request", R"({"request":{"request":"createFolder","parent":"","name":"  "}})"),
        "error: a name cannot be empty");
    EXPECT_EQ(answer_of("project_request", R"({"request":{"request":"readText","path":"../x"}})"),
        "error: \"../x\" leaves the project folder");
}

TEST_F(ProjectFiles, ImportsTakeTheNextFreeNameAndStopAtTheFirstFailure)
{
    std::string const outside = m_scratch / "outside";
    write_whole(outside + "/clip.mp4", "one");
    write_whole(outside + "/Cuts/a.txt", "a");
    write_whole(outside + "/Cuts/deep/b.txt", "b");
    write_whole(m_root + "/media/clip.mp4", "taken");
    write_whole(m_root + "/media/clip 2.mp4", "taken too");

    EXPECT_EQ(import({ outside + "/clip.mp4", outside + "/clip.mp4", outside + "/Cuts/" }, "media"),
        R"(["media/clip 3.mp4","media/clip 4.mp4","media/Cuts"])");
    EXPECT_EQ(read_whole(m_root + "/media/clip 3.mp4"), "one");
    EXPECT_EQ(read_whole(m_root + "/media/clip.mp4"), "taken");
    EXPECT_EQ(read_whole(m_root + "/media/Cuts/deep/b.txt"), "b");

    EXPECT_EQ(import({}, "new/place"), "[]");
    EXPECT_EQ(import({ outside + "/clip.mp4" }, "new/place"), R"(["new/place/clip.mp4"])");

    EXPECT_EQ(import({ outside + "/clip.mp4", outside + "/missing.mp4" }, "second"), "error: No such file or directory (os error 2)");
    EXPECT_EQ(read_whole(m_root + "/second/clip.mp4"), "one");

    EXPECT_EQ(import({ outside + "/clip.mp4" }, "../up"), "error: \"../up\" leaves the project folder");
    EXPECT_EQ(import({ "/" }, "media"), "error: a name cannot be empty");
}

// Another writer may make a file of the chosen name between the choice
// and the copy; the copy must never replace it.
TEST_F(ProjectFiles, AnImportNeverReplacesAFileAnotherWriterJustMade)
{
    std::string const outside = m_scratch / "outside";
    write_whole(outside + "/take.wav", "ours");
    ASSERT_TRUE(platform::create_directories(m_root + "/in").ok());
    std::atomic<bool> stop { false };
    std::vector<std::string> theirs;
    std::thread rival([&] {
        for (int i = 1; !stop && i <= 400; ++i) {
            std::string const name = i == 1 ? "take.wav" : "take " + std::to_string(i) + ".wav";
            if (platform::write_file(m_root + "/in/" + name, "theirs", platform::CreateMode::Exclusive).ok())
                theirs.push_back(name);
        }
    });
    std::vector<std::string> ours;
    for (int i = 0; i < 40; ++i) {
        auto answer = import({ outside + "/take.wav" }, "in");
        if (answer.rfind("[\"in/", 0) == 0)
            ours.push_back(answer.substr(5, answer.size() - 7));
    }
    stop = true;
    rival.join();
    for (auto const& name : theirs)
        EXPECT_EQ(read_whole(m_root + "/in/" + name), "theirs") << name;
    for (auto const& name : ours)
        EXPECT_EQ(read_whole(m_root + "/in/" + name), "ours") << name;
}

// What a crash part way through a copy would leave: a visible name must
// only ever appear by the move of a whole copy, never be created and filled.
TEST_F(ProjectFiles, AnImportTakesItsNameOnlyOnceItIsWhole)
{
    std::string const outside = (m_scratch / "outside");
    write_whole(outside + "/clip.mp4", std::string(1 << 20, 'c'));
    write_whole(outside + "/Cuts/a.txt", "a");
    ASSERT_TRUE(platform::create_directories(m_root + "/in").ok());
    int const watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (m_root + "/in").c_str(), IN_CREATE | IN_MOVED_TO), 0);
    EXPECT_EQ(import({ outside + "/clip.mp4", outside + "/Cuts" }, "in"), R"(["in/clip.mp4","in/Cuts"])");

    std::vector<std::string> created_visible;
    std::vector<std::string> moved_in;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        auto got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (char* at = buffer; at < buffer + got;) {
            auto const* event = reinterpret_cast<inotify_event const*>(at);
            std::string const name = event->len ? event->name : "";
            if ((event->mask & IN_CREATE) && !name.starts_with('.'))
                created_visible.push_back(name);
            if (event->mask & IN_MOVED_TO)
                moved_in.push_back(name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(created_visible, std::vector<std::string> {});
    EXPECT_EQ(moved_in, (std::vector<std::string> { "clip.mp4", "Cuts" }));
    EXPECT_EQ(read_whole(m_root + "/in/clip.mp4"), std::string(1 << 20, 'c'));
    EXPECT_EQ(read_whole(m_root + "/in/Cuts/a.txt"), "a");
    EXPECT_EQ(names_in(m_root + "/in"), (std::vector<std::string> { "Cuts", "clip.mp4" }));
}

TEST_F(ProjectFiles, RevealTakesProjectPathsOnly)
{
    write_whole(m_root + "/media/a b.txt", "x");
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":"media\\a b.txt"})"), "null");
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":""})"), "null");
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":"../etc"})"), "error: \"../etc\" leaves the project folder");
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":"/etc"})"), "error: \"/etc\" is an absolute path; use a path relative to the project folder");
    EXPECT_EQ(m_window->revealed(), (std::vector<std::string> { m_root + "/media/a b.txt", m_root }));
    EXPECT_TRUE(m_window->events().size() == 1u); // project-opened only
}

TEST_F(ProjectFiles, OnlyWebLinksOpen)
{
    struct Case {
        std::string url;
        bool opens;
    };
    Case const cases[] = {
        { "https://example.org/a", true },
        { "HTTP://example.org", true },
        { " https://example.org", false },
        { "mailto:someone@example.org", false },
        { "file:///etc/passwd", false },
        { "pages/Video.md", false },
        { "javascript:alert(1)", false },
        { "", false },
    };
    for (auto const& c : cases) {
        auto answer = answer_of("open_link", R"({"url":)" + quoted(c.url) + "}");
        EXPECT_EQ(answer, c.opens ? "null" : "error: only web links open from here") << c.url;
    }
    EXPECT_EQ(m_window->opened(), (std::vector<std::string> { "https://example.org/a", "HTTP://example.org" }));
}

class TimelineExport : public ProjectFiles {
protected:
    bool make_picture(std::string const& relative)
    {
        if (!platform::create_directories(platform::parent_path(m_root + "/" + relative)).ok())
            return false;
        auto made = platform::run_silently("/usr/bin/ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", m_root + "/" + relative });
        return made.ok() && made.value().success();
    }

    void write_timeline(double duration)
    {
        std::string const scenes = duration > 0
            ? R"([{"id":"scene-1","duration":)" + std::to_string(duration)
                + R"(,"parts":[{"id":"part-1","name":"Picture","options":[{"id":"o","path":"media/Video/picture.png"}],"selectedOptionId":"o"}]}])"
            : "[]";
        write_whole(m_root + "/media/Video/metadata.json", R"({"type":"timeline","version":4,"id":"timeline-1","scenes":)" + scenes + "}");
    }
};

TEST_F(TimelineExport, AnEmptyTimelineIsRefusedBeforeFfmpegIsLookedFor)
{
    write_timeline(0);
    EXPECT_EQ(answer_of("export_timeline", R"({"path":"media/Video"})"), "error: the timeline is empty, so there is nothing to export");
    EXPECT_TRUE(m_window->payloads("export-progress").empty());
}

TEST_F(TimelineExport, WithoutFfmpegTheMessageSaysHowToInstallIt)
{
    if (!exists("/usr/bin/ffmpeg"))
        TARNWICK_SKIP_WITHOUT_PEER() << "missing: ffmpeg";
    ASSERT_TRUE(make_picture("media/Video/picture.png"));
    write_timeline(1);
    std::string const path = std::getenv("PATH");
    ::setenv("PATH", (m_scratch / "empty").c_str(), 1);
    ::unsetenv("TARNWICK_OSSEL_FFMPEG");
    auto answer = answer_of("export_timeline", R"({"path":"media/Video"})");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(answer, "error: exporting needs ffmpeg, which was not found. Install it with your distribution's package manager (`sudo apt install ffmpeg` on Debian and Ubuntu, `sudo pacman -S ffmpeg` on Arch) and export again");
    EXPECT_TRUE(m_window->payloads("export-progress").empty());
}

TEST_F(TimelineExport, AnExportEndsWithFractionOneUnderThePathAsGiven)
{
    if (!exists("/usr/bin/ffmpeg"))
        TARNWICK_SKIP_WITHOUT_PEER() << "missing: ffmpeg";
    ASSERT_TRUE(make_picture("media/Video/picture.png"));
    write_timeline(1);
    EXPECT_EQ(answer_of("export_timeline", R"({"path":"media/Video/"})"), R"("media/Exports/Video.mp4")");
    EXPECT_TRUE(exists(m_root + "/media/Exports/Video.mp4"));
    auto progress = m_window->payloads("export-progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), R"({"path":"media/Video/","fraction":1.0})");
}

}
}

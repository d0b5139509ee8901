/*
 * Checks what leaves the shell when a link is opened or a file is revealed, by comparing the
 * command's answer with what the peers received. The base fixture steers xdg-open to a recording
 * script and points the session bus at a socket that does not exist; the derived one replaces that
 * address with a private, monitored bus. Tests then build a FakeFileManager or leave it out, which
 * decides whether a reveal ends as a ShowItems call or as a folder handed to the browser.
 */
#include "desktop_peers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarnwick::shell::testing {
namespace {

// The window layer here hands links and reveals to the real xdg-open and
// session bus, as the program's own window layer does.
class Desktop : public ShellFixture {
protected:
    void SetUp() override
    {
        if (!exists("/usr/bin/xdg-open"))
            TARNWICK_SKIP_WITHOUT_PEER() << "missing: xdg-open (xdg-utils)";
        m_window = std::make_shared<RecordingWindow>(testing::Desktop::Real);
        make_host();
        m_root = make_project("film");
        ASSERT_TRUE(call("project_open", R"({"path":)" + quoted(m_root) + "}").ok());
        // xdg-open's generic way: no desktop, no display, the browser named
        // by BROWSER.
        for (char const* name : { "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                 "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION" })
            ::unsetenv(name);
        ::setenv("BROWSER", m_browser.program().c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    }

    std::string m_root;
    // Built together with the fixture, so the script is on disk before SetUp names it in BROWSER.
    RecordingBrowser m_browser { m_scratch / "" };
};

// The upper-case scheme, space, quote, ampersand and $(id) would each show a rewrite or a pass
// through a shell; the link must arrive as one unchanged argument.
TEST_F(Desktop, AWebLinkReachesTheBrowserByteForByte)
{
    std::string const link = "HTTPS://x/a b?q=$(id)&'";
    EXPECT_EQ(answer_of("open_link", R"({"url":)" + quoted(link) + "}"), "null");
    EXPECT_EQ(m_browser.arguments(), std::vector<std::string> { link });
}

TEST_F(Desktop, OtherLinksNeverStartAnything)
{
    for (std::string link : { "mailto:a@example.org", "file:///etc/passwd", "tarnwick/Video.md", "./x", "javascript:alert(1)" })
        EXPECT_EQ(answer_of("open_link", R"({"url":)" + quoted(link) + "}"), "error: only web links open from here") << link;
    EXPECT_FALSE(m_browser.ran());
}

TEST_F(Desktop, ABrowserThatFailsIsReported)
{
    // A folder of its own gives this recorder a separate script and record from m_browser's.
    RecordingBrowser failing(m_scratch / "projects", 1);
    ::setenv("BROWSER", failing.program().c_str(), 1);
    // The 3 is xdg-open's own exit code; the browser's 1 does not appear in the message.
    EXPECT_EQ(answer_of("open_link", R"({"url":"https://example.org/"})"),
        "error: xdg-open could not open https://example.org/ (exit code 3)");
    EXPECT_EQ(failing.arguments().front(), "https://example.org/");
}

class FileManagerBus : public Desktop {
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before going on.
        if (IsSkipped())
            return;
        if (!(exists("/usr/bin/dbus-daemon") && exists("/usr/bin/dbus-monitor") && exists("/usr/bin/dbus-send")))
            TARNWICK_SKIP_WITHOUT_PEER() << "missing: dbus";
        ASSERT_TRUE(platform::create_directories(m_scratch / "bus").ok());
        m_bus.emplace(m_scratch / "bus");
        ASSERT_TRUE(m_bus->ready());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().c_str(), 1);
        m_monitor.emplace(m_bus->address(), m_scratch / "bus");
        ASSERT_TRUE(m_monitor->ready()) << m_monitor->text();
    }
    void TearDown() override
    {
        // The monitor goes before the bus it is connected to. After a skipped or failed SetUp
        // these may be empty, and reset() then does nothing.
        m_monitor.reset();
        m_bus.reset();
        Desktop::TearDown();
    }

    std::optional<PrivateBus> m_bus;
    std::optional<BusMonitor> m_monitor;
};

TEST_F(FileManagerBus, RevealingMakesOneShowItemsCallWithTheFilesUri)
{
    FakeFileManager manager(m_bus->address());
    ASSERT_TRUE(manager.owned());
    write_whole(m_root + "/media/a b é.txt", "x");
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":"media/a b é.txt"})"), "null");

    // Percent-encoding works on UTF-8 bytes: each space becomes %20 and é becomes %C3%A9. The root
    // is pasted in as it is, so it must hold nothing that needs escaping.
    std::string const uri = "file://" + m_root + "/media/a%20b%20%C3%A9.txt";
    // Read without waiting, as the manager records a call before it replies. The monitor writes
    // its report from another process, so that check has to poll.
    ASSERT_EQ(manager.calls().size(), 1u);
    EXPECT_EQ(manager.calls()[0].uris, std::vector<std::string> { uri });
    EXPECT_EQ(manager.calls()[0].startup_id, "");
    ASSERT_TRUE(within(10s, [&] { return m_monitor->count("member=ShowItems") == 1; })) << m_monitor->text();
    EXPECT_EQ(m_monitor->count("string \"" + uri + "\""), 1u) << m_monitor->text();
    EXPECT_FALSE(m_browser.ran());
}

TEST_F(FileManagerBus, APathLeavingTheProjectMakesNoCall)
{
    FakeFileManager manager(m_bus->address());
    ASSERT_TRUE(manager.owned());
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":"../outside"})"), "error: \"../outside\" leaves the project folder");
    // This path stays inside the project but does not exist, so it gets a different refusal from
    // the one above.
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":"missing.txt"})"),
        "error: " + m_root + "/missing.txt cannot be shown: No such file or directory (os error 2)");
    // A signal sent after the refusals shows the monitor saw everything.
    (void)platform::run_silently("/usr/bin/dbus-send", { "--address=" + m_bus->address(), "--type=signal", "/probe", "org.freedesktop.FileManager1.Done" });
    ASSERT_TRUE(within(10s, [&] { return m_monitor->count("member=Done") == 1; }));
    EXPECT_EQ(m_monitor->count("member=ShowItems"), 0u);
    EXPECT_TRUE(manager.calls().empty());
}

TEST_F(FileManagerBus, WithoutAFileManagerTheFolderOpensInstead)
{
    write_whole(m_root + "/media/clip.mp4", "x");
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":"media/clip.mp4"})"), "null");
    EXPECT_EQ(m_browser.arguments(), std::vector<std::string> { m_root + "/media" });
    // The call was still tried once: the monitor sees it although no one owns the name, which
    // shows that opening the folder was the second choice.
    ASSERT_TRUE(within(10s, [&] { return m_monitor->count("member=ShowItems") == 1; })) << m_monitor->text();
}

TEST_F(Desktop, WithoutASessionBusTheFolderOpensInstead)
{
    // The empty path is expected to open projects(), not m_root.
    EXPECT_EQ(answer_of("fs_reveal", R"({"path":""})"), "null");
    EXPECT_EQ(m_browser.arguments(), std::vector<std::string> { projects() });
}

}
}

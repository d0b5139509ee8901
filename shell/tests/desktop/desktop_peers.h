/*
 * Starts and watches the outside programs that desktop tests talk to, and turns what reached them
 * into values a test can compare. The bus comes first, because the monitor and the file manager
 * are built from its address(). Those three constructors may block for up to ten seconds, and
 * ready() or owned() must then be checked, as that is where a failed start shows. Evidence comes
 * from two sides: files written by child processes and read afresh on each query, and calls
 * gathered on a GLib thread behind a mutex.
 */
#pragma once

// The desktop's real programs as peers: a session bus of our own
// (dbus-daemon) with dbus-monitor watching it, a stand-in file manager
// that owns org.freedesktop.FileManager1 on it, and a browser that records
// what xdg-open hands it.

#include "../support/shell_fixture.h"

#include "process.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::shell::testing {

using namespace std::chrono_literals;

// Polls on the steady clock, so a change of the system time neither shortens nor stretches the
// wait. The predicate may run many times and repeats whatever else it does; BusMonitor relies on
// this to send its probe again.
template<typename Predicate>
bool within(std::chrono::milliseconds limit, Predicate predicate)
{
    auto const until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline: a result that came during the final sleep still counts,
    // and a limit of zero still tests once.
    return predicate();
}

inline platform::SpawnOptions quiet()
{
    return { platform::StreamMode::Null, platform::StreamMode::Null, platform::StreamMode::Null };
}

// dbus-daemon on a socket in `folder`, with no services to start: a name
// nobody owns stays unowned.
class PrivateBus {
public:
    explicit PrivateBus(std::string const& folder)
        : m_address("unix:path=" + folder + "/bus")
    {
        // The listen address names the same socket file the constructor waits for below. The open
        // policy lets FakeFileManager claim its name and lets the monitor see messages meant for
        // others.
        write_whole(folder + "/bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n  <type>session</type>\n"
            "  <listen>"
                + m_address
                + "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        // With --nofork the daemon stays the spawned child itself, so m_daemon stands for the bus
        // and not for a parent that has already exited.
        auto daemon = platform::Process::spawn("/usr/bin/dbus-daemon", { "--nofork", "--nopidfile", "--config-file=" + folder + "/bus.conf" }, quiet());
        if (daemon.ok())
            m_daemon.emplace(std::move(daemon.value()));
        m_ready = m_daemon && within(10s, [&] { return exists(folder + "/bus"); });
    }

    bool ready() const { return m_ready; }
    std::string const& address() const { return m_address; }

private:
    std::string m_address;
    std::optional<platform::Process> m_daemon;
    bool m_ready { false };
};

// dbus-monitor's report of every message of the FileManager1 interface,
// as the real tool prints it.
class BusMonitor {
public:
    BusMonitor(std::string const& address, std::string const& folder)
        : m_address(address)
        , m_output(folder + "/monitor.txt")
    {
        // exec replaces the shell with dbus-monitor, so the process held is the monitor itself.
        // Its complaints go into the same file, where a failed test can print them through text().
        // Neither the address nor the folder may contain a single quote.
        auto monitor = platform::Process::spawn("/bin/sh",
            { "-c", "exec dbus-monitor --address '" + address + "' \"interface='org.freedesktop.FileManager1'\" > '" + m_output + "' 2>&1" },
            quiet());
        if (!monitor.ok())
            return;
        m_monitor.emplace(std::move(monitor.value()));
        // Listening once a signal sent now shows up in its report.
        m_ready = within(10s, [&] {
            (void)platform::run_silently("/usr/bin/dbus-send", { "--address=" + address, "--type=signal", "/probe", "org.freedesktop.FileManager1.Probe" });
            // The probe belongs to the watched interface, as the monitor's filter would drop any
            // other. Several probes may be reported before this turns true, so their number means
            // nothing.
            return text().find("member=Probe") != std::string::npos;
        });
    }

    bool ready() const { return m_ready; }
    std::string text() const { return read_whole(m_output); }
    std::size_t count(std::string const& needle) const
    {
        auto const report = text();
        std::size_t found = 0;
        // Moves on by one character, so overlapping matches count too: "aa" is found twice in
        // "aaa".
        for (auto at = report.find(needle); at != std::string::npos; at = report.find(needle, at + 1))
            ++found;
        return found;
    }

private:
    std::string m_address;
    std::string m_output;
    std::optional<platform::Process> m_monitor;
    bool m_ready { false };
};

// Owns org.freedesktop.FileManager1 and records each ShowItems call.
class FakeFileManager {
public:
    struct Call {
        std::vector<std::string> uris;
        std::string startup_id;
    };

    explicit FakeFileManager(std::string address)
        : m_address(std::move(address))
    {
        // Started in the body, once all members exist: m_thread is declared before the mutex and
        // flags that serve() uses, so starting it in the initializer list would let the thread
        // reach them too early.
        m_thread = std::thread([this] { serve(); });
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 10s, [this] { return m_owned || m_failed; });
    }
    ~FakeFileManager()
    {
        // The quit is queued in the loop's own context, so it is not lost if the loop has yet to
        // start, as a direct g_main_loop_quit would be. m_context stays null when serve() found no
        // connection, and then the thread ends by itself.
        if (m_context)
            g_main_context_invoke(m_context, [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            }, m_loop);
        m_thread.join();
    }

    bool owned() const
    {
        std::lock_guard lock(m_mutex);
        return m_owned;
    }
    std::vector<Call> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    static constexpr char const* introspection = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
  </interface>
</node>)";

    void serve()
    {
        GMainContext* context = g_main_context_new();
        // GDBus delivers callbacks to the context that is the thread's default at registration, so
        // this comes before the object and the name are registered; on_call and the name callbacks
        // then run on this thread.
        g_main_context_push_thread_default(context);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(m_address.c_str(), flags, nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        static GDBusInterfaceVTable const vtable { &FakeFileManager::on_call, nullptr, nullptr, {} };
        if (connection && node) {
            // Exported before the name is claimed, so a caller that sees the name owned also finds
            // the object.
            g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this, nullptr, nullptr);
            g_bus_own_name_on_connection(connection, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                &FakeFileManager::on_acquired, &FakeFileManager::on_lost, this, nullptr);
            {
                std::lock_guard lock(m_mutex);
                m_context = context;
                m_loop = loop;
            }
            g_main_loop_run(loop);
        } else {
            std::lock_guard lock(m_mutex);
            m_failed = true;
            m_changed.notify_all();
        }
        if (node)
            g_dbus_node_info_unref(node);
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void on_acquired(GDBusConnection*, gchar const*, gpointer self)
    {
        auto* fake = static_cast<FakeFileManager*>(self);
        std::lock_guard lock(fake->m_mutex);
        fake->m_owned = true;
        fake->m_changed.notify_all();
    }
    // Also called when the name could not be had in the first place, which spares the constructor
    // its full wait.
    static void on_lost(GDBusConnection*, gchar const*, gpointer self)
    {
        auto* fake = static_cast<FakeFileManager*>(self);
        std::lock_guard lock(fake->m_mutex);
        fake->m_failed = true;
        fake->m_changed.notify_all();
    }
    static void on_call(GDBusConnection*, gchar const*, gchar const*, gchar const*, gchar const* method, GVariant* parameters,
        GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* fake = static_cast<FakeFileManager*>(self);
        Call call;
        if (g_strcmp0(method, "ShowItems") == 0) {
            gchar** uris = nullptr;
            gchar* startup = nullptr;
            // Both formats hand over copies, hence g_strfreev and g_free below. GDBus has already
            // checked the arguments against the introspection XML, so the types match.
            g_variant_get(parameters, "(^ass)", &uris, &startup);
            for (gchar** uri = uris; uri && *uri; ++uri)
                call.uris.emplace_back(*uri);
            call.startup_id = startup ? startup : "";
            g_strfreev(uris);
            g_free(startup);
            std::lock_guard lock(fake->m_mutex);
            fake->m_calls.push_back(std::move(call));
        }
        // Answered only after the call is recorded, so a caller that has its reply can count on
        // calls() holding it. Null makes an empty reply, as ShowItems declares no results.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::string m_address;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    GMainContext* m_context { nullptr };
    GMainLoop* m_loop { nullptr };
    bool m_owned { false };
    bool m_failed { false };
    std::vector<Call> m_calls;
};

// A browser that records every argument xdg-open hands it, each followed by
// a NUL byte, and exits with `exit_code`.
class RecordingBrowser {
public:
    RecordingBrowser(std::string const& folder, int exit_code = 0)
        : m_script(folder + "/browser.sh")
        , m_record(folder + "/browser.record")
    {
        // Appends, so several runs add up in one record, and two recorders need different folders.
        write_whole(m_script, "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\000' \"$argument\"; done >> '" + m_record + "'\nexit "
                + std::to_string(exit_code) + "\n");
        ::chmod(m_script.c_str(), 0755);
    }

    std::string const& program() const { return m_script; }
    // The redirection creates the record even for a run without arguments, so its existence alone
    // tells that the script ran.
    bool ran() const { return exists(m_record); }
    // Every argument received, in order.
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> found;
        auto const text = read_whole(m_record);
        if (!ran())
            return found;
        std::size_t start = 0;
        // An argument cannot contain a NUL, so the split is exact: the bytes a, NUL, NUL give "a"
        // and an empty argument.
        for (auto end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
            found.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return found;
    }

private:
    std::string m_script;
    std::string m_record;
};

}

#include "app/instance.h"

#include "file_system.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tarnwick::shell {

namespace {

// As long as the updater waits for the old program to end before it
// starts the new one.
constexpr auto holder_wait = std::chrono::seconds(60);
constexpr auto retry_pause = std::chrono::milliseconds(100);
constexpr std::size_t longest_request = 4096;
constexpr std::string_view raise_word = "raise";

std::string startup_id()
{
    for (char const* name : { "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN" }) {
        char const* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

}

InstanceStart claim_instance(std::filesystem::path const& config_folder)
{
    auto const folder = config_folder.string();
    (void)platform::create_directories(folder); // when it fails, so does the claim, and the program runs
    std::string request(raise_word);
    if (auto id = startup_id(); !id.empty())
        request += " " + id;

    auto const end = std::chrono::steady_clock::now() + holder_wait;
    while (true) {
        auto claimed = platform::InstanceClaim::try_claim(folder);
        if (!claimed.ok())
            return {};
        if (claimed.value())
            return { std::move(claimed.value()), std::nullopt };
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (platform::ask_running_instance(folder, request, left) == platform::RaiseAnswer::Raised)
            return { nullptr, 0 };
        std::this_thread::sleep_for(retry_pause);
    }
    std::string const message = "tarnwick-ossel: another Tarnwick Ossel is running with the configuration folder " + folder
        + " and does not answer\n";
    std::fputs(message.c_str(), stderr);
    return { nullptr, 1 };
}

struct RaiseRequests::Listener {
    platform::InstanceClaim* claim;
    std::function<bool(std::string)> raise;
    guint source { 0 };
};

namespace {

struct Caller {
    int fd;
    std::shared_ptr<RaiseRequests::Listener> listener;
    std::string heard;
};

// Answers one line; a caller that says anything else, or too much, is
// closed without an answer.
gboolean on_caller(gint fd, GIOCondition, gpointer data)
{
    auto& caller = *static_cast<Caller*>(data);
    char buffer[512];
    ssize_t const got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return G_SOURCE_CONTINUE;
    if (got <= 0)
        return G_SOURCE_REMOVE;
    caller.heard.append(buffer, static_cast<std::size_t>(got));
    auto const end = caller.heard.find('\n');
    if (end == std::string::npos)
        return caller.heard.size() > longest_request ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    std::string_view const line(caller.heard.data(), end);
    if (line.substr(0, raise_word.size()) != raise_word)
        return G_SOURCE_REMOVE;
    auto id = line.substr(raise_word.size());
    if (!id.empty() && id.front() != ' ')
        return G_SOURCE_REMOVE;
    if (!id.empty())
        id.remove_prefix(1);
    if (!caller.listener->raise(std::string(id)))
        return G_SOURCE_REMOVE;
    std::string const answer = std::string(platform::instance_answer) + "\n";
    (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL); // a few bytes fit the empty buffer; a caller gone hears nothing
    return G_SOURCE_REMOVE;
}

gboolean on_listener(gint, GIOCondition, gpointer data)
{
    auto const& listener = *static_cast<std::shared_ptr<RaiseRequests::Listener>*>(data);
    for (int fd = listener->claim->accept_caller(); fd >= 0; fd = listener->claim->accept_caller()) {
        g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_caller,
            new Caller { fd, listener, {} }, [](gpointer data) {
                auto* caller = static_cast<Caller*>(data);
                ::close(caller->fd);
                delete caller;
            });
    }
    return G_SOURCE_CONTINUE;
}

}

RaiseRequests::RaiseRequests(platform::InstanceClaim& claim, std::function<bool(std::string)> raise)
    : m_claim(claim)
    , m_listener(std::make_shared<Listener>(Listener { &claim, std::move(raise) }))
{
    m_listener->source = g_unix_fd_add_full(G_PRIORITY_DEFAULT, claim.listening_fd(), G_IO_IN, on_listener,
        new std::shared_ptr<Listener>(m_listener),
        [](gpointer data) { delete static_cast<std::shared_ptr<Listener>*>(data); });
}

RaiseRequests::~RaiseRequests()
{
    g_source_remove(m_listener->source);
    m_claim.stop_listening();
}

}

#include "process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace tarnwick::platform {

namespace {

void close_fd(int& fd)
{
    if (fd < 0)
        return;
    ::close(fd);
    fd = -1;
}

// Our ends of the pipes stay above the standard descriptors, so the
// child's dup2 onto 0 to 2 never meets a descriptor that is already in
// place (which would keep its close-on-exec mark and vanish at exec).
OsResult<int> lift_above_standard(int fd)
{
    if (fd > 2)
        return fd;
    int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    ::close(fd);
    if (lifted < 0)
        return OsError { saved };
    return lifted;
}

struct Pipe {
    int read_end { -1 };
    int write_end { -1 };

    Pipe() = default;
    Pipe(Pipe const&) = delete;
    Pipe& operator=(Pipe const&) = delete;
    ~Pipe()
    {
        close_fd(read_end);
        close_fd(write_end);
    }

    OsResult<void> open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return last_os_error();
        auto read_fd = lift_above_standard(fds[0]);
        if (!read_fd.ok()) {
            ::close(fds[1]);
            return read_fd.error();
        }
        read_end = read_fd.value();
        auto write_fd = lift_above_standard(fds[1]);
        if (!write_fd.ok())
            return write_fd.error();
        write_end = write_fd.value();
        return {};
    }
};

class FileActions {
public:
    FileActions() { m_error = ::posix_spawn_file_actions_init(&m_actions); }
    FileActions(FileActions const&) = delete;
    FileActions& operator=(FileActions const&) = delete;
    ~FileActions()
    {
        if (m_error == 0)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }

    int error() const { return m_error; }
    posix_spawn_file_actions_t* get() { return &m_actions; }

    void open_null(int target, int flags)
    {
        note(::posix_spawn_file_actions_addopen(&m_actions, target, "/dev/null", flags, 0));
    }
    void dup_onto(int fd, int target) { note(::posix_spawn_file_actions_adddup2(&m_actions, fd, target)); }
    void close_from(int first) { note(::posix_spawn_file_actions_addclosefrom_np(&m_actions, first)); }

private:
    void note(int result)
    {
        if (m_error == 0)
            m_error = result;
    }

    posix_spawn_file_actions_t m_actions {};
    int m_error { 0 };
};

class SpawnAttributes {
public:
    SpawnAttributes()
    {
        m_error = ::posix_spawnattr_init(&m_attributes);
        if (m_error != 0)
            return;
        // The child starts with no blocked signals and with SIGPIPE at its
        // default, whatever this process does with them.
        sigset_t empty;
        sigemptyset(&empty);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        note(::posix_spawnattr_setsigmask(&m_attributes, &empty));
        note(::posix_spawnattr_setsigdefault(&m_attributes, &defaults));
        note(::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }
    void start_new_session()
    {
        short flags = 0;
        note(::posix_spawnattr_getflags(&m_attributes, &flags));
        note(::posix_spawnattr_setflags(&m_attributes, static_cast<short>(flags | POSIX_SPAWN_SETSID)));
    }
    SpawnAttributes(SpawnAttributes const&) = delete;
    SpawnAttributes& operator=(SpawnAttributes const&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }

    int error() const { return m_error; }
    posix_spawnattr_t* get() { return &m_attributes; }

private:
    void note(int result)
    {
        if (m_error == 0)
            m_error = result;
    }

    posix_spawnattr_t m_attributes {};
    int m_error { 0 };
};

ExitStatus exit_status_of(int raw)
{
    if (WIFEXITED(raw))
        return ExitStatus { WEXITSTATUS(raw), 0 };
    if (WIFSIGNALED(raw))
        return ExitStatus { std::nullopt, WTERMSIG(raw) };
    return ExitStatus { std::nullopt, 0 };
}

}

OsResult<Process> Process::spawn(std::string const& program, std::vector<std::string> const& arguments,
    SpawnOptions const& options)
{
    Pipe input;
    Pipe output;
    Pipe error;
    if (options.input == StreamMode::Pipe) {
        auto opened = input.open();
        if (!opened.ok())
            return opened.error();
        // The child reads end of file at once: nothing is ever written.
        close_fd(input.write_end);
    }
    if (options.output == StreamMode::Pipe) {
        auto opened = output.open();
        if (!opened.ok())
            return opened.error();
    }
    if (options.error == StreamMode::Pipe) {
        auto opened = error.open();
        if (!opened.ok())
            return opened.error();
    }

    FileActions actions;
    if (actions.error() != 0)
        return OsError { actions.error() };
    switch (options.input) {
    case StreamMode::Null:
        actions.open_null(STDIN_FILENO, O_RDONLY);
        break;
    case StreamMode::Pipe:
        actions.dup_onto(input.read_end, STDIN_FILENO);
        break;
    case StreamMode::Inherit:
        break;
    }
    auto route_output = [&](StreamMode mode, Pipe const& pipe, int target) {
        switch (mode) {
        case StreamMode::Null:
            actions.open_null(target, O_WRONLY);
            break;
        case StreamMode::Pipe:
            actions.dup_onto(pipe.write_end, target);
            break;
        case StreamMode::Inherit:
            break;
        }
    };
    route_output(options.output, output, STDOUT_FILENO);
    route_output(options.error, error, STDERR_FILENO);
    // Descriptors this process opened without close-on-exec (by a library,
    // say) must not reach the child either.
    actions.close_from(3);
    if (actions.error() != 0)
        return OsError { actions.error() };

    SpawnAttributes attributes;
    if (options.session == Session::New)
        attributes.start_new_session();
    if (attributes.error() != 0)
        return OsError { attributes.error() };

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int result = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    if (result != 0)
        return OsError { result };

    Process process(pid, std::exchange(output.read_end, -1), std::exchange(error.read_end, -1));
    return process;
}

Process::Process(Process&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_output_fd(std::exchange(other.m_output_fd, -1))
    , m_error_fd(std::exchange(other.m_error_fd, -1))
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    m_pid = std::exchange(other.m_pid, -1);
    m_output_fd = std::exchange(other.m_output_fd, -1);
    m_error_fd = std::exchange(other.m_error_fd, -1);
    return *this;
}

Process::~Process()
{
    release();
}

void Process::release()
{
    close_pipes();
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int raw = 0;
    while (::waitpid(m_pid, &raw, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

void Process::close_pipes()
{
    close_fd(m_output_fd);
    close_fd(m_error_fd);
}

OsResult<void> Process::read_output(ChunkSink const& on_output, ChunkSink const& on_error, std::size_t buffer_size)
{
    std::vector<char> buffer(buffer_size == 0 ? 1 : buffer_size);
    std::optional<OsError> failure;
    while (m_output_fd >= 0 || m_error_fd >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        if (m_output_fd >= 0)
            fds[count++] = pollfd { m_output_fd, POLLIN, 0 };
        if (m_error_fd >= 0)
            fds[count++] = pollfd { m_error_fd, POLLIN, 0 };
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            failure = last_os_error();
            close_pipes();
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            int& fd = fds[i].fd == m_output_fd ? m_output_fd : m_error_fd;
            ChunkSink const& sink = fds[i].fd == m_output_fd ? on_output : on_error;
            ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got < 0) {
                if (!failure)
                    failure = last_os_error();
                close_fd(fd);
                continue;
            }
            if (got == 0) {
                close_fd(fd);
                continue;
            }
            if (sink)
                sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        }
    }
    if (failure)
        return *failure;
    return {};
}

OsResult<ExitStatus> Process::wait()
{
    if (m_pid <= 0)
        return OsError { ECHILD };
    if (m_output_fd >= 0 || m_error_fd >= 0) {
        auto drained = read_output({}, {});
        (void)drained; // the output is being thrown away; only the exit matters here
    }
    int raw = 0;
    while (::waitpid(m_pid, &raw, 0) < 0) {
        if (errno == EINTR)
            continue;
        return last_os_error();
    }
    m_pid = -1;
    return exit_status_of(raw);
}

void Process::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
}

pid_t Process::detach()
{
    close_pipes();
    return std::exchange(m_pid, -1);
}

OsResult<ExitStatus> run_silently(std::string const& program, std::vector<std::string> const& arguments)
{
    auto process = Process::spawn(program, arguments, SpawnOptions { StreamMode::Null, StreamMode::Null, StreamMode::Null });
    if (!process.ok())
        return process.error();
    return process.value().wait();
}

}

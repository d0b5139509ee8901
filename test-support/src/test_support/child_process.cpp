#include "test_support/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarnwick::testing {

namespace {

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

struct Pipes {
    int in[2] { -1, -1 };
    int out[2] { -1, -1 };
    int err[2] { -1, -1 };

    ~Pipes()
    {
        for (int* pair : { in, out, err }) {
            close_fd(pair[0]);
            close_fd(pair[1]);
        }
    }
};

// Starts the program with its input and output on pipes, and its error
// output on a pipe too when `pipe_error` is set; the child's ends are
// closed here afterwards. Answers the process id, or -1.
pid_t spawn_with_pipes(std::vector<std::string> const& argv, std::vector<std::string> const& extra_env, Pipes& pipes,
    bool pipe_error)
{
    if (argv.empty() || ::pipe2(pipes.in, O_CLOEXEC) != 0 || ::pipe2(pipes.out, O_CLOEXEC) != 0)
        return -1;
    if (pipe_error && ::pipe2(pipes.err, O_CLOEXEC) != 0)
        return -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes.in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, pipes.out[1], 1);
    if (pipe_error)
        posix_spawn_file_actions_adddup2(&actions, pipes.err[1], 2);

    std::vector<std::string> env_text;
    for (char** entry = environ; *entry; ++entry)
        env_text.emplace_back(*entry);
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> env;
    for (auto& entry : env_text)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<std::string> args_text = argv;
    std::vector<char*> args;
    for (auto& arg : args_text)
        args.push_back(arg.data());
    args.push_back(nullptr);

    pid_t pid = -1;
    int const spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close_fd(pipes.in[0]);
    close_fd(pipes.out[1]);
    close_fd(pipes.err[1]);
    return spawned == 0 ? pid : -1;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}

ChildResult run_child(std::vector<std::string> const& argv, std::vector<std::string> const& extra_env, std::string const& input)
{
    Pipes pipes;
    pid_t pid = spawn_with_pipes(argv, extra_env, pipes, true);
    if (pid < 0)
        return {};

    int to_child = std::exchange(pipes.in[1], -1);
    std::thread feeder([to_child, &input]() mutable {
        (void)write_all(to_child, input);
        close_fd(to_child);
    });

    ChildResult result;
    pollfd fds[2] = { { pipes.out[0], POLLIN, 0 }, { pipes.err[0], POLLIN, 0 } };
    std::string* sinks[2] = { &result.out, &result.err };
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[8192];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            fds[i].fd = -1;
            --open_count;
        }
    }
    feeder.join();
    result.exit_code = wait_for(pid);
    return result;
}

Child Child::start(std::vector<std::string> const& argv, std::vector<std::string> const& extra_env)
{
    Pipes pipes;
    Child child;
    child.m_pid = spawn_with_pipes(argv, extra_env, pipes, false);
    if (child.m_pid < 0)
        return child;
    child.m_to_child = std::exchange(pipes.in[1], -1);
    child.m_from_child = std::exchange(pipes.out[0], -1);
    return child;
}

Child::Child(Child&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_to_child(std::exchange(other.m_to_child, -1))
    , m_from_child(std::exchange(other.m_from_child, -1))
{
}

Child& Child::operator=(Child&& other) noexcept
{
    if (this == &other)
        return *this;
    end();
    m_pid = std::exchange(other.m_pid, -1);
    m_to_child = std::exchange(other.m_to_child, -1);
    m_from_child = std::exchange(other.m_from_child, -1);
    return *this;
}

Child::~Child()
{
    end();
}

void Child::end()
{
    close_fd(m_to_child);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        (void)wait_for(m_pid);
    }
    m_pid = -1;
    close_fd(m_from_child);
}

bool Child::write(std::string_view text)
{
    return m_to_child >= 0 && write_all(m_to_child, text);
}

std::optional<std::string> Child::read_line()
{
    std::string line;
    char c;
    for (;;) {
        ssize_t got = ::read(m_from_child, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
}

ForkedResult run_forked(std::function<std::string()> const& body)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    pid_t const pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string const said = body ? body() : std::string();
        bool const written = write_all(fds[1], said);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return {};
    }
    ForkedResult result;
    result.pid = pid;
    char buffer[4096];
    for (;;) {
        ssize_t const got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    result.exit_code = wait_for(pid);
    return result;
}

std::pair<std::string, int> run_command(std::string const& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return { {}, -1 };
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int status = ::pclose(pipe);
    return { output, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
}

std::string shell_quote(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}

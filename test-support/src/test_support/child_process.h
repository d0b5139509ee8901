#pragma once

// Other programs run by tests and benchmarks, with standard streams this
// process controls. The program is looked for in PATH when its name has
// no '/'; `extra_env` entries ("NAME=value") come after this process's
// own environment, so they win.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarnwick::testing {

struct ChildResult {
    // The exit code, 128 + the signal for a child a signal ended, -1 when
    // the program could not be started.
    int exit_code { -1 };
    std::string out;
    std::string err;
};

// Runs the program to its end with `input` as its standard input (fed from
// a thread, so a child that answers while it reads cannot deadlock us) and
// collects both of its outputs.
[[nodiscard]] ChildResult run_child(std::vector<std::string> const& argv, std::vector<std::string> const& extra_env,
    std::string const& input);

// A program kept running while this process talks to it line by line
// through its standard input and output; its standard error is ours.
class Child {
public:
    // A child that could not be started is not running(); nothing else.
    [[nodiscard]] static Child start(std::vector<std::string> const& argv, std::vector<std::string> const& extra_env);
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(Child const&) = delete;
    Child& operator=(Child const&) = delete;
    // Closes its input, ends it (SIGTERM) and waits for it.
    ~Child();

    bool running() const { return m_pid > 0; }
    // Writes all of `text`; false when the child no longer reads.
    bool write(std::string_view text);
    // The next line of its output without the line break; none at its end.
    [[nodiscard]] std::optional<std::string> read_line();

private:
    Child() = default;
    void end();

    pid_t m_pid { -1 };
    int m_to_child { -1 };
    int m_from_child { -1 };
};

struct ForkedResult {
    pid_t pid { -1 };
    // As ChildResult's; -1 when the copy could not be made.
    int exit_code { -1 };
    // What `body` answered.
    std::string out;
};

// Runs `body` in a forked copy of this process, which then ends: for a state
// the test's own process must not keep, and for the id of a process known
// to have ended (`run_forked({}).pid`).
[[nodiscard]] ForkedResult run_forked(std::function<std::string()> const& body);

// Runs a command line with /bin/sh; its standard output and exit status
// (-1 when it did not end normally).
[[nodiscard]] std::pair<std::string, int> run_command(std::string const& command);

// `text` as one word inside a POSIX shell command line.
[[nodiscard]] std::string shell_quote(std::string_view text);

}

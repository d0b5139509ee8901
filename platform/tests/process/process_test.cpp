#include "process.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarnwick::platform {
namespace {

struct Captured {
    std::string output;
    std::string error;
    ExitStatus status;
};

Captured run_captured(std::string const& program, std::vector<std::string> const& arguments)
{
    auto process = Process::spawn(program, arguments);
    EXPECT_TRUE(process.ok()) << program << ": " << (process.ok() ? "" : os_error_text(process.error().code));
    if (!process.ok())
        return {};
    Captured captured;
    auto read = process.value().read_output([&](std::string_view chunk) { captured.output.append(chunk); },
        [&](std::string_view chunk) { captured.error.append(chunk); });
    EXPECT_TRUE(read.ok());
    auto status = process.value().wait();
    EXPECT_TRUE(status.ok());
    if (status.ok())
        captured.status = status.value();
    return captured;
}

std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Descriptors this process holds without close-on-exec, as a careless
// library would leave them.
class LeakyDescriptors : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int target : { 40, 41, 57 }) {
            int fd = ::open("/dev/null", O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::dup2(fd, target), target);
            ::close(fd);
            m_fds.push_back(target);
        }
    }
    void TearDown() override
    {
        for (int fd : m_fds)
            ::close(fd);
    }

    std::vector<int> m_fds;
};

TEST_F(LeakyDescriptors, only_the_standard_descriptors_reach_the_child)
{
    auto captured = run_captured("/bin/ls", { "/proc/self/fd" });
    ASSERT_TRUE(captured.status.success()) << captured.error;
    auto listed = lines_of(captured.output);
    std::set<std::string> fds(listed.begin(), listed.end());
    // ls holds the listed folder open itself, on the lowest free number: 3
    // only when nothing above 2 came from this process.
    EXPECT_EQ(fds, (std::set<std::string> { "0", "1", "2", "3" })) << captured.output;
}

TEST(Process, standard_input_is_the_null_device)
{
    auto captured = run_captured("/bin/readlink", { "/proc/self/fd/0" });
    EXPECT_EQ(captured.output, "/dev/null\n");
}

TEST(Process, arguments_reach_the_program_unchanged_without_a_shell)
{
    std::vector<std::string> arguments { "a b", "\"quoted\"", "$HOME", "; echo injected", "", "*", "ünï" };
    std::vector<std::string> printf_arguments { "%s|" };
    printf_arguments.insert(printf_arguments.end(), arguments.begin(), arguments.end());
    auto captured = run_captured("/usr/bin/printf", printf_arguments);
    EXPECT_EQ(captured.output, "a b|\"quoted\"|$HOME|; echo injected||*|ünï|");
}

TEST(Process, exit_codes_and_signals)
{
    struct Case {
        std::string name;
        std::string script;
        ExitStatus expected;
    };
    std::vector<Case> cases {
        { "success", "exit 0", { 0, 0 } },
        { "failure", "exit 1", { 1, 0 } },
        { "highest code", "exit 255", { 255, 0 } },
        { "killed", "kill -9 $$", { std::nullopt, SIGKILL } },
        { "terminated", "kill -TERM $$", { std::nullopt, SIGTERM } },
    };
    for (auto const& c : cases) {
        auto captured = run_captured("/bin/sh", { "-c", c.script });
        EXPECT_EQ(captured.status, c.expected) << c.name;
        EXPECT_EQ(captured.status.success(), c.expected.code == 0) << c.name;
    }
}

TEST(Process, start_failures_carry_the_system_error)
{
    tarnwick::testing::TempFolder temp;
    std::string folder = temp.path().string();
    temp.make_file("plain.txt", "not a program\n");
    std::string plain_file = temp / "plain.txt";

    struct Case {
        std::string name;
        std::string program;
        int expected;
    };
    std::vector<Case> cases {
        { "missing", folder + "/nothing-here", ENOENT },
        { "not executable", plain_file, EACCES },
        { "a folder", folder, EACCES },
    };
    for (auto const& c : cases) {
        auto process = Process::spawn(c.program, {});
        ASSERT_FALSE(process.ok()) << c.name;
        EXPECT_EQ(process.error().code, c.expected) << c.name << ": " << os_error_text(process.error().code);
    }
}

TEST(Process, both_pipes_are_drained_without_stalling_the_child)
{
    // Far more than a pipe holds, on each stream, written one after the
    // other: reading only one stream at a time would block the writer.
    std::string script = "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; head -c 1000000 /dev/zero >&2";
    auto captured = run_captured("/bin/sh", { "-c", script });
    EXPECT_TRUE(captured.status.success());
    EXPECT_EQ(captured.output.size(), 2000000u);
    EXPECT_EQ(captured.error.size(), 4000000u);
}

TEST(Process, chunks_respect_the_buffer_size)
{
    auto process = Process::spawn("/bin/sh", { "-c", "head -c 100000 /dev/zero" });
    ASSERT_TRUE(process.ok());
    std::size_t largest = 0;
    std::size_t total = 0;
    auto read = process.value().read_output(
        [&](std::string_view chunk) {
            largest = std::max(largest, chunk.size());
            total += chunk.size();
        },
        {}, 4096);
    ASSERT_TRUE(read.ok());
    EXPECT_LE(largest, 4096u);
    EXPECT_EQ(total, 100000u);
    EXPECT_TRUE(process.value().wait().value().success());
}

TEST(Process, waiting_without_reading_does_not_hang_on_a_full_pipe)
{
    auto process = Process::spawn("/bin/sh", { "-c", "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2" });
    ASSERT_TRUE(process.ok());
    auto status = process.value().wait();
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status.value().success());
}

TEST(Process, kill_ends_a_running_program)
{
    auto process = Process::spawn("/bin/sleep", { "1000" });
    ASSERT_TRUE(process.ok());
    process.value().kill();
    auto status = process.value().wait();
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status.value(), (ExitStatus { std::nullopt, SIGKILL }));
}

TEST(Process, a_dropped_process_is_killed_and_reaped)
{
    pid_t pid = -1;
    {
        auto process = Process::spawn("/bin/sleep", { "1000" });
        ASSERT_TRUE(process.ok());
        pid = process.value().id();
        ASSERT_EQ(::kill(pid, 0), 0);
    }
    // Reaped: not even a zombie of that number is left.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(Process, the_child_gets_sigpipe_at_its_default_even_when_this_process_ignores_it)
{
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    auto captured = run_captured("/bin/grep", { "^SigIgn:", "/proc/self/status" });
    std::signal(SIGPIPE, previous);
    // SigIgn is a hexadecimal mask; SIGPIPE (13) is bit 12.
    auto mask_text = captured.output.substr(captured.output.find(':') + 1);
    unsigned long long mask = std::stoull(mask_text, nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << captured.output;
}

TEST(Process, run_silently_reports_the_exit)
{
    auto status = run_silently("/bin/sh", { "-c", "echo hidden; echo hidden >&2; exit 3" });
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status.value(), (ExitStatus { 3, 0 }));
}

}
}

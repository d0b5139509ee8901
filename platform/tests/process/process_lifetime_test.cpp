#include "process.h"
#include "process_wait.h"
#include "this_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::platform {
namespace {

using namespace std::chrono_literals;

constexpr SpawnOptions quiet { StreamMode::Null, StreamMode::Null, StreamMode::Null };

pid_t reap(pid_t pid)
{
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    return raw;
}

TEST(ProcessWait, SeesAnEndedProcessThatIsNotReapedYet)
{
    auto child = Process::spawn("/bin/sleep", { "0.2" }, quiet);
    ASSERT_TRUE(child.ok());
    pid_t pid = child.value().detach();
    EXPECT_EQ(wait_for_process_end(pid, 30s), WaitOutcome::Ended);
    // The exited child is a zombie: an existence probe still finds it, so a
    // probing loop would wait its whole limit.
    EXPECT_EQ(::kill(pid, 0), 0);
    int raw = reap(pid);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
}

TEST(ProcessWait, GivesUpAtTheLimit)
{
    auto child = Process::spawn("/bin/sleep", { "30" }, quiet);
    ASSERT_TRUE(child.ok());
    EXPECT_EQ(wait_for_process_end(child.value().id(), 100ms), WaitOutcome::TimedOut);
}

TEST(ProcessWait, NothingToWaitForWithoutAProcess)
{
    for (pid_t pid : { 0, -1, (1 << 30) })
        EXPECT_EQ(wait_for_process_end(pid, 10s), WaitOutcome::NotFound) << pid;
}

TEST(ProcessLifetime, DetachedChildRunsToItsOwnEnd)
{
    pid_t pid = -1;
    {
        auto child = Process::spawn("/bin/sleep", { "0.2" }, quiet);
        ASSERT_TRUE(child.ok());
        pid = child.value().detach();
        EXPECT_EQ(child.value().id(), -1);
    }
    int raw = reap(pid);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "killed by " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

TEST(ProcessLifetime, NewSessionLeadsItsOwn)
{
    for (auto session : { Session::Same, Session::New }) {
        SpawnOptions options;
        options.session = session;
        auto child = Process::spawn("/bin/sh", { "-c", "echo $$; cut -d' ' -f6 /proc/$$/stat" }, options);
        ASSERT_TRUE(child.ok());
        std::string output;
        ASSERT_TRUE(child.value().read_output([&](std::string_view piece) { output.append(piece); }, {}).ok());
        ASSERT_TRUE(child.value().wait().ok());
        auto line_end = output.find('\n');
        std::string pid = output.substr(0, line_end);
        std::string sid = output.substr(line_end + 1, output.find('\n', line_end + 1) - line_end - 1);
        EXPECT_EQ(pid == sid, session == Session::New) << output;
    }
}

TEST(ThisProcess, KnowsItsExecutableAndId)
{
    auto path = current_executable_path();
    ASSERT_TRUE(path.ok());
    EXPECT_TRUE(path.value().ends_with("/platform_process_tests")) << path.value();
    EXPECT_EQ(current_process_id(), ::getpid());
}

}
}

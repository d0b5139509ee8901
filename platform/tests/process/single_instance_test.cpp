#include "single_instance.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnwick::platform {
namespace {

using namespace std::chrono_literals;

// Answers one caller the way the running program does.
void answer_one(InstanceClaim& claim, std::string answer)
{
    for (int tries = 0; tries < 500; ++tries) {
        int caller = claim.accept_caller();
        if (caller < 0) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        char buffer[64];
        for (int waits = 0; waits < 500 && ::read(caller, buffer, sizeof buffer) < 0; ++waits)
            std::this_thread::sleep_for(10ms);
        (void)!::write(caller, answer.data(), answer.size());
        ::close(caller);
        return;
    }
}

RaiseAnswer ask_answered(InstanceClaim& claim, std::string const& folder, std::string answer)
{
    std::thread server([&] { answer_one(claim, std::move(answer)); });
    auto heard = ask_running_instance(folder, "raise", 5s);
    server.join();
    return heard;
}

TEST(SingleInstance, OneProgramHoldsAFolderAndHearsTheOthers)
{
    tarnwick::testing::TempFolder scratch;
    struct Case {
        char const* name;
        std::string folder;
    };
    Case const cases[] = {
        { "a short path", scratch / "config" },
        // Longer than a socket address can hold.
        { "a long path", scratch / (std::string(60, 'a') + "/" + std::string(60, 'b')) },
    };
    for (auto const& c : cases) {
        scratch.make_folder(c.folder.substr(scratch.path().string().size() + 1));
        auto first = InstanceClaim::try_claim(c.folder);
        ASSERT_TRUE(first.ok() && first.value()) << c.name;
        auto second = InstanceClaim::try_claim(c.folder);
        ASSERT_TRUE(second.ok()) << c.name;
        EXPECT_FALSE(second.value()) << c.name;

        struct stat info {};
        ASSERT_EQ(::stat((c.folder + "/instance.sock").c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
        EXPECT_EQ(ask_answered(*first.value(), c.folder, "raised\n"), RaiseAnswer::Raised) << c.name;
        EXPECT_EQ(ask_answered(*first.value(), c.folder, "what?\n"), RaiseAnswer::NoAnswer) << c.name;

        // Ending: heard no more, and still held until it is gone.
        first.value()->stop_listening();
        EXPECT_EQ(ask_running_instance(c.folder, "raise", 1s), RaiseAnswer::NoAnswer) << c.name;
        EXPECT_FALSE(InstanceClaim::try_claim(c.folder).value()) << c.name;
        first.value().reset();
        auto after = InstanceClaim::try_claim(c.folder);
        EXPECT_TRUE(after.ok() && after.value()) << c.name;
    }
}

TEST(SingleInstance, AKilledHolderLeavesNothingThatStopsTheNextStart)
{
    tarnwick::testing::TempFolder scratch;
    std::string const folder = scratch / "config";
    scratch.make_folder("config");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t const holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        auto claimed = InstanceClaim::try_claim(folder);
        char const byte = claimed.ok() && claimed.value() ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_FALSE(InstanceClaim::try_claim(folder).value());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // Its socket file is still there, with nobody behind it.
    EXPECT_EQ(::access((folder + "/instance.sock").c_str(), F_OK), 0);
    EXPECT_EQ(ask_running_instance(folder, "raise", 1s), RaiseAnswer::NoAnswer);
    auto next = InstanceClaim::try_claim(folder);
    ASSERT_TRUE(next.ok() && next.value());
    EXPECT_EQ(ask_answered(*next.value(), folder, "raised\n"), RaiseAnswer::Raised);
}

}
}

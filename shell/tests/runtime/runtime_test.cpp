/*
 * Checks that work which blocks is kept on threads of its own, first on the pool, then on the
 * runtime that resumes coroutines, and last through a whole host. Each test blocks some jobs on
 * purpose, with a Gate or the lists lock, looks at what can still run, and then releases them. The
 * release has to come before the test waits for the blocked jobs to finish. Waits for results have
 * time limits in the pool and runtime tests, so a hang there shows as a failed check.
 */
#include "../support/shell_fixture.h"

#include "lib/blocking_pool.h"
#include "lib/runtime.h"

#include <boost/asio/detached.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tarnwick::shell::testing {
namespace {

using namespace std::chrono_literals;

// Opened once, for every waiter at once.
class Gate {
public:
    void open()
    {
        {
            // Set under the mutex, so a waiter cannot check the flag, miss the change and then
            // sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The condition covers early wake-ups and late comers alike: once open, the gate lets
        // everyone through without waiting.
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open { false };
};

// Polls for about 20 seconds, 2000 rounds of 10 ms, and returns as soon as the condition holds.
// The last call gives it one more chance after the final sleep.
template<typename Predicate>
bool eventually(Predicate predicate)
{
    for (int i = 0; i < 2000; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return predicate();
}

TEST(BlockingPool, EveryBlockedJobGetsAThreadOfItsOwn)
{
    // Room for 64 threads and a keep-alive of 50 ms. The 20 jobs stay below the limit, so none may
    // have to queue behind another.
    BlockingPool pool(64, 50ms);
    Gate gate;
    std::atomic<int> running { 0 };
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(pool.submit([&] {
            ++running;
            gate.wait();
        }));
    }
    // EXPECT and not ASSERT: the test must reach gate.open() even if this fails, or the jobs would
    // wait forever.
    EXPECT_TRUE(eventually([&] { return running.load() == 20; }));
    gate.open();
    // Idle threads go once they have idled for the keep-alive time.
    EXPECT_TRUE(eventually([&] { return pool.thread_count() == 0; }));
}

TEST(BlockingPool, BeyondTheLimitJobsWaitTheirTurn)
{
    BlockingPool pool(2, 1s);
    Gate gate;
    std::atomic<int> running { 0 };
    std::atomic<int> done { 0 };
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pool.submit([&] {
            ++running;
            gate.wait();
            ++done;
        }));
    }
    // Two of the five jobs fill the pool and block. The other three can start only when the gate
    // opens and a thread is free again.
    EXPECT_TRUE(eventually([&] { return running.load() == 2; }));
    EXPECT_EQ(pool.thread_count(), 2u);
    gate.open();
    EXPECT_TRUE(eventually([&] { return done.load() == 5; }));
    pool.shutdown();
    // After shutdown a job is refused with false, not queued.
    EXPECT_FALSE(pool.submit([] { }));
}

// Holds its arguments by reference across the suspension, so the runtime, the gate and the counter
// must outlive the coroutine.
boost::asio::awaitable<void> wait_on_blocking(Runtime& runtime, Gate& gate, std::atomic<int>& resumed)
{
    auto pending = runtime.run_blocking([&gate] {
        gate.wait();
        return 1;
    });
    auto value = co_await std::move(pending);
    if (value.ok())
        ++resumed;
}

// A task that waits for blocking work is suspended, not parked on one of
// the async threads: with a single async thread, other tasks still run.
TEST(Runtime, WaitingForBlockingWorkLeavesTheAsyncThreadsFree)
{
    Runtime runtime(RuntimeOptions { .async_threads = 1 });
    Gate gate;
    std::atomic<int> resumed { 0 };
    for (int i = 0; i < 8; ++i)
        runtime.spawn(wait_on_blocking(runtime, gate, resumed), boost::asio::detached);

    std::promise<void> ran;
    // The promise is passed as a parameter, not captured: a coroutine does not keep its lambda's
    // captures alive, only its parameters.
    auto other = [](std::promise<void>& done) -> boost::asio::awaitable<void> {
        done.set_value();
        co_return;
    };
    runtime.spawn(other(ran), boost::asio::detached);
    EXPECT_EQ(ran.get_future().wait_for(20s), std::future_status::ready);
    // All eight tasks still wait for the closed gate, so the other task ran while they were
    // suspended, not after them.
    EXPECT_EQ(resumed.load(), 0);
    gate.open();
    EXPECT_TRUE(eventually([&] { return resumed.load() == 8; }));
}

TEST(Runtime, WhatBlockingWorkThrowsComesBackAsItsFailure)
{
    Runtime runtime;
    std::promise<std::string> failure;
    auto task = [](Runtime& runtime, std::promise<std::string>& told) -> boost::asio::awaitable<void> {
        // The return type is spelled out because a body that only throws would otherwise give
        // void.
        auto pending = runtime.run_blocking([]() -> int { throw std::runtime_error("the disk went away"); });
        auto outcome = co_await std::move(pending);
        told.set_value(outcome.ok() ? "no failure" : outcome.error().message);
    };
    runtime.spawn(task(runtime, failure), boost::asio::detached);
    auto told = failure.get_future();
    // Checked before get(), which would block without limit if the task never answered.
    ASSERT_EQ(told.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(told.get(), "the disk went away");
}

// Builds the host on a runtime with a single async thread, so any command that blocked that thread
// would stop the others too.
class StarvedRuntime : public ShellFixture {
protected:
    StarvedRuntime()
        : m_one_thread(RuntimeOptions { .async_threads = 1 })
    {
    }
    void SetUp() override
    {
        HostConfig config;
        config.window = m_window;
        config.config_folder = config_folder();
        // The host gets a pointer to a member of this class, which is destroyed before the members
        // of the base class. TearDown therefore resets the host first, while the runtime still
        // exists.
        config.runtime = &m_one_thread;
        m_host = Host::create(std::move(config));
    }
    void TearDown() override { m_host.reset(); }

    Runtime m_one_thread;
};

// Project listings waiting on a held lists lock occupy blocking threads
// only: the one async thread still answers another command at once.
TEST_F(StarvedRuntime, ABlockedListingDoesNotHoldUpOtherCommands)
{
    std::vector<std::future<CommandOutcome>> listings;
    {
        std::lock_guard held(m_host->project_lists_lock());
        // Each call waits for its answer, so it needs a thread of its own while the lock is held.
        for (int i = 0; i < 4; ++i)
            listings.push_back(std::async(std::launch::async, [this] { return call("project_list"); }));
        EXPECT_EQ(answer_of("mcp_status"), R"({"listening":false})");
    }
    // Collected after the lock is released; inside the block get() would wait for listings that
    // wait for this thread. No project was opened, so each answer is an empty list.
    for (auto& listing : listings)
        EXPECT_EQ(listing.get().value(), "[]");
}

}
}

#pragma once

// The shell's asynchronous runtime: a fixed pool of threads that runs every
// command as a coroutine task, and a growing pool for the blocking part of
// a command. A task that waits for blocking work is suspended, not
// parked on a thread, so the async threads stay free for other commands
// however long an export or a scan takes, and the blocking pool starts a
// new thread rather than queue one blocking job behind another.
//
// Ownership: the runtime must outlive every Host built on it (the program
// and each test own one at the top). Destroying it stops the async pool,
// waits for the blocking jobs that run, and then drops the tasks still
// suspended, without resuming them.

#include "error/text_error.h"
#include "lib/blocking_pool.h"
#include "util/expected.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace tarnwick::shell {

// Why blocking work gave no value: it threw, and this is what it said.
using TaskFailure = TextError;

template<typename T>
using TaskResult = Expected<T, TaskFailure>;

struct RuntimeOptions {
    // 0: one per processor, at least 2 and at most 8.
    unsigned async_threads { 0 };
    std::size_t blocking_limit { 512 };
    std::chrono::milliseconds keep_alive { std::chrono::seconds(10) };
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;
    ~Runtime();

    boost::asio::any_io_executor executor();

    // Starts `task` on the async pool; `done` runs on the pool with the
    // task's exception, or null and its value. Neither runs once the
    // runtime is being destroyed.
    template<typename T, typename Done>
    void spawn(boost::asio::awaitable<T> task, Done done)
    {
        boost::asio::co_spawn(m_async, std::move(task), std::move(done));
    }

    // Runs `job` on the blocking pool and resumes the awaiting task on its
    // own executor with the job's value, or with what it threw.
    template<typename Job>
    boost::asio::awaitable<TaskResult<std::invoke_result_t<Job>>> run_blocking(Job job)
    {
        using Outcome = TaskResult<std::invoke_result_t<Job>>;
        auto resume_on = co_await boost::asio::this_coro::executor;
        auto initiation = [this, resume_on](auto handler, Job work) {
            // std::function wants a copyable job; the handler is not.
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            m_blocking.submit([shared, resume_on, work = std::move(work)]() mutable {
                auto outcome = run_catching<Outcome>(work);
                boost::asio::post(resume_on, [shared, outcome = std::move(outcome)]() mutable {
                    (*shared)(std::move(outcome));
                });
            });
        };
        // Named rather than a temporary of the co_await expression: GCC 12
        // destroys such temporaries twice.
        auto operation = boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(Outcome)>(
            std::move(initiation), boost::asio::use_awaitable, std::move(job));
        co_return co_await std::move(operation);
    }

    BlockingPool& blocking_pool() { return m_blocking; }

private:
    template<typename Outcome, typename Job>
    static Outcome run_catching(Job& work)
    {
        try {
            return Outcome(work());
        } catch (std::exception const& failure) {
            return Outcome(TaskFailure { failure.what() });
        } catch (...) {
            return Outcome(TaskFailure { "the work stopped with an unknown failure" });
        }
    }

    boost::asio::thread_pool m_async;
    BlockingPool m_blocking;
};

}

#include "lib/runtime.h"

#include <algorithm>
#include <thread>

namespace tarnwick::shell {

namespace {

unsigned async_thread_count(RuntimeOptions const& options)
{
    if (options.async_threads > 0)
        return options.async_threads;
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

}

Runtime::Runtime(RuntimeOptions options)
    : m_async(async_thread_count(options))
    , m_blocking(options.blocking_limit, options.keep_alive)
{
}

Runtime::~Runtime()
{
    // Tasks resume no more; blocking jobs that finish now hand their value
    // to a stopped pool, which drops it with the task when it is destroyed.
    m_async.stop();
    m_async.join();
    m_blocking.shutdown();
}

boost::asio::any_io_executor Runtime::executor()
{
    return m_async.get_executor();
}

}

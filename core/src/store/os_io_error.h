#pragma once

// Turns the platform layer's error numbers into store errors.

#include "error/io_error.h"
#include "os_error.h"

namespace tarnwick {

[[nodiscard]] inline IoError io_error_from(platform::OsError error)
{
    return IoError::from_os(error.code, platform::system_message(error.code));
}

template<typename T>
[[nodiscard]] IoResult<T> io_result_from(platform::OsResult<T> result)
{
    if (!result.ok())
        return io_error_from(result.error());
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(result.value());
}

}

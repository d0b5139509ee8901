#pragma once

// Turns the platform layer's error numbers into store errors.

#include "error/io_error.h"
#include "os_error.h"

namespace tarnwick {

// `path` is what the failing call worked on, when the caller knows it.
[[nodiscard]] inline IoError io_error_from(platform::OsError error, std::string_view path = {})
{
    return IoError::from_os(error.code, platform::system_message(error.code), path);
}

template<typename T>
[[nodiscard]] IoResult<T> io_result_from(platform::OsResult<T> result, std::string_view path = {})
{
    if (!result.ok())
        return io_error_from(result.error(), path);
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(result.value());
}

}

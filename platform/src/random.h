#pragma once

// Random bytes from the kernel (getrandom).

#include "os_error.h"

#include <cstddef>
#include <string>

namespace tarnwick::platform {

// Fills `size` bytes at `data`; waits for the kernel's pool at boot.
[[nodiscard]] OsResult<void> random_bytes(void* data, std::size_t size);

// A random (version 4) UUID as 32 lower-case hexadecimal digits, no dashes.
[[nodiscard]] std::string random_uuid_hex();

}

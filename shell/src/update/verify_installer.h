#pragma once

// Proof that a downloaded installer is the one its build recorded: its
// length, then its SHA-256. Reads the file once, streamed; changes nothing.

#include "os_error.h"
#include "update/platform_build.h"
#include "update/update_error.h"

#include <string>

namespace tarnwick::update {

// Fails with "cannot read the downloaded installer: {system's message}"
// when the file's metadata cannot be had, "the downloaded installer is {}
// bytes, but its build made one of {} bytes" (content not read), the
// system's message alone when it cannot be opened or read, and "the
// downloaded installer's SHA-256 is {digest}, not the {recorded} its build
// recorded" when the digest differs (compared ignoring ASCII case).
[[nodiscard]] UpdateResult<void> verify_installer(std::string const& installer, PlatformBuild const& build);

// The SHA-256 of the file as 64 lower-case hexadecimal digits, or the
// system's error of the open or read that failed.
[[nodiscard]] platform::OsResult<std::string> sha256_of_file(std::string const& path);

}

#pragma once

#include <string>

namespace tarnwick::mcp {

// A failed file operation; `message` is shown to the person after the
// caller's own lead-in ("… couldn't save its settings: " + message).
struct FileError {
    std::string message;
    friend bool operator==(FileError const&, FileError const&) = default;
};

}

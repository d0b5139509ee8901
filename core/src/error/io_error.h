#pragma once

// The error of a file-store operation. Only its text reaches people; the
// kind is kept for callers that want to report or branch on it.

#include "util/expected.h"

#include <string>
#include <string_view>

namespace tarnwick {

enum class IoErrorKind {
    NotFound,
    AlreadyExists,
    NotFolder,
    PermissionDenied,
    // A failure the operating system reported; `os_code` holds its code.
    Os,
};

struct IoError {
    IoErrorKind kind { IoErrorKind::Os };
    std::string text;
    int os_code { 0 };
    // The path the operation failed on, when the failing call knew it. The
    // text names it already where its wording does; this is for callers
    // that report or act on the path itself.
    std::string path;

    // "{path} does not exist"
    static IoError not_found(std::string_view path);
    // "{path} already exists"
    static IoError already_exists(std::string_view path);
    // "{path} is a file": a folder on the way to the path is a file.
    static IoError is_a_file(std::string_view path);
    // "{path} is not a folder"
    static IoError not_a_folder(std::string_view path);
    // "\"{path}\" {reason}": the link guard's refusals.
    static IoError permission_denied(std::string_view path, std::string_view reason);
    // "{system_message} (os error {code})"
    static IoError from_os(int code, std::string_view system_message, std::string_view path = {});

    std::string const& message() const { return text; }
    friend bool operator==(IoError const&, IoError const&) = default;
};

template<typename T>
using IoResult = Expected<T, IoError>;

}

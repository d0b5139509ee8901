#include "error/io_error.h"

#include "error/fill_template.h"

namespace tarnwick {

IoError IoError::not_found(std::string_view path)
{
    return { IoErrorKind::NotFound, filled("{} does not exist", { path }), 0, std::string(path) };
}

IoError IoError::already_exists(std::string_view path)
{
    return { IoErrorKind::AlreadyExists, filled("{} already exists", { path }), 0, std::string(path) };
}

IoError IoError::is_a_file(std::string_view path)
{
    return { IoErrorKind::NotFolder, filled("{} is a file", { path }), 0, std::string(path) };
}

IoError IoError::not_a_folder(std::string_view path)
{
    return { IoErrorKind::NotFolder, filled("{} is not a folder", { path }), 0, std::string(path) };
}

IoError IoError::permission_denied(std::string_view path, std::string_view reason)
{
    return { IoErrorKind::PermissionDenied, filled("\"{}\" {}", { path, reason }), 0, std::string(path) };
}

IoError IoError::from_os(int code, std::string_view system_message, std::string_view path)
{
    return { IoErrorKind::Os, filled("{} (os error {})", { system_message, std::to_string(code) }), code, std::string(path) };
}

}

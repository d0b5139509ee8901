#include "lib/own_executable.h"

#include "json/json.h"

#include "os_error.h"
#include "this_process.h"
#include "util/utf8.h"

namespace tarnwick::shell {

ShellResult<std::string> own_executable_path()
{
    auto path = platform::current_executable_path();
    if (!path.ok())
        return ShellError { "the app can't tell where it is installed: " + platform::os_error_text(path.error().code) };
    return utf8::lossy(path.value());
}

}

#pragma once

// Whole files and programs run to their end, for the self-updater's tests
// and its benchmark (no test framework here).

#include "process.h"
#include "test_support/files.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::update::testing {

using tarnwick::testing::read_whole;
using tarnwick::testing::write_whole;

inline void write_script(std::string const& path, std::string_view body)
{
    write_whole(path, "#!/bin/sh\n" + std::string(body));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

struct Ran {
    int code { -1 };
    std::string out;
    std::string err;
};

// Runs a program (a path, or a name looked up in /usr/bin and /bin) with
// its arguments and collects both outputs.
inline Ran run_program(std::string program, std::vector<std::string> const& arguments)
{
    if (program.find('/') == std::string::npos) {
        for (char const* folder : { "/usr/bin/", "/bin/", "/usr/sbin/" }) {
            if (std::filesystem::exists(folder + program)) {
                program = folder + program;
                break;
            }
        }
    }
    Ran ran;
    auto process = platform::Process::spawn(program, arguments);
    if (!process.ok())
        return ran;
    (void)process.value().read_output([&](std::string_view piece) { ran.out.append(piece); },
        [&](std::string_view piece) { ran.err.append(piece); });
    auto status = process.value().wait();
    if (status.ok() && status.value().code)
        ran.code = *status.value().code;
    return ran;
}

inline bool program_exists(std::string const& path)
{
    return std::filesystem::exists(path);
}

}

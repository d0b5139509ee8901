#pragma once

// Small helpers the self-updater's tests share: a temporary folder, an
// environment variable set for one test, running a program to its end,
// reading and writing whole files, and the rule for a missing peer.

#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick::update::testing {

// A missing peer skips the test, except under CI, where it fails it.
#define TARNWICK_REQUIRE_PEER(present, what)                                                                           \
    do {                                                                                                               \
        if (!(present)) {                                                                                              \
            char const* ci = std::getenv("CI");                                                                        \
            if (ci && *ci)                                                                                             \
                FAIL() << (what) << " is needed and missing";                                                          \
            GTEST_SKIP() << (what) << " is missing";                                                                   \
        }                                                                                                              \
    } while (false)

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-update-test-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << "no temporary folder";
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
            ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::string const& path() const
    {
        return m_path;
    }
    std::string operator/(std::string_view name) const
    {
        return m_path + "/" + std::string(name);
    }

private:
    std::string m_path;
};

// Sets (or, with none, unsets) a variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value)
        : m_name(std::move(name))
    {
        if (char const* old = std::getenv(m_name.c_str()))
            m_old = old;
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

inline std::string read_whole(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_whole(std::string const& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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

// Python's json module must read each file (update.json as written).
inline void expect_python_reads(std::vector<std::string> const& paths)
{
    if (!program_exists("/usr/bin/python3")) {
        ADD_FAILURE() << "python3 is missing";
        return;
    }
    std::vector<std::string> arguments { "-c",
        "import json, sys\n"
        "for path in sys.argv[1:]:\n"
        "    with open(path, encoding='utf-8') as f:\n"
        "        json.load(f)\n" };
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    auto ran = run_program("/usr/bin/python3", arguments);
    EXPECT_EQ(ran.code, 0) << ran.err;
}

}

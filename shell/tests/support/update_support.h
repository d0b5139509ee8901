#pragma once

// What the self-updater's tests share beyond files and programs: a
// temporary folder, an environment variable set for one test, the rule for
// a missing peer, and python's reading of update.json.

#include "files_and_programs.h"
#include "test_support/temp_folder.h"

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

// The shared temporary folder, known by its path as text as these tests
// build paths, and making the sub-folders they ask for.
class TempFolder : public tarnwick::testing::TempFolder {
public:
    std::string path() const
    {
        return tarnwick::testing::TempFolder::path().string();
    }
    // The sub-folder `name`, made with its parents.
    std::string folder(std::string_view name) const
    {
        auto made = *this / name;
        std::filesystem::create_directories(made);
        return made;
    }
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

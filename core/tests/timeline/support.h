#pragma once

// Shared helpers of the timeline tests: golden files in the data folder and
// Python's json module as an independent reader of what we write.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tarnwick::test {

inline std::string data_path(std::string const& name)
{
    return std::string(TARNWICK_TEST_DATA) + "/" + name;
}

inline std::string read_data(std::string const& name)
{
    std::ifstream in(data_path(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing test data " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Set TARNWICK_UPDATE_GOLDEN=1 to rewrite golden files after a deliberate
// change; the diff then shows what changed.
inline void expect_golden(std::string const& name, std::string const& actual)
{
    if (std::getenv("TARNWICK_UPDATE_GOLDEN")) {
        std::ofstream(data_path(name), std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, read_data(name)) << "golden file " << name;
}

// Runs a Python snippet with the golden file's path as sys.argv[1]; true
// when it exits 0.
inline bool python_accepts(std::string const& name, std::string const& script)
{
    std::string command = "python3 -c '" + script + "' '" + data_path(name) + "'";
    return std::system(command.c_str()) == 0;
}

// Python's json module reads the file and, dumping it again with two-space
// indent, gives back exactly the same bytes: the writer's layout, escapes
// and key order match a well-known independent implementation.
inline bool python_round_trips(std::string const& name)
{
    return python_accepts(name,
        "import json, sys\n"
        "text = open(sys.argv[1], encoding=\"utf-8\").read()\n"
        "again = json.dumps(json.loads(text), indent=2, ensure_ascii=False) + \"\\n\"\n"
        "sys.exit(0 if again == text else 1)\n");
}

}

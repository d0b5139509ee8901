#pragma once

// What the agent tests take from the test support, by their short names,
// and a test with a temporary folder of its own.

#include "test_support/child_process.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace agents_test {

namespace fs = std::filesystem;

// A test with a temporary folder of its own, root().
class WithTempFolder : public ::testing::Test {
protected:
    fs::path const& root() const { return m_temp.path(); }

private:
    tarnwick::testing::TempFolder m_temp;
};

using tarnwick::testing::read_whole;
using tarnwick::testing::write_whole;

using tarnwick::testing::run_command;
using tarnwick::testing::shell_quote;

}

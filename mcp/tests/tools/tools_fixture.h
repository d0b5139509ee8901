#pragma once

// Tool calls against the recording bridge, over a real temporary folder
// that a test opens as the project when it needs one.

#include "test_support/recording_bridge.h"
#include "test_support/temp_folder.h"
#include "tools/catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tarnwick::mcp::testing {

class ToolsFixture : public ::testing::Test {
protected:
    // Arguments are JSON text, read as the endpoint reads a request.
    json::Value call(std::string_view name, std::string_view arguments = "{}")
    {
        auto parsed = json::parse_canonical(arguments);
        EXPECT_TRUE(parsed.ok()) << arguments;
        return call_tool(name, parsed.ok() ? parsed.value() : json::Value::object(), m_bridge);
    }

    // The result's text when it is an error, "<answer>" otherwise.
    std::string error_of(json::Value const& result)
    {
        if (!result.find("isError")->as_bool())
            return "<answer> " + text_of(result);
        return text_of(result);
    }

    // The answer as compact JSON, or "<error> text".
    std::string answer_of(json::Value const& result)
    {
        if (result.find("isError")->as_bool())
            return "<error> " + text_of(result);
        auto const* structured = result.find("structuredContent");
        return structured ? json::write(*structured) : "<no structuredContent>";
    }

    static std::string text_of(json::Value const& result)
    {
        return result.find("content")->as_array().at(0).find("text")->as_string();
    }

    Project open_project() { return m_bridge.open(m_folder.path()); }

    void write_file(std::string const& path, std::string_view text)
    {
        auto const full = m_folder.path() / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary | std::ios::trunc) << text;
    }

    std::string read_file(std::string const& path)
    {
        std::ifstream in(m_folder.path() / path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    tarnwick::testing::TempFolder m_config;
    tarnwick::testing::TempFolder m_folder;
    RecordingBridge m_bridge { m_config.path() };
};

}

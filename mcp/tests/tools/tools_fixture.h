#pragma once

// Tool calls against the recording bridge, over a real temporary folder
// that a test opens as the project when it needs one.

#include "test_support/recording_bridge.h"
#include "test_support/temp_folder.h"
#include "tools/catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    // The text `key` of each element of the answer's array `list`, in order
    // (the paths of a listing, the ids of lines); a failure is reported.
    std::vector<std::string> each_of(json::Value const& result, std::string_view list, std::string_view key)
    {
        std::vector<std::string> texts;
        auto const* structured = result.find("structuredContent");
        if (!structured) {
            ADD_FAILURE() << text_of(result);
            return texts;
        }
        for (auto const& element : structured->find(list)->as_array())
            texts.push_back(element.find(key)->as_string());
        return texts;
    }

    static std::string text_of(json::Value const& result)
    {
        return result.find("content")->as_array().at(0).find("text")->as_string();
    }

    // A call the tool refuses with `text`, reporting no change.
    struct Refusal {
        std::string_view name;
        std::string_view tool;
        std::string_view arguments;
        std::string_view text;
    };
    void expect_refusals(std::span<Refusal const> refusals)
    {
        for (auto const& refusal : refusals) {
            m_bridge.clear_calls();
            EXPECT_EQ(error_of(call(refusal.tool, refusal.arguments)), refusal.text) << refusal.name;
            EXPECT_TRUE(m_bridge.effects().empty()) << refusal.name;
        }
    }

    Project open_project() { return m_bridge.open(m_folder.path()); }

    void write_file(std::string const& path, std::string_view text) { m_folder.make_file(path, text); }

    std::string read_file(std::string const& path) { return m_folder.content(path); }

    tarnwick::testing::TempFolder m_config;
    tarnwick::testing::TempFolder m_folder;
    RecordingBridge m_bridge { m_config.path() };
};

}

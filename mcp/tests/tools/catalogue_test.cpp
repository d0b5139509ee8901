#include "tools/catalog.h"

#include "test_support/stub_bridge.h"
#include "protocol/instructions.h"
#include "protocol/message_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

namespace tarnwick::mcp {
namespace {

// The reviewed catalogue: {"tools": [...]} as pretty JSON, ASCII only,
// every object's keys in byte order.
std::string golden()
{
    std::ifstream in(std::string(TARNWICK_TEST_DATA) + "/tools_list.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.ends_with('\n'))
        text.pop_back();
    return text;
}

json::Value tools_object(json::Array list)
{
    json::Value object = json::Value::object();
    object.push("tools", json::Value(std::move(list)));
    return object;
}

TEST(Catalogue, IsTheReviewedListByteForByte)
{
    auto const expected = golden();
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(std::all_of(expected.begin(), expected.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_EQ(json::write(tools_object(list_tools()), json::Style::Pretty), expected);
    // What the tools build is already in the generic order; no sort hides a
    // builder that adds members out of order.
    auto const list = tools_object(list_tools());
    EXPECT_EQ(list, list.canonical());
}

TEST(Catalogue, ThroughTheJsonRpcHandler)
{
    testing::StubBridge bridge;
    auto request = json::parse_canonical(R"({"jsonrpc":"2.0","id":9,"method":"tools/list"})");
    ASSERT_TRUE(request.ok());
    auto reply = handle_message_text(request.value(), bridge, *agent_tools());
    ASSERT_TRUE(reply.has_value());
    auto const compact_golden = json::write(json::parse(golden()).value());
    EXPECT_EQ(*reply, R"({"id":9,"jsonrpc":"2.0","result":)" + compact_golden + "}");
    // Built anew for every request, with the same bytes.
    EXPECT_EQ(handle_message_text(request.value(), bridge, *agent_tools()), reply);
}

// The tables' order is the catalogue's: the tools run in the reviewed
// list's order, each once, and each is found by its name.
TEST(Catalogue, TableOrderIsTheReviewedOrder)
{
    auto const reviewed = json::parse(golden());
    ASSERT_TRUE(reviewed.ok());
    auto const& listed = reviewed.value().find("tools")->as_array();
    auto const table = tool_table();
    ASSERT_EQ(table.size(), listed.size());
    std::set<std::string_view> names;
    int destructive = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i]->name, listed[i].find("name")->as_string()) << "row " << i + 1;
        EXPECT_TRUE(names.insert(table[i]->name).second) << table[i]->name;
        EXPECT_EQ(find_tool(table[i]->name), table[i]);
    }
    for (auto const& entry : list_tools()) {
        auto const& hints = *entry.find("annotations");
        EXPECT_EQ(hints.as_object().size(), 3u);
        destructive += hints.find("destructiveHint")->as_bool() ? 1 : 0;
    }
    EXPECT_EQ(destructive, 1);
    EXPECT_EQ(find_tool("Get_project"), nullptr);
    EXPECT_EQ(find_tool("get_project "), nullptr);
    EXPECT_EQ(find_tool(""), nullptr);
}

// The instructions tell the agent how the tools fit together; every tool
// they name must be one the catalogue has.
TEST(Catalogue, ToolsTheInstructionsNameExist)
{
    auto const text = agent_instructions();
    std::set<std::string> named;
    for (std::size_t at = 0; at < text.size();) {
        auto const is_word = [&](std::size_t i) { return i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || text[i] == '_'); };
        if (!is_word(at)) {
            ++at;
            continue;
        }
        auto end = at;
        while (is_word(end))
            ++end;
        auto const word = text.substr(at, end - at);
        if (word.find('_') != std::string_view::npos && !word.starts_with('_') && !word.ends_with('_'))
            named.insert(std::string(word));
        at = end;
    }
    named.erase("scene_id"); // an argument of show_in_app
    EXPECT_EQ(named.size(), 23u);
    for (auto const& name : named)
        EXPECT_NE(find_tool(name), nullptr) << name;
}

}
}

#pragma once

// The tables of the tool groups, one source file each (two tables for the
// files whose tools sit apart in the catalogue). A table holds its tools'
// catalogue entries beside their handlers; catalog.cpp joins the tables in
// the catalogue's order.

#include "tools/tool.h"

#include <span>

namespace tarnwick::mcp {

[[nodiscard]] std::span<ToolEntry const> project_tools();   // project_tools.cpp
[[nodiscard]] std::span<ToolEntry const> settings_tools();  // settings_tools.cpp
[[nodiscard]] std::span<ToolEntry const> file_tools();      // file_tools.cpp
[[nodiscard]] std::span<ToolEntry const> timeline_tools();  // timeline_tools.cpp
[[nodiscard]] std::span<ToolEntry const> part_tools();      // part_tools.cpp
[[nodiscard]] std::span<ToolEntry const> search_tools();    // file_tools.cpp
[[nodiscard]] std::span<ToolEntry const> history_tools();   // history_tools.cpp
[[nodiscard]] std::span<ToolEntry const> recording_tools(); // recording_tools.cpp
[[nodiscard]] std::span<ToolEntry const> show_tools();      // show_tool.cpp
[[nodiscard]] std::span<ToolEntry const> update_tools();    // settings_tools.cpp

// The stand-in handler of a tool whose body is not built yet: a tool error
// that says so.
[[nodiscard]] ToolOutcome not_available_yet(ToolCall const& call);

}

#pragma once

// The form every agent tool has: one row of its group's table (catalogue
// entry and handler side by side) and the handler's call and outcome.

#include "error/text_error.h"
#include "json/json.h"
#include "util/expected.h"

#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {
class CoreError;
class PathError;
class Project;
class ProjectState;
}

namespace tarnwick::mcp {

class AppBridge;

// What the agent reads when a tool fails: one plain sentence or a few.
using ToolError = TextError;

// A tool's answer (a JSON object) or its failure.
using ToolOutcome = Expected<json::Value, ToolError>;

// The project-model and bridge errors pass through with their text unchanged.
[[nodiscard]] ToolError tool_error(CoreError const& error);
[[nodiscard]] ToolError tool_error(PathError const& error);
// A BridgeError passes through as it is.
[[nodiscard]] ToolError tool_error(TextError const& error);

// One call of one tool. The references live for the whole call.
struct ToolCall {
    std::string_view name;
    AppBridge& bridge;
    // Always an object.
    json::Value const& arguments;
    // The project the open-project gate found; null for the tools that run
    // without one (Gate::None).
    Project const* project { nullptr };

    // Only for gated tools.
    Project const& gated_project() const;
    ProjectState& state() const;
};

using ToolHandler = ToolOutcome (*)(ToolCall const& call);

// A tool's answer already written as its whole result text (written_result
// in tool_result.h makes it), or its failure. The tools whose answers run
// long write them so, sparing the value that the text would be made from.
using WrittenOutcome = Expected<std::string, ToolError>;
using WrittenHandler = WrittenOutcome (*)(ToolCall const& call);

// A tool answers in one of the two forms, never both.
using AnyHandler = std::variant<ToolHandler, WrittenHandler>;

// Whether the tool needs the open project. A gated tool is not started
// while none is open; the agent is told to open one instead.
enum class Gate {
    None,
    OpenProject,
};

// The catalogue's hints to the agent: whether the tool only reads, whether
// it may destroy what it does not make anew, and whether it reaches beyond
// the project (files elsewhere, the network).
enum class ReadOnly {
    No,
    Yes,
};

enum class Destructive {
    No,
    Yes,
};

enum class OpenWorld {
    No,
    Yes,
};

// One tool: its catalogue entry and its handler, in one row of its group's
// table. Its place in the tables (catalog.cpp) is its place in the
// catalogue.
struct ToolEntry {
    std::string_view name;
    std::string_view title;
    std::string_view description;
    // Builds the object schema of the arguments (schema_of in argument.h).
    json::Value (*input_schema)();
    ReadOnly read_only;
    Destructive destructive;
    OpenWorld open_world;
    Gate gate;
    AnyHandler handler;
};

}

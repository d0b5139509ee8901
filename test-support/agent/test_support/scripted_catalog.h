#pragma once

// A tool catalogue whose tools answer what the test scripts: "echo" gives
// back its arguments, "explode" throws as a tool with an uncaught failure
// would, and every call is counted (so a test can show that none ran).
// For programs that link tarnwick_mcp.

#include "protocol/tool_catalog.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace tarnwick::testing {

class ScriptedCatalog final : public mcp::ToolCatalog {
public:
    json::Array list() const override
    {
        json::Value schema = json::Value::object();
        schema.push("type", json::Value("object"));
        json::Value echo = json::Value::object();
        echo.push("annotations", json::Value::object());
        echo.push("description", json::Value("Gives back its arguments."));
        echo.push("inputSchema", std::move(schema));
        echo.push("name", json::Value("echo"));
        echo.push("title", json::Value("Echo"));
        return json::Array { echo };
    }

    std::string call_text(mcp::AppBridge&, std::string_view name, json::Value const& arguments) const override
    {
        ++m_calls;
        if (name == "explode")
            throw std::runtime_error("tool broke off");
        if (name != "echo")
            return json::write(mcp::tool_error_result("there is no tool called \"" + std::string(name) + "\""));
        json::Value result = json::Value::object();
        result.push("arguments", arguments);
        result.push("isError", json::Value(false));
        return json::write(result);
    }

    int calls() const { return m_calls.load(); }

private:
    mutable std::atomic<int> m_calls { 0 };
};

}

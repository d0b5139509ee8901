#pragma once

// The `tools/call` result a tool's outcome becomes:
// {"content": [{"text", "type": "text"}], "isError", "structuredContent"?}.

#include "json/json.h"
#include "tools/tool.h"

namespace tarnwick::mcp {

// For an answer: its pretty text, isError false and, when the answer is an
// object, the answer itself as structuredContent. For a failure: its text
// and isError true. Every object of the answer comes out with its keys in
// ascending byte order, however the tool built it, and every text as valid
// UTF-8 (file names and system messages are bytes; what is not UTF-8 reads
// as U+FFFD), so the answer can always be written. Should writing fail
// all the same, the result is a failure that says so, never an empty
// answer.
[[nodiscard]] json::Value tool_result(ToolOutcome outcome);

}

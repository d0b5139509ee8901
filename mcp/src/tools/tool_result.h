#pragma once

// The `tools/call` result a tool's outcome becomes:
// {"content": [{"text", "type": "text"}], "isError", "structuredContent"?}.

#include "json/json.h"
#include "json/pretty_writer.h"
#include "tools/tool.h"

#include <cstddef>
#include <functional>
#include <string>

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

// The compact JSON text of that result, json::write(tool_result(outcome))
// byte for byte: a written answer already is that text.
[[nodiscard]] std::string tool_result_text(WrittenOutcome outcome);

// The result text of an answer that `write` describes to the pretty writer
// it is handed (an object, its keys in ascending byte order): one pass
// writes both the text item and the structured copy, which are the pretty
// and the compact text of the same answer. `expected` is a guess at the
// pretty text's length.
[[nodiscard]] std::string written_result(std::size_t expected, std::function<void(json::PrettyWriter&)> const& write);

}

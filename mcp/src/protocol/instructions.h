#pragma once

#include <string_view>

namespace tarnwick::mcp {

// The guide sent to every agent as the `instructions` of `initialize`: the
// same fixed text for every client and protocol version, eleven paragraphs
// separated by one empty line, no closing line feed.
[[nodiscard]] std::string_view agent_instructions();

}

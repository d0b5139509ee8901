#pragma once

#include <string>

namespace tarnwick::mcp {

// "500 Internal Server Error": the code, a space and its standard reason
// phrase, or "<unknown status code>" for a code without one.
[[nodiscard]] std::string status_text(long status);

}

#pragma once

#include "error/text_error.h"

namespace tarnwick::mcp {

// Why an agent's configuration file can't be used, as the end of a
// sentence: "it isn't TOML (…)", "its mcpServers isn't an object".
using Reason = TextError;

}

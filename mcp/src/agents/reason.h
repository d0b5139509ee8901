#pragma once

#include <string>

namespace tarnwick::mcp {

// Why an agent's configuration file can't be used, as the end of a
// sentence: "it isn't TOML (…)", "its mcpServers isn't an object".
struct Reason {
    std::string message;
    friend bool operator==(Reason const&, Reason const&) = default;
};

}

// Program entry: the first argument picks the mode.
#include "app/run_app.h"
#include "relay/relay.h"
#include "update/updater_mode.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "apply-update")
        return tarnwick::update::run_updater(std::vector<std::string>(argv + 2, argv + argc));
    if (mode == "mcp") {
        auto relayed = tarnwick::mcp::run_mcp_relay();
        if (relayed.ok())
            return 0;
        std::string const message = "tarnwick-ossel mcp: " + relayed.error().message + "\n";
        std::fputs(message.c_str(), stderr);
        return 1;
    }
    return tarnwick::shell::run_app(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}

// Splices the Tarnwick Ossel entry into arbitrary Codex config.toml text.
// When the text can be read, the edit must succeed or refuse with a text;
// an edited file must read as linked, editing it again must change nothing,
// and everything outside the entry must read as before.

#include "agents/codex_toml.h"

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick::mcp;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::string_view executables[] = {
    "/opt/ossel/tarnwick-ossel",
    "/home/ana/Apps/Tarnwick \"Ossel\"/tarnwick-ossel",
    "C:\\Program Files\\Tarnwick Ossel\\tarnwick-ossel.exe",
    "/tmp/ünïcode\t\x7f/tarnwick-ossel",
};

// The document without the entry, and without an `mcp_servers` that the
// entry alone made, as an independent reader sees it, written out in its
// own form (so that nan compares equal to nan).
std::optional<std::string> without_entry(std::string_view text)
{
    toml::table document;
    try {
        document = toml::parse(text);
    } catch (toml::parse_error const&) {
        return std::nullopt;
    }
    if (auto* servers = document["mcp_servers"].as_table()) {
        servers->erase("tarnwick-ossel");
        if (servers->empty())
            document.erase("mcp_servers");
    }
    std::ostringstream written;
    written << toml::toml_formatter(document);
    return written.str();
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    auto const executable = executables[data[0] % std::size(executables)];
    std::string_view const text(reinterpret_cast<char const*>(data) + 1, size - 1);

    auto link = codex_link(text, executable);
    auto edited = codex_config_text(text, executable);
    if (!link.ok()) {
        require(!link.error().message.empty());
        require(!edited.ok() && edited.error() == link.error());
        return 0;
    }
    if (!edited.ok()) {
        // A form the editor does not touch is refused in words; a splice
        // that breaks the file is a fault.
        require(!edited.error().message.empty());
        require(edited.error().message.find("wasn't valid TOML") == std::string::npos);
        return 0;
    }
    auto relinked = codex_link(edited.value(), executable);
    require(relinked.ok() && relinked.value() == AgentLink::Linked);
    auto again = codex_config_text(edited.value(), executable);
    require(again.ok() && again.value() == edited.value());

    auto before = without_entry(text);
    auto after = without_entry(edited.value());
    require(before && after);
    require(*before == *after);
    return 0;
}

// Runs arbitrary tool calls on a temporary project through the recording
// bridge: the first byte picks one of the catalogue's tools (or, past the
// last, the name is the text up to the first line feed), the rest is the
// arguments as JSON. Every call must answer one well-formed tool result
// whose text is valid UTF-8 and, for an answer, is the structured content
// written out; and nothing may appear beside the project folder.

#include "test_support/recording_bridge.h"
#include "test_support/temp_folder.h"
#include "util/utf8.h"
#include "tools/catalog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

using namespace tarnwick;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Sandbox {
    tarnwick::testing::TempFolder folder;
    std::filesystem::path root { folder.path() };
    std::filesystem::path project;
    std::unique_ptr<mcp::testing::RecordingBridge> bridge;

    Sandbox()
    {
        // An export finds no ffmpeg to run and a download no way out, so no
        // input can render for minutes or reach the network.
        ::setenv("TARNWICK_OSSEL_FFMPEG", "/nonexistent/ffmpeg", 1);
        for (char const* proxy : { "http_proxy", "https_proxy", "all_proxy" })
            ::setenv(proxy, "http://127.0.0.1:9", 1);
        ::setenv("no_proxy", "", 1);
        project = root / "project";
        std::filesystem::create_directories(project / "tarnwick");
        std::filesystem::create_directories(project / "media" / "Video");
        bridge = std::make_unique<mcp::testing::RecordingBridge>(root / "config");
        bridge->confine_to(project);
        bridge->open(project);
    }
};

Sandbox& sandbox()
{
    static Sandbox made;
    return made;
}

void check_result(json::Value const& result)
{
    require(result.is_object());
    auto const* error = result.find("isError");
    require(error && error->is_bool());
    auto const* content = result.find("content");
    require(content && content->is_array() && content->as_array().size() == 1);
    auto const* text = content->as_array()[0].find("text");
    require(text && text->is_string());
    require(utf8::is_valid(text->as_string()));
    auto const* structured = result.find("structuredContent");
    if (error->as_bool()) {
        require(!structured);
        require(!text->as_string().empty());
        return;
    }
    if (structured)
        require(json::write(*structured, json::Style::Pretty) == text->as_string());
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    auto& box = sandbox();
    std::string_view input(reinterpret_cast<char const*>(data) + 1, size - 1);
    auto const table = mcp::tool_table();
    std::string_view name;
    if (data[0] < table.size()) {
        name = table[data[0]]->name;
    } else {
        auto const end = input.find('\n');
        name = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    auto arguments = json::parse_canonical(input);
    if (!arguments.ok())
        return 0;

    check_result(mcp::call_tool(name, arguments.value(), *box.bridge));

    // Tools that open another folder leave it open; the next input starts
    // from the project again, and the call log does not grow without end.
    box.bridge->open(box.project);
    box.bridge->clear_calls();
    std::size_t beside = 0;
    for (auto const& entry : std::filesystem::directory_iterator(box.root)) {
        auto const entry_name = entry.path().filename();
        require(entry_name == "project" || entry_name == "config" || entry_name == "seen");
        ++beside;
    }
    require(beside <= 3);
    return 0;
}

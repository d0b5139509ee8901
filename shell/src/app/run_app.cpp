#include "app/run_app.h"

#include "app/gtk_window_layer.h"
#include "assets/asset_table.h"
#include "config/config_files.h"
#include "folders.h"
#include "window/web_window.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::webview {
AssetTable const& app_assets();
}

namespace tarnwick::shell {

namespace {

constexpr int window_failed = 101;

int fail_to_start(std::string const& why)
{
    std::string const message = "the Tarnwick Ossel window failed to start: " + why + "\n";
    std::fputs(message.c_str(), stderr);
    return window_failed;
}

webview::WindowConfig window_config(std::span<char* const> args)
{
    std::string const id(mcp::application_identifier);
    webview::WindowConfig config;
    config.data_folder = platform::data_home() + "/" + id + "/webview";
    config.cache_folder = platform::cache_home() + "/" + id + "/webview";
    for (char const* arg : args) {
        std::string_view const text(arg);
        if (text == "--automation")
            config.automation = true;
        if (text == "--mock-capture-devices")
            config.mock_capture_devices = true;
    }
    return config;
}

// FIXME: until Host is in main the window answers the few commands the
// start page asks for. Wiring Host in replaces this handler with Host's
// command table and adds app_setup's steps and the exit work below.
bool stand_in_commands(std::string_view name, std::string const&, webview::CommandReply const& reply)
{
    if (name == "mcp_status") {
        reply(webview::CommandOutcome::answer(R"({"listening":false})"));
        return true;
    }
    if (name == "project_list") {
        reply(webview::CommandOutcome::answer("[]"));
        return true;
    }
    if (name == "project_current") {
        reply(webview::CommandOutcome::answer("null"));
        return true;
    }
    return false;
}

}

int run_app(std::span<char* const> args)
{
    // The window's class, which the desktop entry's StartupWMClass names.
    g_set_prgname("tarnwick-ossel");
    g_set_application_name("Tarnwick Ossel");
    int argc = 0;
    if (!gtk_init_check(&argc, nullptr))
        return fail_to_start("no display to open it on (DISPLAY or WAYLAND_DISPLAY is not set or cannot be reached)");

    auto handler = [](std::string_view name, std::string args_json, webview::CommandReply reply) {
        return stand_in_commands(name, args_json, reply);
    };
    auto created = webview::WebWindow::create(webview::app_assets(), handler, window_config(args));
    if (!created.ok())
        return fail_to_start(created.error());
    std::shared_ptr<webview::WebWindow> window = std::move(created.value());
    // FIXME: app_setup goes here: Host is built with this layer (events,
    // the asset scope, exit requests), the last project is reopened and the
    // MCP endpoint task is started; `handler` above then forwards to Host's
    // command table.
    [[maybe_unused]] auto const layer = std::make_shared<GtkWindowLayer>(window);

    int const code = window->run();
    // FIXME: the exit work goes here: remove mcp.json from Host's
    // configuration folder when Host was registered.
    return code;
}

}

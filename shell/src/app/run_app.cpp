#include "app/run_app.h"

#include "app/gtk_window_layer.h"
#include "app/instance.h"
#include "assets/asset_table.h"
#include "commands/command_table.h"
#include "config/config_files.h"
#include "folders.h"
#include "lib/app_setup.h"
#include "lib/runtime.h"
#include "update/build_settings.h"
#include "update/update_request.h"
#include "window/painting.h"
#include "window/web_window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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
    std::string const id(config::application_identifier);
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

// Host exists only once set-up has run; the window is made first, so its
// command handler looks Host up here. Both live on the main thread.
struct Registered {
    std::shared_ptr<Host> host;
};

webview::CommandHandler command_handler(std::shared_ptr<Registered> registered)
{
    return [registered](std::string_view name, std::string args_json, webview::CommandReply reply) {
        return invoke_handler(registered->host, name, std::move(args_json), [reply = std::move(reply)](CommandOutcome outcome) {
            if (outcome.ok())
                reply(webview::CommandOutcome::answer(std::move(outcome.value())));
            else
                reply(webview::CommandOutcome::error(std::move(outcome.error().message)));
        });
    };
}

SetupHooks setup_hooks()
{
    SetupHooks hooks;
    hooks.settle_update = [](std::filesystem::path const& config_folder) { update::settle_update_at_start(config_folder.string()); };
    hooks.service_base_url = std::string(update::build_settings().service_base_url);
    return hooks;
}

// Interrupting the program in its terminal, or a session's end, closes it
// the ordinary way, so the exit work still removes mcp.json.
void end_on_signals(std::shared_ptr<GtkWindowLayer> const& layer)
{
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        auto* held = new std::weak_ptr<GtkWindowLayer>(layer);
        g_unix_signal_add_full(
            G_PRIORITY_DEFAULT, signal,
            [](gpointer data) -> gboolean {
                if (auto layer = static_cast<std::weak_ptr<GtkWindowLayer>*>(data)->lock())
                    (void)layer->request_exit(0);
                return G_SOURCE_CONTINUE;
            },
            held, [](gpointer data) { delete static_cast<std::weak_ptr<GtkWindowLayer>*>(data); });
    }
}

}

int run_app(std::span<char* const> args)
{
    // First: it may set the environment the web processes inherit.
    webview::choose_painting();
    // The window's class, which the desktop entry's StartupWMClass names.
    g_set_prgname("tarnwick-ossel");
    g_set_application_name("Tarnwick Ossel");
    // Before the window: a later start only brings the running one forward.
    auto instance = claim_instance(find_config_folder());
    if (instance.exit_code)
        return *instance.exit_code;
    int argc = 0;
    if (!gtk_init_check(&argc, nullptr))
        return fail_to_start("no display to open it on (DISPLAY or WAYLAND_DISPLAY is not set or cannot be reached)");

    auto registered = std::make_shared<Registered>();
    auto created = webview::WebWindow::create(webview::app_assets(), command_handler(registered), window_config(args));
    if (!created.ok())
        return fail_to_start(created.error());
    auto layer = std::make_shared<GtkWindowLayer>(std::shared_ptr<webview::WebWindow>(std::move(created.value())));

    // The main loop has not run yet, so the page cannot call a command
    // before Host is registered.
    Runtime runtime;
    auto started = app_setup(layer, runtime, setup_hooks());
    registered->host = started.host;
    end_on_signals(layer);
    std::unique_ptr<RaiseRequests> raises;
    if (instance.claim) {
        raises = std::make_unique<RaiseRequests>(*instance.claim, [weak = std::weak_ptr<GtkWindowLayer>(layer)](std::string startup_id) {
            auto layer = weak.lock();
            return layer && layer->show_for_start(std::move(startup_id));
        });
    }

    int const code = layer->run();
    // A start from now on waits for this one to end and then runs in its
    // place, rather than asking a closing window to come forward.
    raises.reset();
    run_exit_work(*started.host);
    // Ends at once, as the event loop's end ends the process: an export or
    // a tool call still running is not waited for, and nothing written
    // is left half done (every file is replaced through a renamed
    // temporary).
    std::fflush(nullptr);
    std::_Exit(code);
}

}

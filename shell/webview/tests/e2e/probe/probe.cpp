// The window over the stand-in front end, with commands that let the
// end-to-end tests see what the layer does: echo, large answers, failures,
// events from other threads, the log of calls that reached the shell, and
// the asset scope. Started by WebKitWebDriver as the real program is.
#include "assets/asset_table.h"
#include "json/json.h"
#include "window/painting.h"
#include "window/web_window.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick::webview {
AssetTable const& fixture_assets();
}

namespace {

using namespace tarnwick;
using webview::CommandOutcome;
using webview::CommandReply;

struct Probe {
    std::shared_ptr<webview::WebWindow> window;
    std::mutex mutex;
    std::vector<std::string> calls;
};

std::uint64_t number_arg(json::Value const& args, std::string_view key, std::uint64_t fallback)
{
    auto const* value = args.find(key);
    if (!value || !value->is_number() || !value->as_number().is_unsigned())
        return fallback;
    return value->as_number().as_unsigned();
}

std::string text_arg(json::Value const& args, std::string_view key)
{
    auto const* value = args.find(key);
    return value && value->is_string() ? value->as_string() : std::string();
}

bool handle(Probe& probe, std::string_view name, std::string args_json, CommandReply reply)
{
    if (name != "calls") {
        std::lock_guard lock(probe.mutex);
        probe.calls.emplace_back(name);
    }
    auto parsed = json::parse(args_json);
    json::Value const args = parsed.ok() ? std::move(parsed.value()) : json::Value();

    if (name == "echo") {
        reply(CommandOutcome::answer(std::move(args_json)));
        return true;
    }
    if (name == "big") {
        std::string text = "\"";
        text.append(number_arg(args, "megabytes", 1) * 1024 * 1024, 'x');
        text += "\"";
        reply(CommandOutcome::answer(std::move(text)));
        return true;
    }
    if (name == "fail") {
        reply(CommandOutcome::error(text_arg(args, "message")));
        return true;
    }
    if (name == "later") {
        std::thread([reply, args_json = std::move(args_json)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            reply(CommandOutcome::answer(args_json));
        }).detach();
        return true;
    }
    if (name == "never")
        return true;
    if (name == "emit") {
        // Events from a thread of their own, numbered, so the page can check
        // that they arrive all and in order.
        std::string const event = text_arg(args, "name");
        std::string const payload = text_arg(args, "payload");
        auto const count = number_arg(args, "count", 1);
        auto window = probe.window;
        std::thread([window, event, payload, count] {
            for (std::uint64_t i = 0; i < count; ++i)
                window->emit(event, R"({"i":)" + std::to_string(i) + R"(,"text":)" + json::write(json::Value(payload)) + "}");
        }).detach();
        reply(CommandOutcome::answer("null"));
        return true;
    }
    if (name == "calls") {
        json::Value list = json::Value::array();
        std::lock_guard lock(probe.mutex);
        for (auto const& call : probe.calls)
            list.push(json::Value(call));
        reply(CommandOutcome::answer(json::write(list)));
        return true;
    }
    if (name == "allow_folder") {
        probe.window->allow_asset_folder(text_arg(args, "path"));
        reply(CommandOutcome::answer("null"));
        return true;
    }
    if (name == "media_base") {
        reply(CommandOutcome::answer(json::write(json::Value(probe.window->media_base_url()))));
        return true;
    }
    return false;
}

}

int main(int argc, char** argv)
{
    webview::choose_painting();
    int gtk_argc = 0;
    if (!gtk_init_check(&gtk_argc, nullptr)) {
        std::fputs("probe: no display\n", stderr);
        return 101;
    }
    webview::WindowConfig config;
    char const* data = std::getenv("XDG_DATA_HOME");
    config.data_folder = std::string(data ? data : "/tmp") + "/tarnwick-probe/webview";
    config.cache_folder = config.data_folder + "-cache";
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg = argv[i];
        config.automation = config.automation || arg == "--automation";
        config.mock_capture_devices = config.mock_capture_devices || arg == "--mock-capture-devices";
    }
    auto probe = std::make_shared<Probe>();
    auto created = webview::WebWindow::create(webview::fixture_assets(),
        [probe](std::string_view name, std::string args, webview::CommandReply reply) { return handle(*probe, name, std::move(args), std::move(reply)); },
        config);
    if (!created.ok()) {
        std::fprintf(stderr, "probe: %s\n", created.error().c_str());
        return 101;
    }
    probe->window = std::move(created.value());
    int const code = probe->window->run();
    // Threads still holding the window may outlive the loop; the process ends here.
    std::fflush(nullptr);
    std::_Exit(code);
}

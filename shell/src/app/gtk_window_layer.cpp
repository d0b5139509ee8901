#include "app/gtk_window_layer.h"

#include "desktop_open.h"
#include "file_manager.h"
#include "window/web_window.h"

namespace tarnwick::shell {

GtkWindowLayer::GtkWindowLayer(std::shared_ptr<webview::WebWindow> window)
    : m_window(std::move(window))
{
}

void GtkWindowLayer::emit(std::string_view name, std::string payload_json)
{
    m_window->emit(name, std::move(payload_json));
}

void GtkWindowLayer::show_main_window()
{
    m_window->show();
}

bool GtkWindowLayer::show_for_start(std::string startup_id)
{
    if (m_exiting.load())
        return false;
    m_window->show_for_start(std::move(startup_id));
    return true;
}

void GtkWindowLayer::allow_asset_folder(std::string const& folder)
{
    m_window->allow_asset_folder(folder);
}

std::string GtkWindowLayer::open_url(std::string const& url)
{
    auto opened = platform::open_with_desktop(url);
    return opened.ok() ? std::string() : std::move(opened.error().message);
}

std::string GtkWindowLayer::reveal_path(std::string const& path)
{
    auto shown = platform::show_in_file_manager(path);
    return shown.ok() ? std::string() : std::move(shown.error().message);
}

bool GtkWindowLayer::request_exit(int code)
{
    m_exiting.store(true);
    return m_window->request_exit(code);
}

int GtkWindowLayer::run()
{
    return m_window->run();
}

}

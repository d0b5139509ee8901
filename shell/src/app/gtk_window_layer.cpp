#include "app/gtk_window_layer.h"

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

void GtkWindowLayer::allow_asset_folder(std::string const& folder)
{
    m_window->allow_asset_folder(folder);
}

// FIXME: forward open_url and reveal_path to the platform layer's xdg-open
// and FileManager1 facilities once they are in main.
std::string GtkWindowLayer::open_url(std::string const&)
{
    return "opening links is not available yet";
}

std::string GtkWindowLayer::reveal_path(std::string const&)
{
    return "showing files in the file manager is not available yet";
}

bool GtkWindowLayer::request_exit(int code)
{
    return m_window->request_exit(code);
}

}

// Our window layer over the stand-in front end, reporting its first paint.
#include "assets/asset_table.h"
#include "first_paint.h"
#include "window/painting.h"
#include "window/web_window.h"

#include <cstdlib>
#include <string>

namespace tarnwick::webview {
AssetTable const& fixture_assets();
}

int main()
{
    // Painting is chosen first, while neither GTK nor a web view has started.
    tarnwick::webview::choose_painting();
    int argc = 0;
    if (!gtk_init_check(&argc, nullptr))
        return 101;
    tarnwick::webview::WindowConfig config;
    // The bench gives each start a fresh XDG_DATA_HOME, so no run finds data an earlier one left
    // there; without the variable the folder is /tmp/bench-app.
    char const* data = std::getenv("XDG_DATA_HOME");
    config.data_folder = std::string(data ? data : "/tmp") + "/bench-app";
    config.cache_folder = config.data_folder + "-cache";
    auto window = tarnwick::webview::WebWindow::create(tarnwick::webview::fixture_assets(), nullptr, config);
    if (!window.ok())
        return 101;
    // The view is found through GTK's list of toplevels, as the direct child of its window, and
    // hooked before run(). A view nested deeper would be passed over and no paint line printed.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child && WEBKIT_IS_WEB_VIEW(child))
            tarnwick::bench::report_first_paint(WEBKIT_WEB_VIEW(child));
    }
    g_list_free(toplevels);
    return window.value()->run();
}

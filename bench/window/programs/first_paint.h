#pragma once

// Prints "painted <CLOCK_MONOTONIC nanoseconds>" once, when the view has
// finished loading its page and the next frame has been drawn, then flushes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

namespace tarnwick::bench {

// Prints the time once the view has drawn its next frame.
inline void report_next_frame(WebKitWebView* view)
{
    auto on_drawn = +[](GtkWidget*, GdkFrameClock*, gpointer) -> gboolean {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("painted %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        return G_SOURCE_REMOVE;
    };
    gtk_widget_add_tick_callback(GTK_WIDGET(view), on_drawn, nullptr, nullptr);
}

inline void report_first_paint(WebKitWebView* view)
{
    auto on_load = +[](WebKitWebView* loaded, WebKitLoadEvent event, gpointer) {
        if (event == WEBKIT_LOAD_FINISHED)
            report_next_frame(loaded);
    };
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
}

}

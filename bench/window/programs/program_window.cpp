// The program itself, its whole start included (the shell's set-up, the
// MCP endpoint, the embedded front end), reporting the first paint of its
// view. The view is made inside the program's start, so the report hangs
// on the web view class's load signal.
#include "app/run_app.h"
#include "first_paint.h"

#include <span>

int main(int argc, char** argv)
{
    int gtk_argc = 0;
    if (!gtk_init_check(&gtk_argc, nullptr))
        return 101;
    g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
    auto on_load = +[](GSignalInvocationHint*, guint count, GValue const* values, gpointer) -> gboolean {
        if (count >= 2 && g_value_get_enum(&values[1]) == WEBKIT_LOAD_FINISHED) {
            tarnwick::bench::report_next_frame(WEBKIT_WEB_VIEW(g_value_get_object(&values[0])));
            return FALSE;
        }
        return TRUE;
    };
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, on_load, nullptr, nullptr);
    return tarnwick::shell::run_app(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}

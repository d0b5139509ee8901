// The reference: a plain GTK window with a WebKitGTK view, loading the same
// files from a folder through a minimal custom scheme (module scripts and
// WebAssembly need more than file: gives). No policy, no bridge, no media
// server.
#include "first_paint.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Set once in main before the scheme is registered; serve reads it here because it is registered
// with null user data.
std::string folder;

void serve(WebKitURISchemeRequest* request, gpointer)
{
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/")
        path = "/index.html";
    std::ifstream in(folder + path, std::ios::binary);
    auto* bytes = new std::string(std::istreambuf_iterator<char>(in), {});
    // GBytes points into the string's buffer without copying it, so the string lives on the heap
    // and is deleted with the last reference. The free function gets the string itself as its
    // argument, not the buffer.
    GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    // The type follows the file's ending, as a custom scheme has no server to send one: engines
    // refuse module scripts without a JavaScript type, and streaming WebAssembly compilation wants
    // application/wasm.
    char const* type = path.ends_with(".html") ? "text/html" : path.ends_with(".js") ? "text/javascript" : path.ends_with(".css") ? "text/css"
        : path.ends_with(".wasm") ? "application/wasm" : path.ends_with(".png") ? "image/png" : "application/octet-stream";
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The stream holds its own reference to the bytes and the response one to the stream, so
    // dropping ours here leaves the body alive until WebKit has read it.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    folder = argv[1];
    int gtk_argc = 0;
    if (!gtk_init_check(&gtk_argc, nullptr))
        return 101;
    // webkit_web_view_new uses this default context, so the scheme has to be registered on it, and
    // before the load below asks for its first file.
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), "bare");
    webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Connected before the load starts, so the finished event cannot be missed.
    tarnwick::bench::report_first_paint(view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, "bare://app/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

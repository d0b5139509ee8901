#include "window/web_window.h"

#include "assets/asset_table.h"
#include "capture/native_capture.h"
#include "capture/take_encoding.h"
#include "json/json.h"
#include "media/asset_scope.h"
#include "media/media_server.h"
#include "page_events.h"
#include "window/app_context.h"
#include "window/bridge_scripts.h"
#include "window/main_thread_queue.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <cassert>
#include <mutex>
#include <optional>
#include <vector>

namespace tarnwick::webview {

namespace {

// The world of the relay script, and the name its message handler has.
constexpr char const* relay_world = "tarnwick-relay";
constexpr char const* handler_name = "tarnwick";
constexpr std::string_view window_prefix = "window:";
constexpr std::string_view capture_prefix = "capture:";
// Where the page's bridge posts the bytes parts of a long call.
constexpr std::string_view bytes_part_path = "/__call-part";

template<typename T>
struct GObjectDeleter {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

std::string js_string(std::string_view text)
{
    std::string out;
    json::write_string(out, text);
    return out;
}

// The script that hands one event to the page's bridge.
std::string event_script(std::string_view name, std::string_view payload_json)
{
    return "window.__TARNWICK_DELIVER__ && window.__TARNWICK_DELIVER__(" + js_string(name) + ", " + js_string(payload_json) + ");";
}

struct PressedButton {
    unsigned button { 0 };
    int root_x { 0 };
    int root_y { 0 };
    std::uint32_t time { 0 };
};

}

struct WebWindow::State : std::enable_shared_from_this<State> {
    AssetTable const* assets { nullptr };
    CommandHandler handler;
    WindowConfig config;
    std::shared_ptr<AssetScope> scope;
    std::unique_ptr<MediaServer> media;
    std::string bridge_source;
    // The microphone, where the window records it itself.
    std::unique_ptr<NativeCapture> capture;
    // The arguments of long calls whose last part has not come yet, by the
    // page's call number; a new page starts without any.
    std::map<std::string, std::string> pending_parts;

    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<WebKitUserContentManager> content;
    GtkWidget* window { nullptr };
    WebKitWebView* view { nullptr };

    MainThreadQueue queue;
    std::atomic<bool> running { false };
    int exit_code { 0 };
    std::optional<PressedButton> pressed;
    bool drop_in_progress { false };
    int drop_x { 0 };
    int drop_y { 0 };

    // Main thread only. The answer's value is made in the context WebKit
    // gave the message: a context of our own is a second JavaScript heap
    // on the main thread, and under a stream of answers WebKit's serializing
    // of its values corrupted the process's heap.
    static void answer(JSCContext* values, WebKitScriptMessageReply* reply, CommandOutcome const& outcome)
    {
        if (outcome.ok) {
            GObjectPtr<JSCValue> value(jsc_value_new_string(values, outcome.text.c_str()));
            webkit_script_message_reply_return_value(reply, value.get());
        } else {
            webkit_script_message_reply_return_error_message(reply, outcome.text.c_str());
        }
    }

    void deliver(std::string const& script)
    {
        if (!view)
            return;
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // The window's own commands, one body per WINDOW_COMMAND row.
    CommandOutcome window_minimize()
    {
        gtk_window_iconify(GTK_WINDOW(window));
        return CommandOutcome::answer("null");
    }

    CommandOutcome window_toggle_maximize()
    {
        GtkWindow* const gtk_window = GTK_WINDOW(window);
        if (gtk_window_is_maximized(gtk_window))
            gtk_window_unmaximize(gtk_window);
        else
            gtk_window_maximize(gtk_window);
        return CommandOutcome::answer("null");
    }

    CommandOutcome window_close()
    {
        gtk_window_close(GTK_WINDOW(window));
        return CommandOutcome::answer("null");
    }

    CommandOutcome window_is_maximized()
    {
        return CommandOutcome::answer(gtk_window_is_maximized(GTK_WINDOW(window)) ? "true" : "false");
    }

    CommandOutcome window_start_dragging()
    {
        // The press that led here is still held; a drag asked for after
        // its release moves nothing.
        if (pressed)
            gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(pressed->button), pressed->root_x, pressed->root_y, pressed->time);
        return CommandOutcome::answer("null");
    }

    std::optional<CommandOutcome> window_command(std::string_view command)
    {
        struct WindowCommand {
            std::string_view name;
            CommandOutcome (State::*body)();
        };
        static constexpr WindowCommand commands[] = {
#define WINDOW_COMMAND(name) { #name, &State::window_##name },
#include "page_table.def"
        };
        for (auto const& known : commands) {
            if (known.name == command)
                return (this->*known.body)();
        }
        return std::nullopt;
    }

    void on_command(JSCValue* message, WebKitScriptMessageReply* reply)
    {
        JSCContext* const values = jsc_value_get_context(message);
        auto const answer = [values](WebKitScriptMessageReply* to, CommandOutcome const& outcome) { State::answer(values, to, outcome); };
        // The handler exists only in the relay's world of the top frame; the
        // page it belongs to must still be the app's own.
        char const* uri = webkit_web_view_get_uri(view);
        if (!uri || !is_app_url(uri))
            return answer(reply, CommandOutcome::error("commands are accepted only from the app's own page"));
        if (!jsc_value_is_array(message))
            return answer(reply, CommandOutcome::error("a command must be sent as its name and its arguments"));
        GObjectPtr<JSCValue> name_value(jsc_value_object_get_property_at_index(message, 0));
        GObjectPtr<JSCValue> args_value(jsc_value_object_get_property_at_index(message, 1));
        if (!jsc_value_is_string(name_value.get()) || !jsc_value_is_string(args_value.get()))
            return answer(reply, CommandOutcome::error("a command must be sent as its name and its arguments"));
        std::unique_ptr<char, decltype(&g_free)> name_text(jsc_value_to_string(name_value.get()), &g_free);
        std::unique_ptr<char, decltype(&g_free)> args_text(jsc_value_to_string(args_value.get()), &g_free);
        std::string const name(name_text.get());
        // The page's call number, which ties a long call's parts together.
        std::string call_id;
        GObjectPtr<JSCValue> id_value(jsc_value_object_get_property_at_index(message, 2));
        if (id_value && jsc_value_is_string(id_value.get())) {
            std::unique_ptr<char, decltype(&g_free)> id_text(jsc_value_to_string(id_value.get()), &g_free);
            call_id = id_text.get();
        }
        std::string args(args_text.get());
        args_text.reset();
        if (name.empty()) {
            if (call_id.empty())
                return answer(reply, CommandOutcome::error("a command must be sent as its name and its arguments"));
            pending_parts[call_id] += args;
            return answer(reply, CommandOutcome::answer("null"));
        }
        if (auto const parts = pending_parts.find(call_id); !call_id.empty() && parts != pending_parts.end()) {
            args = std::move(parts->second) + args;
            pending_parts.erase(parts);
        }

        if (name.starts_with(window_prefix)) {
            std::string_view const command = std::string_view(name).substr(window_prefix.size());
            if (auto outcome = window_command(command))
                return answer(reply, *outcome);
            return answer(reply, CommandOutcome::error("window command \"" + std::string(command) + "\" is not allowed"));
        }

        if (name.starts_with(capture_prefix) && capture) {
            if (capture->handle(std::string_view(name).substr(capture_prefix.size()), args, make_reply(values, reply)))
                return;
        }

        bool const handled = handler && handler(name, std::move(args), make_reply(values, reply));
        if (!handled)
            answer(reply, CommandOutcome::error("command \"" + name + "\" not found"));
    }

    // The reply the shell gets: callable once from any thread; it hops to
    // the main loop, where WebKit wants the answer.
    CommandReply make_reply(JSCContext* values, WebKitScriptMessageReply* reply)
    {
        struct Pending {
            std::weak_ptr<State> state;
            JSCContext* values;
            WebKitScriptMessageReply* reply;
            std::atomic<bool> done { false };

            void send(CommandOutcome outcome)
            {
                if (done.exchange(true))
                    return;
                auto const owner = state.lock();
                if (!owner) {
                    return;
                }
                owner->queue.post([weak = state, values = values, reply = reply, outcome = std::move(outcome)] {
                    if (weak.lock())
                        answer(values, reply, outcome);
                    webkit_script_message_reply_unref(reply);
                    g_object_unref(values);
                });
            }
            ~Pending() { send(CommandOutcome::error("the command ended without an answer")); }
        };
        auto pending = std::make_shared<Pending>();
        pending->state = weak_from_this();
        pending->values = JSC_CONTEXT(g_object_ref(values));
        pending->reply = webkit_script_message_reply_ref(reply);
        return [pending](CommandOutcome outcome) { pending->send(std::move(outcome)); };
    }

    void serve(WebKitURISchemeRequest* request)
    {
        char const* uri = webkit_uri_scheme_request_get_uri(request);
        std::string_view path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
        if (!uri || !is_app_url(uri))
            return answer_text(request, 404, "not found");
        if (path == bytes_part_path)
            return take_bytes_part(request, uri);
        std::string const key = path.empty() || path == "/" ? "/index.html" : std::string(path);
        AssetEntry const* entry = assets->find(key);
        if (!entry)
            return answer_text(request, 404, "not found");
        auto bytes = assets->unpack(*entry);
        if (!bytes)
            return answer_text(request, 500, "the embedded asset is damaged");

        auto* held = new std::string(std::move(*bytes));
        GBytes* body = g_bytes_new_with_free_func(held->data(), held->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, held);
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
        gsize const size = g_bytes_get_size(body);
        g_bytes_unref(body);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size));
        webkit_uri_scheme_response_set_status(response, 200, nullptr);
        std::string const type(entry->content_type);
        webkit_uri_scheme_response_set_content_type(response, type.c_str());
        // The fields given here replace the response's own, its type too.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", type.c_str());
        soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
        soup_message_headers_append(headers, "Cache-Control", "no-cache");
        if (entry->content_type == "text/html") {
            auto const hashes = assets->script_hashes(key);
            std::string const policy = content_security_policy(media->origin(), hashes);
            soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
    }

    // A part of a long call's arguments that the page's bridge posts as bytes
    // (a take's WAV), written here as their base64 into the call's arguments:
    // the page then never makes the text, which it could not free before its
    // collector runs. Bytes can add only base64 letters inside the arguments,
    // never their structure; the page sends whole groups of three but in the
    // last part of a run.
    void take_bytes_part(WebKitURISchemeRequest* request, std::string_view uri)
    {
        // WebKit gives a scheme's requests no Origin field: the view and its
        // page must be the app's own, as for commands.
        char const* method = webkit_uri_scheme_request_get_http_method(request);
        char const* page = view ? webkit_web_view_get_uri(view) : nullptr;
        if (!method || std::string_view(method) != "POST" || webkit_uri_scheme_request_get_web_view(request) != view
            || !page || !is_app_url(page))
            return answer_text(request, 403, "parts are accepted only from the app's own page");
        std::string_view const key = "?call=";
        auto const at = uri.find(key);
        std::string const call_id(at == std::string_view::npos ? std::string_view() : uri.substr(at + key.size()));
        if (call_id.empty() || call_id.find_first_not_of("0123456789") != std::string::npos)
            return answer_text(request, 400, "a part must name its call");
        GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
        std::string bytes;
        if (body) {
            char buffer[65536];
            for (;;) {
                gssize const got = g_input_stream_read(body.get(), buffer, sizeof buffer, nullptr, nullptr);
                if (got < 0)
                    return answer_text(request, 400, "the part could not be read");
                if (got == 0)
                    break;
                bytes.append(buffer, static_cast<std::size_t>(got));
            }
        }
        pending_parts[call_id] += base64_text(bytes);
        answer_text(request, 200, "taken");
    }

    static void answer_text(WebKitURISchemeRequest* request, unsigned status, std::string_view text)
    {
        std::string const body = std::string(text) + "\n";
        GBytes* bytes = g_bytes_new(body.data(), body.size());
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size()));
        webkit_uri_scheme_response_set_status(response, status, nullptr);
        webkit_uri_scheme_response_set_content_type(response, "text/plain");
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
    }

    void set_icon()
    {
        AssetEntry const* entry = assets->find("/logo.png");
        if (!entry)
            return;
        auto const bytes = assets->unpack(*entry);
        if (!bytes)
            return;
        GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
        if (!loader)
            return;
        bool const read = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<guchar const*>(bytes->data()), bytes->size(), nullptr)
            && gdk_pixbuf_loader_close(loader.get(), nullptr);
        if (!read)
            return;
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get()))
            gtk_window_set_icon(GTK_WINDOW(window), icon);
    }

    void deliver_drop(GtkSelectionData* data)
    {
        gchar** uris = gtk_selection_data_get_uris(data);
        json::Value paths = json::Value::array();
        for (gchar** uri = uris; uri && *uri; ++uri) {
            // Only local files have a path; other URIs are dropped.
            gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
            if (!path)
                continue;
            paths.push(json::Value(std::string(path)));
            g_free(path);
        }
        g_strfreev(uris);
        // The page divides by its device-pixel ratio to get CSS pixels.
        std::int64_t const scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
        json::Value position = json::Value::object();
        position.push("x", json::Value(std::int64_t { drop_x } * scale));
        position.push("y", json::Value(std::int64_t { drop_y } * scale));
        json::Value payload = json::Value::object();
        payload.push("paths", std::move(paths));
        payload.push("position", std::move(position));
        deliver(event_script(page_event::file_drop, json::write(payload)));
    }
};

namespace {

using State = WebWindow::State;

State* state_of(gpointer data)
{
    return static_cast<State*>(data);
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    state_of(data)->on_command(message, reply);
    return TRUE;
}

void on_app_scheme(WebKitURISchemeRequest* request, gpointer data)
{
    state_of(data)->serve(request);
}

bool allowed_navigation(char const* uri)
{
    if (!uri)
        return false;
    std::string_view const text(uri);
    // Frames without a document of their own; the policy's frame-src and
    // the relay's origin check keep them from anything else.
    if (text == "about:blank" || text == "about:srcdoc")
        return true;
    return is_app_url(text);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (allowed_navigation(webkit_uri_request_get_uri(request)))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer)
{
    char const* uri = webkit_web_view_get_uri(view);
    PermissionAsk ask;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        ask = { PermissionAsk::Kind::Media, webkit_user_media_permission_is_for_audio_device(media) == TRUE,
            webkit_user_media_permission_is_for_video_device(media) == TRUE, webkit_user_media_permission_is_for_display_device(media) == TRUE };
    } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        ask.kind = PermissionAsk::Kind::DeviceNames;
    }
    if (page_may_use(ask, uri ? uri : ""))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event == WEBKIT_LOAD_STARTED)
        state_of(data)->pending_parts.clear();
}

void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer)
{
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    if (event->type == GDK_BUTTON_PRESS)
        state_of(data)->pressed = PressedButton { event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time };
    return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer data)
{
    state_of(data)->pressed.reset();
    return FALSE;
}

// Files dragged in from other programs are taken over before WebKit sees
// them: the page gets the file-drop event with their paths, and WebKit never
// navigates to a dropped file. Drags that start inside the page stay the
// page's own.
bool is_file_drag(GdkDragContext* context)
{
    if (gtk_drag_get_source_widget(context))
        return false;
    GdkAtom const uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list)
            return true;
    }
    return false;
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    if (!is_file_drag(context))
        return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    g_signal_stop_emission_by_name(widget, "drag-motion");
    return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer)
{
    if (is_file_drag(context))
        g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    if (!is_file_drag(context))
        return FALSE;
    auto* state = state_of(data);
    state->drop_in_progress = true;
    state->drop_x = x;
    state->drop_y = y;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    g_signal_stop_emission_by_name(widget, "drag-drop");
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time, gpointer user)
{
    auto* state = state_of(user);
    if (!state->drop_in_progress)
        return;
    state->drop_in_progress = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    state->deliver_drop(data);
    gtk_drag_finish(context, TRUE, FALSE, time);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data)
{
    return state_of(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    std::string const name(app_identity.package_name);
    webkit_application_info_set_name(info, name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(app_identity.version_major), static_cast<guint64>(app_identity.version_minor),
        static_cast<guint64>(app_identity.version_patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// The automation session closes the page through the view's "close".
void on_view_close(WebKitWebView*, gpointer data)
{
    if (auto* window = state_of(data)->window)
        gtk_widget_destroy(window);
}

void on_window_destroy(GtkWidget*, gpointer data)
{
    auto* state = state_of(data);
    state->window = nullptr;
    state->view = nullptr;
    if (state->running)
        gtk_main_quit();
}

constexpr char const* title_bar_style = "box.tarnwick-title-bar { min-height: 0; padding: 0; margin: 0; border: none; background: none; box-shadow: none; }";

}

Expected<std::unique_ptr<WebWindow>, std::string> WebWindow::create(AssetTable const& assets, CommandHandler handler, WindowConfig config)
{
    auto state = std::make_shared<State>();
    state->assets = &assets;
    state->handler = std::move(handler);
    state->config = std::move(config);
    state->scope = std::make_shared<AssetScope>();
    auto media = MediaServer::start(state->scope);
    if (!media.ok())
        return unexpected(media.error());
    state->media = std::move(media.value());
    state->bridge_source = std::string(bridge_script);
    auto const placeholder = state->bridge_source.find("__MEDIA_BASE__");
    assert(placeholder != std::string::npos && "the bridge script names the media base");
    state->bridge_source.replace(placeholder, std::string_view("__MEDIA_BASE__").size(), js_string(state->media->base_url()));
    // WebKit's mock microphone is the web view's own; with it the page
    // captures through its media devices, as the tests of that road need.
    bool const native_capture = !state->config.mock_capture_devices;
    auto const capture_mark = state->bridge_source.find("__CAPTURE__");
    assert(capture_mark != std::string::npos && "the bridge script names the capture road");
    state->bridge_source.replace(capture_mark, std::string_view("__CAPTURE__").size(), native_capture ? "\"native\"" : "\"page\"");
    if (native_capture) {
        state->capture = std::make_unique<NativeCapture>([weak = std::weak_ptr<State>(state)](std::string_view name, std::string payload) {
            auto const owner = weak.lock();
            if (!owner)
                return;
            owner->queue.post([weak, script = event_script(name, payload)] {
                if (auto const alive = weak.lock())
                    alive->deliver(script);
            });
        });
    }

    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new("base-data-directory", state->config.data_folder.c_str(),
        "base-cache-directory", state->config.cache_folder.c_str(), nullptr));
    state->context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    WebKitWebContext* context = state->context.get();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    std::string const scheme(app_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_scheme, state.get(), nullptr);
    if (state->config.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), state.get());
    }

    state->content.reset(webkit_user_content_manager_new());
    WebKitUserContentManager* content = state->content.get();
    WebKitUserScript* bridge = webkit_user_script_new(state->bridge_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    std::string const relay(relay_script);
    WebKitUserScript* relay_user_script = webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, relay_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, relay_user_script);
    webkit_user_script_unref(relay_user_script);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name, relay_world))
        return unexpected(std::string("the window's command channel could not be set up"));
    g_signal_connect(content, "script-message-with-reply-received::tarnwick", G_CALLBACK(on_command_message), state.get());

    GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings("enable-media-stream", TRUE, "enable-mock-capture-devices",
        state->config.mock_capture_devices ? TRUE : FALSE, "javascript-can-open-windows-automatically", FALSE, "media-playback-requires-user-gesture",
        FALSE, "enable-developer-extras", FALSE, nullptr));
    GObjectPtr<WebKitWebsitePolicies> policies(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
        settings.get(), "website-policies", policies.get(), "is-controlled-by-automation", state->config.automation ? TRUE : FALSE, nullptr));
    state->view = view;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state->window = window;
    std::string const title(main_window.title);
    std::string const label(main_window.label);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_role(GTK_WINDOW(window), label.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), main_window.width, main_window.height);
    GtkWidget* title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(title_bar), "tarnwick-title-bar");
    GObjectPtr<GtkCssProvider> style(gtk_css_provider_new());
    gtk_css_provider_load_from_data(style.get(), title_bar_style, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(title_bar), GTK_STYLE_PROVIDER(style.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_window_set_titlebar(GTK_WINDOW(window), title_bar);
    gtk_widget_set_size_request(GTK_WIDGET(view), main_window.min_width, main_window.min_height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    state->set_icon();

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state.get());
    g_signal_connect(view, "create", G_CALLBACK(on_create), state.get());
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), state.get());
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), state.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state.get());
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), state.get());
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), state.get());
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state.get());
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), state.get());
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state.get());
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state.get());
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), state.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), state.get());

    std::string const start(start_url);
    webkit_web_view_load_uri(view, start.c_str());
    gtk_widget_show_all(window);
    return std::unique_ptr<WebWindow>(new WebWindow(std::move(state)));
}

WebWindow::WebWindow(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

WebWindow::~WebWindow()
{
    if (m_state->window)
        gtk_widget_destroy(m_state->window);
}

int WebWindow::run()
{
    if (!m_state->window)
        return m_state->exit_code;
    m_state->running = true;
    gtk_main();
    m_state->running = false;
    return m_state->exit_code;
}

void WebWindow::emit(std::string_view name, std::string payload_json)
{
    m_state->queue.post([weak = std::weak_ptr<State>(m_state), script = event_script(name, payload_json)] {
        if (auto const state = weak.lock())
            state->deliver(script);
    });
}

void WebWindow::show()
{
    m_state->queue.post([weak = std::weak_ptr<State>(m_state)] {
        auto const state = weak.lock();
        if (state && state->window)
            gtk_window_present(GTK_WINDOW(state->window));
    });
}

void WebWindow::show_for_start(std::string startup_id)
{
    m_state->queue.post([weak = std::weak_ptr<State>(m_state), startup_id = std::move(startup_id)] {
        auto const state = weak.lock();
        if (!state || !state->window)
            return;
        // On a mapped window this presents it with the id's time.
        if (!startup_id.empty())
            gtk_window_set_startup_id(GTK_WINDOW(state->window), startup_id.c_str());
        gtk_window_present(GTK_WINDOW(state->window));
    });
}

void WebWindow::allow_asset_folder(std::string const& folder)
{
    m_state->scope->allow(folder);
}

bool WebWindow::request_exit(int code)
{
    if (!m_state->running)
        return false;
    m_state->queue.post([weak = std::weak_ptr<State>(m_state), code] {
        auto const state = weak.lock();
        if (!state || !state->running)
            return;
        state->exit_code = code;
        gtk_main_quit();
    });
    return true;
}

std::string const& WebWindow::media_base_url() const
{
    return m_state->media->base_url();
}

}

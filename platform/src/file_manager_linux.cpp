#include "file_manager.h"

#include "file_system.h"
#include "os_error.h"

#include <gio/gio.h>

#include <memory>

namespace tarnwick::platform {

namespace {

constexpr char const* file_manager_name = "org.freedesktop.FileManager1";
constexpr char const* file_manager_path = "/org/freedesktop/FileManager1";
// A file manager that is being started by the bus may take a while.
constexpr int call_timeout_ms = 15'000;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHolder = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

std::string message_of(GError const* error)
{
    return error && error->message ? error->message : "unknown D-Bus error";
}

// Nobody serves the name (and the bus knows no program to start for it).
bool nobody_serves(GError const* error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED);
}

std::string containing_folder(std::string const& path)
{
    auto parent = parent_path(path);
    return parent.empty() ? std::string("/") : parent;
}

// A connection of our own rather than the process-wide one: that one ends
// the whole process when the bus goes away, and it keeps the address it
// first saw.
std::unique_ptr<GDBusConnection, ObjectUnref> connect_session_bus()
{
    GError* raw_error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error);
    ErrorHolder address_error(raw_error);
    if (!address)
        return nullptr;
    raw_error = nullptr;
    auto flags = static_cast<GDBusConnectionFlags>(
        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &raw_error);
    ErrorHolder connect_error(raw_error);
    g_free(address);
    return std::unique_ptr<GDBusConnection, ObjectUnref>(connection);
}

}

DesktopResult show_in_file_manager(std::string const& path)
{
    if (auto found = own_metadata(path); !found.ok())
        return DesktopError { path + " cannot be shown: " + os_error_text(found.error().code) };

    auto bus = connect_session_bus();
    if (!bus)
        return open_with_desktop(containing_folder(path));

    GError* raw_error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &raw_error);
    ErrorHolder uri_error(raw_error);
    if (!uri)
        return DesktopError { path + " cannot be shown: " + message_of(uri_error.get()) };
    gchar const* uris[] = { uri, nullptr };
    // An empty start-up id: we have no launch notification to hand on.
    GVariant* arguments = g_variant_new("(^ass)", uris, "");
    raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), file_manager_name, file_manager_path, file_manager_name,
        "ShowItems", arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &raw_error);
    ErrorHolder call_error(raw_error);
    g_free(uri);
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    if (reply) {
        g_variant_unref(reply);
        return {};
    }
    if (nobody_serves(call_error.get()))
        return open_with_desktop(containing_folder(path));
    return DesktopError { "the file manager could not show " + path + ": " + message_of(call_error.get()) };
}

}

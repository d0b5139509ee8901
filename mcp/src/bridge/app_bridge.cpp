#include "bridge/app_bridge.h"

namespace tarnwick::mcp {

BridgeError not_in_project_list(std::string_view root)
{
    return { std::string(root) + " is not in the project list" };
}

BridgeError not_an_absolute_path(std::string_view path)
{
    return { std::string(path) + " is not an absolute path" };
}

BridgeError cannot_create(std::string_view path, std::string_view reason)
{
    return { "cannot create " + std::string(path) + ": " + std::string(reason) };
}

BridgeError settings_unreadable(std::string_view file_name, std::string_view reason)
{
    return { "Tarnwick Ossel couldn't read its settings (" + std::string(file_name) + "): " + std::string(reason) };
}

BridgeError settings_unsaved(std::string_view reason)
{
    return { "Tarnwick Ossel couldn't save its settings: " + std::string(reason) };
}

}

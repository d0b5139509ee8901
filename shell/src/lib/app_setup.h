#pragma once

// The desktop application's start-up and exit work, as steps the GTK
// start-up calls in order once its event loop is ready:
//
//   auto config = find_config_folder();
//   remove_leftovers(config);               // temporary files of killed runs
//   update::settle_update_at_start(config); // the running build's identity,
//                                           // old update work folders removed,
//                                           // update.json settled
//   auto host = build_host(...);
//   reopen_last_project(*host);
//   auto endpoint = spawn_mcp_server(host);
//   ... event loop ...
//   run_exit_work(*host);
//
// `app_setup` runs them all, with a hook for the self-update's steps.
// No step's failure stops a later one, and nothing is reported.

#include "lib/host.h"
#include "lib/mcp_start.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// TARNWICK_OSSEL_CONFIG_DIR when set and not empty, else the XDG
// configuration folder joined with the application's identifier. Not
// created here.
[[nodiscard]] std::filesystem::path find_config_folder();

// The release service's base URL as built in, kept only when it is a
// secure web URL (https) with a host and without user name, password,
// query or fragment.
[[nodiscard]] std::optional<std::string> checked_service_base_url(std::string_view built_in);

// Host with no project, no watcher and the status {"listening":false}.
[[nodiscard]] std::shared_ptr<Host> build_host(HostConfig config);

// Opens the first listed root that is an existing folder (links followed)
// and tries no later one, whether that opening works or not. Roots before
// it that are gone stay listed. A missing list is seeded (and saved) first.
void reopen_last_project(Host& host);

// At the end of the event loop: removes mcp.json when it still describes
// this run's endpoint.
void run_exit_work(Host const& host);

struct SetupHooks {
    // The self-updater's start-up work, given the configuration folder:
    // reads the running build's identity, removes leftover work folders (an
    // hour old or more) and settles an update record still "installing".
    std::function<void(std::filesystem::path const& config_folder)> settle_update;
    // The release service's base URL as built in; empty for none.
    std::string service_base_url;
};

struct SetupResult {
    std::shared_ptr<Host> host;
    // Keeps the endpoint serving; hold it until the process ends.
    std::shared_ptr<McpEndpoint> endpoint;
};

// Every start-up step in order, for a window layer and a runtime that live
// as long as the application.
[[nodiscard]] SetupResult app_setup(std::shared_ptr<WindowLayer> window, Runtime& runtime, SetupHooks hooks = {});

}

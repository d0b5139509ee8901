#include "lib/app_setup.h"

#include "config/config_files.h"
#include "config/endpoint_file.h"
#include "lib/open_project.h"
#include "lib/project_lists.h"
#include "store/leftovers.h"

#include "file_system.h"

#include <boost/url/parse.hpp>

namespace tarnwick::shell {

std::filesystem::path find_config_folder()
{
    return config::config_dir();
}

std::optional<std::string> checked_service_base_url(std::string_view built_in)
{
    auto parsed = boost::urls::parse_absolute_uri(built_in);
    if (!parsed)
        return std::nullopt;
    auto const& url = parsed.value();
    if (url.scheme_id() != boost::urls::scheme::https || !url.has_authority() || url.encoded_host().empty())
        return std::nullopt;
    if (url.has_userinfo() || url.has_query() || url.has_fragment())
        return std::nullopt;
    return std::string(built_in);
}

std::shared_ptr<Host> build_host(HostConfig config)
{
    return Host::create(std::move(config));
}

void reopen_last_project(Host& host)
{
    for (auto const& root : load_project_lists(host)) {
        auto info = platform::followed_metadata(root);
        if (!info.ok() || info.value().type != platform::FileType::Folder)
            continue;
        (void)open_project_folder(host, root);
        return;
    }
}

void run_exit_work(Host const& host)
{
    auto status = host.mcp_status();
    if (!status.listening || !status.url || !status.token)
        return;
    config::remove_endpoint_file(host.config_folder(), config::Endpoint { *status.url, *status.token });
}

SetupResult app_setup(std::shared_ptr<WindowLayer> window, Runtime& runtime, SetupHooks hooks)
{
    auto config_folder = find_config_folder();
    // What writers of a killed run left beside the settings and lists.
    (void)remove_leftovers(config_folder.string());
    if (hooks.settle_update)
        hooks.settle_update(config_folder);
    auto host = build_host(HostConfig {
        std::move(window),
        config_folder,
        checked_service_base_url(hooks.service_base_url),
        &runtime,
    });
    reopen_last_project(*host);
    auto endpoint = spawn_mcp_server(host);
    return { std::move(host), std::move(endpoint) };
}

}

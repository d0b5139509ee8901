#pragma once

// Values fixed when the executable is built (CMake cache variables written
// into a generated source): the build's identity and where updates come
// from. A plain local build sets no identity and no service base URL.

#include <string_view>

namespace tarnwick::update {

struct BuildSettings {
    // The build's identity, each as given to the build ("" when unset).
    std::string_view commit;
    std::string_view branch;
    std::string_view run;
    std::string_view built_at;
    // "" when the build has no release channel.
    std::string_view service_base_url;
    // owner/name of the repository with the release workflow.
    std::string_view source_repository;
    // GitHub's web host, for links to the workflow's page.
    std::string_view web_host;
    // Where the GitHub CLI is to be had.
    std::string_view gh_download_page;
};

[[nodiscard]] BuildSettings const& build_settings();

}

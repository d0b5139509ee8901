#pragma once

// What an update_app call asks the self-updater for, once the tool has
// decoded and checked its arguments.

#include "update/request/release_site.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::update {

enum class UpdateSource {
    Release,
    Ci,
};

struct UpdateRequest {
    // Not given: the updater picks the running build's channel.
    std::optional<UpdateSource> source;
    std::optional<std::string> branch;
    std::optional<std::uint64_t> run_id;
    bool check_only { false };
    bool build { false };
    bool force { false };

    friend bool operator==(UpdateRequest const&, UpdateRequest const&) = default;
};

// The refusal of a build of the release branch, whichever way it is asked
// for: the release workflow publishes that build to the maker's site.
inline constexpr std::string_view release_build_refusal = "a build of release publishes it and redeploys " TARNWICK_RELEASE_SITE_HOST_TEXT
                                                          ", so update_app never starts one; it builds trial builds of other branches only";

}

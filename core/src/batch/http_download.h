#pragma once

// One HTTP GET of a whole body, through libcurl.

#include "util/expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Held whole in memory before it is written, so this bounds that memory.
inline constexpr std::uint64_t DOWNLOAD_LIMIT = 2147483648ULL;

struct Download {
    std::string body;
    // The "content-type" header when it is present and made only of
    // visible ASCII characters and tabs.
    std::optional<std::string> media_type;
};

// Sends one GET with no time limit and reads the whole body. Redirects are
// followed (at most 10, http and https only), so a moved file is fetched
// rather than the redirect page. Fails with the client's description of the
// fault; an error status (400 and up) reads "http status: {code}", a body
// over `limit` bytes is refused.
[[nodiscard]] Expected<Download, std::string> http_get(std::string const& address,
    std::uint64_t limit = DOWNLOAD_LIMIT);

}

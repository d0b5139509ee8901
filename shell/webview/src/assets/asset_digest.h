#pragma once

// The digests the page's security relies on: Subresource Integrity values
// and content-security-policy hash sources.

#include <string>
#include <string_view>

namespace tarnwick::webview {

// "sha384-" and the base64 of the SHA-384 of `bytes`.
[[nodiscard]] std::string integrity_value(std::string_view bytes);

// "'sha256-" + base64 of the SHA-256 of `text` + "'" (53 characters).
[[nodiscard]] std::string csp_hash_source(std::string_view text);

// `text` with every CR LF pair turned into LF.
[[nodiscard]] std::string with_lf_line_ends(std::string_view text);

}

#pragma once

// Link texts inside page component blocks: project paths relative to the
// page, web addresses, and "key: value" splitting.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick {

// The project path a link names, relative to the page's folder (a leading
// "/" starts from the project root). None for an empty link, an anchor, a
// text with a URL scheme, a ".." above the root, a bad percent escape or a
// path the project-path rules refuse. "" is the project root.
[[nodiscard]] std::optional<std::string> resolve_page_link(std::string_view page_folder, std::string_view link);

// The URL scheme of a link in ASCII lower case, or none when the text before
// the first ":" is empty or holds anything but letters, digits, "+", "-", ".".
[[nodiscard]] std::optional<std::string> link_scheme(std::string_view link);

// Splits at the first ":" and trims both sides; none without a ":" or when
// the key is empty.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> split_key_value(std::string_view text);

}

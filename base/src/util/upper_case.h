#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// `text` with its first character replaced by its full Unicode upper-case
// form ("ßa" gives "SSa") and the rest unchanged. An empty text stays
// empty; a first byte that is not valid UTF-8 is kept as it is.
[[nodiscard]] std::string upper_case_first(std::string_view text);

}

/*
 * Steps through the text one code point at a time and stops at white space, so text that begins
 * with white space gives 0.
 */
#include "page/first_word.h"

#include "util/utf8.h"
#include "util/white_space.h"

namespace tarnwick {

std::size_t first_word_length(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        auto [code_point, length] = utf8::decode(text, at);
        // Ill-formed bytes are never white space.
        if (length == 0) {
            ++at;
            continue;
        }
        if (is_unicode_white_space(code_point))
            return at;
        at += length;
    }
    return at;
}

}

#include "project/unicode_lower.h"

#include "util/ascii.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarnwick {

std::string unicode_lower(std::string_view text)
{
    // Plain ASCII needs no case tables; names are mostly ASCII, and sorting
    // a large folder lower-cases every name once.
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return ascii_lower(text);
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}

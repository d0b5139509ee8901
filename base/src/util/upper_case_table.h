#pragma once

// The full Unicode upper-case mapping as a table sorted by code point. The
// shared core has no ICU, and upper-casing is needed only for a sentence's
// first letter: the parts of upgraded timelines, the updater's verdict.

#include <cstddef>

namespace tarnwick {

struct UpperCaseEntry {
    char32_t code_point;
    // The upper-case form in UTF-8; it can be more than one character.
    char const* upper;
};

extern UpperCaseEntry const upper_case_entries[];
extern std::size_t const upper_case_entry_count;

}

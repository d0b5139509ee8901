#pragma once

// UTF-8 checks for everything that takes bytes from outside: the JSON
// reader and writer, file and process output, names. Written by hand: the
// shared core may not use ICU, and these few lines are the well-known
// maximal-subpart rules rather than a general codec.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::utf8 {

// One step over the bytes at `at`: how many bytes the next character (or,
// when `valid` is false, the next maximal ill-formed subpart) takes.
struct Step {
    std::size_t length { 1 };
    bool valid { true };
};

[[nodiscard]] Step step(unsigned char const* at, unsigned char const* end);

// The character whose well-formed sequence starts `at` in `text`, and how
// many bytes it takes; length 0 when the bytes there are ill-formed
// (overlong forms, surrogates and values past U+10FFFF included).
struct Decoded {
    char32_t code_point { 0 };
    std::size_t length { 0 };
};
[[nodiscard]] Decoded decode(std::string_view text, std::size_t at);

// Appends U+FFFD.
void append_replacement(std::string& out);

// Appends `bytes` with each ill-formed subpart replaced by U+FFFD.
void append_lossy(std::string& out, std::string_view bytes);

[[nodiscard]] bool is_valid(std::string_view bytes);

// `bytes` with every ill-formed subpart replaced by U+FFFD, the way a lossy
// UTF-8 decode does it; valid text comes back unchanged.
[[nodiscard]] std::string lossy(std::string_view bytes);

}

#pragma once

// The 64-bit FNV-1a digest (offset basis 0xcbf29ce484222325, prime
// 0x100000001b3): what names a project's side files and fingerprints what
// a person sees of a project.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

class Fnv1a64 {
public:
    void feed(std::string_view bytes)
    {
        for (char c : bytes)
            feed_byte(static_cast<std::uint8_t>(c));
    }
    void feed_byte(std::uint8_t byte)
    {
        m_hash ^= byte;
        m_hash *= 0x100000001b3ull;
    }

    std::uint64_t value() const { return m_hash; }
    // 16 lower-case hexadecimal digits, leading zeros kept.
    std::string hex() const
    {
        constexpr char digits[] = "0123456789abcdef";
        std::string text(16, '0');
        std::uint64_t rest = m_hash;
        for (std::size_t i = 16; i-- > 0;) {
            text[i] = digits[rest & 0xF];
            rest >>= 4;
        }
        return text;
    }

private:
    std::uint64_t m_hash { 0xcbf29ce484222325ull };
};

}

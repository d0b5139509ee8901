#include "random.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/random.h>

namespace tarnwick::platform {

OsResult<void> random_bytes(void* data, std::size_t size)
{
    auto* at = static_cast<unsigned char*>(data);
    while (size > 0) {
        auto got = getrandom(at, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return {};
}

std::string random_uuid_hex()
{
    std::uint8_t bytes[16];
    // Tokens are made from these; a predictable value is never acceptable,
    // so a kernel without a random source ends the process.
    if (!random_bytes(bytes, sizeof bytes).ok())
        std::abort();
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (auto byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}

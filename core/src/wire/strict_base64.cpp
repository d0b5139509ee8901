// OpenSSL's EVP_DecodeBlock decodes, but it skips white space and ignores padding and unused bits, so the strict checks come first.
#include "wire/strict_base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace tarnwick {

namespace {

constexpr std::int8_t not_a_symbol = -1;

constexpr std::array<std::int8_t, 256> symbol_values()
{
    std::array<std::int8_t, 256> values {};
    values.fill(not_a_symbol);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}

constexpr auto symbol_table = symbol_values();

int symbol_value(char c)
{
    return symbol_table[static_cast<unsigned char>(c)];
}

std::string symbol_fault(char const* lead, char c, std::size_t offset)
{
    return std::string(lead) + std::to_string(static_cast<unsigned>(static_cast<unsigned char>(c))) + ", offset "
        + std::to_string(offset) + ".";
}

// Whole groups of four symbols per call, so the length always fits the
// int that EVP_DecodeBlock takes.
constexpr std::size_t chunk_bytes = 48 * 1024;
static_assert(chunk_bytes % 4 == 0);

}

Expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text)
{
    std::size_t symbols = text.size();
    while (symbols > 0 && text[symbols - 1] == '=')
        --symbols;
    std::size_t padding = text.size() - symbols;

    for (std::size_t i = 0; i < symbols; ++i) {
        if (symbol_value(text[i]) == not_a_symbol)
            return symbol_fault("Invalid symbol ", text[i], i);
    }

    std::size_t leftover = symbols % 4;
    // Padding is one or two '=' after a group of three or two symbols; any
    // other '=' stands where no padding belongs.
    std::size_t wanted = leftover == 0 ? 0 : 4 - leftover;
    if (padding > 0 && (leftover < 2 || padding > wanted))
        return symbol_fault("Invalid symbol ", '=', symbols);
    if (leftover == 1)
        return "Invalid input length: " + std::to_string(symbols);
    if (padding != wanted)
        return std::string("Invalid padding");
    if (leftover != 0) {
        // The last symbol carries 4 (two symbols) or 2 (three symbols) bits
        // that no byte uses; a canonical encoder leaves them zero.
        int unused_mask = leftover == 2 ? 0x0F : 0x03;
        char last = text[symbols - 1];
        if ((symbol_value(last) & unused_mask) != 0)
            return symbol_fault("Invalid last symbol ", last, symbols - 1);
    }

    std::vector<std::uint8_t> bytes;
    bytes.resize(text.size() / 4 * 3);
    std::size_t written = 0;
    for (std::size_t start = 0; start < text.size(); start += chunk_bytes) {
        std::size_t length = std::min(chunk_bytes, text.size() - start);
        int decoded = EVP_DecodeBlock(bytes.data() + written, reinterpret_cast<unsigned char const*>(text.data() + start),
            static_cast<int>(length));
        // Not reached: every group was checked above.
        if (decoded < 0)
            return std::string("Invalid padding");
        written += static_cast<std::size_t>(decoded);
    }
    // EVP_DecodeBlock counts the zero bytes that padding stands for.
    bytes.resize(written - padding);
    return bytes;
}

}

#include "assets/asset_digest.h"

#include <openssl/evp.h>

#include <cassert>

namespace tarnwick::webview {

namespace {

std::string base64_digest(EVP_MD const* kind, std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    [[maybe_unused]] int const done = EVP_Digest(bytes.data(), bytes.size(), digest, &size, kind, nullptr);
    assert(done == 1 && "a digest of bytes in memory cannot fail");
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int const written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

}

std::string integrity_value(std::string_view bytes)
{
    return "sha384-" + base64_digest(EVP_sha384(), bytes);
}

std::string csp_hash_source(std::string_view text)
{
    return "'sha256-" + base64_digest(EVP_sha256(), text) + "'";
}

std::string with_lf_line_ends(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

}

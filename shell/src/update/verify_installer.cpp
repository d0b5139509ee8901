#include "update/verify_installer.h"

#include "file_system.h"
#include "os_error.h"
#include "util/ascii.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace tarnwick::update {

namespace {

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const
    {
        EVP_MD_CTX_free(context);
    }
};

std::string hex_text(unsigned char const* bytes, unsigned length)
{
    std::string text;
    text.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        text += lower_hex_digit(bytes[i] >> 4);
        text += lower_hex_digit(bytes[i]);
    }
    return text;
}

}

platform::OsResult<std::string> sha256_of_file(std::string const& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return platform::last_os_error();
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        ::close(fd);
        return platform::OsError { ENOMEM };
    }
    char buffer[8192];
    for (;;) {
        auto got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            auto error = platform::last_os_error();
            ::close(fd);
            return error;
        }
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return hex_text(digest, length);
}

UpdateResult<void> verify_installer(std::string const& installer, PlatformBuild const& build)
{
    auto info = platform::followed_metadata(installer);
    if (!info.ok())
        return UpdateError { "cannot read the downloaded installer: " + platform::os_error_text(info.error().code) };
    if (info.value().size != build.size) {
        return UpdateError { "the downloaded installer is " + std::to_string(info.value().size)
            + " bytes, but its build made one of " + std::to_string(build.size) + " bytes" };
    }
    auto digest = sha256_of_file(installer);
    if (!digest.ok())
        return UpdateError { platform::os_error_text(digest.error().code) };
    if (!equals_ignoring_ascii_case(digest.value(), build.sha256))
        return UpdateError { "the downloaded installer's SHA-256 is " + digest.value() + ", not the " + build.sha256
            + " its build recorded" };
    return {};
}

}

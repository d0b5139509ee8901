#include "../support/update_support.h"
#include "update/verify_installer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

namespace tarnwick::update {
namespace {

using testing::TempFolder;
using testing::write_whole;

PlatformBuild build_of(std::uint64_t size, std::string sha256)
{
    PlatformBuild build;
    build.asset = installer_name;
    build.size = size;
    build.sha256 = std::move(sha256);
    return build;
}

// The independent digest: coreutils' sha256sum.
std::string sha256sum(std::string const& path)
{
    auto ran = testing::run_program("sha256sum", { "--", path });
    EXPECT_EQ(ran.code, 0) << ran.err;
    return ran.out.substr(0, 64);
}

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

std::string upper(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(VerifyInstaller, DigestAgreesWithSha256sum)
{
    TARNWICK_REQUIRE_PEER(testing::program_exists("/usr/bin/sha256sum"), "sha256sum");
    TempFolder folder;
    auto const path = folder / "setup.exe";
    for (std::size_t size : { 1u, 8191u, 8192u, 8193u, 65536u, 1048577u }) {
        write_whole(path, random_bytes(size, static_cast<unsigned>(size)));
        std::string const expected = sha256sum(path);
        auto digest = sha256_of_file(path);
        ASSERT_TRUE(digest.ok());
        EXPECT_EQ(digest.value(), expected) << size;
        EXPECT_TRUE(verify_installer(path, build_of(size, expected)).ok()) << size;
        EXPECT_TRUE(verify_installer(path, build_of(size, upper(expected))).ok()) << size;
    }
}

TEST(VerifyInstaller, LargestInstallerIsStreamed)
{
    TARNWICK_REQUIRE_PEER(testing::program_exists("/usr/bin/sha256sum"), "sha256sum");
    TempFolder folder;
    auto const path = folder / "setup.exe";
    // 1 GiB, sparse but for a few bytes here and there, so it is made at once.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, largest_installer), 0);
    for (off_t at : { off_t(0), off_t(8191), off_t(1) << 29, off_t(largest_installer - 1) })
        ASSERT_EQ(::pwrite(fd, "x", 1, at), 1);
    ::close(fd);
    std::string const expected = sha256sum(path);
    EXPECT_TRUE(verify_installer(path, build_of(largest_installer, expected)).ok());
    std::filesystem::remove(path);
}

TEST(VerifyInstaller, Refusals)
{
    TempFolder folder;
    auto const path = folder / "setup.exe";
    std::string const content = random_bytes(10000, 7);
    write_whole(path, content);
    auto const good = sha256_of_file(path).value();
    std::string changed = content;
    changed[5000] = static_cast<char>(changed[5000] ^ 1);
    write_whole(folder / "changed.exe", changed);
    auto const changed_digest = sha256_of_file(folder / "changed.exe").value();

    struct Case {
        std::string_view name;
        std::string file;
        PlatformBuild build;
        std::string message;
    };
    Case const cases[] = {
        { "missing", folder / "missing.exe", build_of(10000, good),
            "cannot read the downloaded installer: No such file or directory (os error 2)" },
        { "one byte short", path, build_of(10001, good),
            "the downloaded installer is 10000 bytes, but its build made one of 10001 bytes" },
        { "one byte long", path, build_of(9999, good),
            "the downloaded installer is 10000 bytes, but its build made one of 9999 bytes" },
        { "one byte changed", folder / "changed.exe", build_of(10000, upper(good)),
            "the downloaded installer's SHA-256 is " + changed_digest + ", not the " + upper(good)
                + " its build recorded" },
        { "recorded hash with a trailing space", path, build_of(10000, good + " "),
            "the downloaded installer's SHA-256 is " + good + ", not the " + good + "  its build recorded" },
    };
    for (auto const& c : cases) {
        auto verified = verify_installer(c.file, c.build);
        EXPECT_EQ(verified.ok() ? std::string("ok") : verified.error().message, c.message) << c.name;
    }
    // Nothing on disk changes, whatever the outcome.
    EXPECT_EQ(testing::read_whole(path), content);
}

TEST(VerifyInstaller, LengthIsJudgedBeforeAnyRead)
{
    TempFolder folder;
    // A pipe would block a read for ever; its length (0) is judged first.
    auto const fifo = folder / "fifo.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto verified = verify_installer(fifo, build_of(5, std::string(64, 'a')));
    ASSERT_FALSE(verified.ok());
    EXPECT_EQ(verified.error().message, "the downloaded installer is 0 bytes, but its build made one of 5 bytes");
}

}
}

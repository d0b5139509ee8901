/*
 * Runs the release lookup against a real HTTPS server and checks either the build it finds or the
 * exact message it fails with. A test writes latest.json into the served folder, calls
 * find_release_build with the server's address and a client maker, and reads the result. The cases
 * follow the stages of a lookup: reaching the server, judging the status, reading the body within
 * its limits, parsing the JSON and picking the Windows entry. Nothing is downloaded beyond the
 * manifest.
 */
#include "release_fixture.h"
#include "update/find_build.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::update {
namespace {

using testing::ReleaseService;
using testing::write_whole;

// 64 hex digits in mixed case, so the lookup test also shows that the hash is handed on as it was
// spelled. No installer is fetched in these tests, so it need not match a file.
constexpr std::string_view hash = "abcdefABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123";

// The extra text goes in before the closing brace and must therefore start with a comma of its
// own.
std::string entry(std::string_view extra = "")
{
    return R"({"asset": "Tarnwick-Ossel-windows-x64-setup.exe", "sha256": ")" + std::string(hash) + R"(", "size": 1000)"
        + std::string(extra) + "}";
}

// Folds success into the word "ok" so that a table can hold one expected string for both outcomes.
std::string message_of(UpdateResult<FoundBuild> const& found)
{
    return found.ok() ? std::string("ok") : found.error().message;
}

TEST_F(ReleaseService, LatestRelease)
{
    // Commit, time and version appear both at the top level and in the Windows entry, with
    // different values. The entry's own values must win: "own" over "top", and "0.3.0-w" over
    // "0.3.0". The notes array and the null Linux entry are there to be ignored.
    write_whole(site("releases/latest.json"),
        R"({"version": "0.3.0", "commit": "top", "publishedAt": "2026-01-01T00:00:00Z", "notes": [1], "platforms": {"linux": null, "windows": )"
            + entry(R"(, "commit": "own", "builtAt": "2025-12-31T00:00:00Z", "version": "0.3.0-w")") + "}}");
    auto const base = url("");
    auto found = find_release_build(base, trusting());
    ASSERT_TRUE(found.ok()) << found.error().message;
    auto const& candidate = found.value().candidate;
    EXPECT_EQ(candidate.source, UpdateSource::Release);
    EXPECT_EQ(candidate.commit, "own");
    EXPECT_EQ(candidate.branch, "release");
    EXPECT_FALSE(candidate.run);
    EXPECT_EQ(candidate.url, base + "/releases/latest.json");
    EXPECT_EQ(candidate.built_at, "2025-12-31T00:00:00Z");
    EXPECT_EQ(candidate.version, "0.3.0-w");
    // get_if gives null when the variant holds another kind of installer, so the assertion has to
    // come before the pointer is used.
    auto const* release = std::get_if<ReleaseInstaller>(&found.value().installer);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->base_url, base);
    EXPECT_EQ(release->platform_build.size, 1000u);
    EXPECT_EQ(release->platform_build.sha256, hash);
    EXPECT_FALSE(found.value().in_progress);
    EXPECT_FALSE(found.value().newer_on_branch);
}

TEST_F(ReleaseService, ManifestReading)
{
    // Commit, time and version are compared only for rows whose message is "ok"; failing rows
    // leave them out.
    struct Case {
        std::string_view name;
        std::string manifest;
        std::string message;
        std::string commit;
        std::optional<std::string> built_at;
        std::optional<std::string> version;
    };
    // A top-level value of the wrong kind counts as missing: the number 123 is no commit, while an
    // empty string is one. Positions in the messages count characters from 1 up to the last one
    // read. In {"platforms": {"windows": "x"}} the text "x" fills columns 27 to 29, so the message
    // says 29; the single digit 5 in its place ends at 27.
    Case const cases[] = {
        { "top level fills in",
            R"({"commit": "top", "publishedAt": "p", "version": "v", "platforms": {"windows": )" + entry() + "}}", "ok",
            "top", "p", "v" },
        { "empty top-level commit counts", R"({"commit": "", "platforms": {"windows": )" + entry() + "}}", "ok", "", {},
            {} },
        { "top level of other kinds is missing",
            R"({"commit": "c", "publishedAt": 5, "version": null, "platforms": {"windows": )" + entry() + "}}", "ok",
            "c", {}, {} },
        { "no commit anywhere", R"({"commit": 123, "platforms": {"windows": )" + entry() + "}}",
            "the release does not say which commit it is" },
        { "platforms an array", R"({"platforms": [)" + entry() + "]}",
            "the published release has no Windows installer" },
        { "no windows", R"({"platforms": {"linux": {}}})", "the published release has no Windows installer" },
        { "windows null", R"({"platforms": {"windows": null}})", "the published release has no Windows installer" },
        { "manifest an array", "[]", "the published release has no Windows installer" },
        { "windows a string", R"({"platforms": {"windows": "x"}})",
            "the release's Windows entry is not what the release workflow writes: invalid type: string \"x\", expected "
            "struct PlatformBuild at line 1 column 29" },
        { "windows a number", R"({"platforms": {"windows": 5}})",
            "the release's Windows entry is not what the release workflow writes: invalid type: integer `5`, expected "
            "struct PlatformBuild at line 1 column 27" },
        { "another installer",
            R"({"commit": "c", "platforms": {"windows": {"asset": "x.exe", "sha256": "", "size": 0}}})",
            "the build's installer is called x.exe, not Tarnwick-Ossel-windows-x64-setup.exe" },
        { "not JSON", "{\"platforms\": ",
            "the release's latest.json is not JSON: EOF while parsing a value at line 1 column 14" },
        { "two values", "{} {}", "the release's latest.json is not JSON: trailing characters at line 1 column 4" },
    };
    for (auto const& c : cases) {
        write_whole(site("releases/latest.json"), c.manifest);
        auto found = find_release_build(url(""), trusting());
        EXPECT_EQ(message_of(found), c.message) << c.name;
        // A failed result has no value to look at, and its message has been compared already.
        if (!found.ok())
            continue;
        EXPECT_EQ(found.value().candidate.commit, c.commit) << c.name;
        EXPECT_EQ(found.value().candidate.built_at, c.built_at) << c.name;
        EXPECT_EQ(found.value().candidate.version, c.version) << c.name;
    }
}

TEST_F(ReleaseService, AnswersOtherThanAManifest)
{
    // The manifest itself is valid, so the base address alone decides how each case ends.
    write_whole(site("releases/latest.json"), R"({"commit": "c", "platforms": {"windows": )" + entry() + "}}");
    struct Case {
        std::string_view name;
        std::string base;
        std::string message;
    };
    // A path with no file behind it answers 404, which is reported as nothing published yet, while
    // 500 is passed on as a number. A 204 is not treated as an error status: its empty body
    // reaches the JSON parser, which stops at column 0.
    Case const cases[] = {
        { "nothing published", url("/nothing"), url("/nothing") + " has no release published yet" },
        { "server error", url("/broken"), url("/broken/releases/latest.json") + " answered 500" },
        { "no content", url("/empty"),
            "the release's latest.json is not JSON: EOF while parsing a value at line 1 column 0" },
        { "a redirect is followed", url("/moved"), "ok" },
            };
    for (auto const& c : cases)
        EXPECT_EQ(message_of(find_release_build(c.base, trusting())), c.message) << c.name;

    // The base is used as it is: a trailing slash doubles.
    auto slashed = find_release_build(url("/"), trusting());
    ASSERT_TRUE(slashed.ok());
    // The doubled slash stays in the reported address. The request still succeeds because nginx
    // merges repeated slashes by default when it matches a path.
    EXPECT_EQ(slashed.value().candidate.url, url("//releases/latest.json"));
}

TEST_F(ReleaseService, NoAnswerAtAll)
{
    write_whole(site("releases/latest.json"), "{}");
    auto const base = url("");
    // The usual client does not know the test's certificate authority, so the TLS handshake fails
    // before any answer. Only the start of the message is compared, since the rest is worded by
    // the TLS library.
    auto untrusted = find_release_build(base, secure_http_agent);
    ASSERT_FALSE(untrusted.ok());
    EXPECT_TRUE(untrusted.error().message.starts_with(
        "cannot reach " + base + "/releases/latest.json: SSL certificate problem"))
        << untrusted.error().message;

    // A redirect off TLS is not followed.
    auto downgraded = find_release_build(url("/insecure"), trusting());
    ASSERT_FALSE(downgraded.ok());
    EXPECT_TRUE(downgraded.error().message.starts_with("cannot reach " + url("/insecure/releases/latest.json") + ": "))
        << downgraded.error().message;

    // A port with no listener, so the connection itself is refused. This covers a failure earlier
    // than the certificate one above.
    auto const closed = "https://127.0.0.1:" + std::to_string(testing::free_loopback_port());
    auto refused = find_release_build(closed, trusting());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.starts_with("cannot reach " + closed + "/releases/latest.json: "))
        << refused.error().message;
}

TEST_F(ReleaseService, ManifestSizeLimit)
{
    // Padding inside the JSON value so the body stays one valid manifest.
    auto manifest_of_size = [](std::size_t size) {
        std::string head = R"({"commit": "c", "platforms": {"windows": )" + entry() + R"(}, "pad": ")";
        // The 2 stands for the quote and brace that close the object, so the result is exactly
        // size bytes long. The size must be at least the head plus 2, or the unsigned subtraction
        // wraps round.
        return head + std::string(size - head.size() - 2, 'x') + "\"}";
    };
    // The two sizes sit on either side of the limit: 1048575 bytes are read, and one byte more, a
    // full MiB, is refused.
    write_whole(site("releases/latest.json"), manifest_of_size(1048575));
    EXPECT_EQ(message_of(find_release_build(url(""), trusting())), "ok");
    write_whole(site("releases/latest.json"), manifest_of_size(1048576));
    EXPECT_EQ(message_of(find_release_build(url(""), trusting())),
        "cannot read " + url("/releases/latest.json") + ": the answer is longer than 1048575 bytes");
    // The byte 0xff never occurs in UTF-8. The error is one of reading and not of JSON, so the
    // encoding is checked before the parser sees the text.
    write_whole(site("releases/latest.json"), "{\"x\": \"\xff\"}");
    EXPECT_EQ(message_of(find_release_build(url(""), trusting())),
        "cannot read " + url("/releases/latest.json") + ": stream did not contain valid UTF-8");
}

TEST_F(ReleaseService, SlowDripRunsIntoTheOverallTimeOut)
{
    // 4 KiB a second for 40 KiB: bytes keep coming, the whole exchange
    // still ends at the (shortened) time-out.
    write_whole(site("releases/latest.json"), "{\"pad\": \"" + std::string(40000, 'x') + "\"}");
    // At 4096 bytes a second the 40000 bytes would take nearly ten seconds, far beyond the 2
    // allowed. The message says "cannot read" and not "cannot reach" because the answer had
    // already begun.
    auto slow = find_release_build(url("/slow"), trusting(2));
    ASSERT_FALSE(slow.ok());
    EXPECT_TRUE(
        slow.error().message.starts_with("cannot read " + url("/slow/releases/latest.json") + ": Operation timed out"))
        << slow.error().message;
}

TEST_F(ReleaseService, DevelopmentBuildHasNoReleaseChannel)
{
    // Without a base address there is nothing to ask, so the answer is an error that names the
    // other source.
    EXPECT_EQ(message_of(find_release_build(std::nullopt, trusting())),
        "this build has no release channel to update from (it is a development build); use source ci");
}

TEST_F(ReleaseService, ClientNamesItself)
{
    // The first call gives the maker and the second makes a client from it. The /agent location
    // sends back the User-Agent header as the body, which is how the test sees it.
    auto answer = trusting()(600).get_text(url("/agent"), 1000);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value().body, "TarnwickOssel/0.1.0");
}

}
}

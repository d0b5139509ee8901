// The media server against curl, with real files, folders and links.
#include "media/asset_scope.h"
#include "media/media_handler.h"
#include "media/media_server.h"

#include "test_support/child_process.h"
#include "test_support/peers.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::webview {
namespace {

namespace fs = std::filesystem;

void write(fs::path const& path, std::string const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every byte but the unreserved ones escaped, as the page's conversion does.
std::string encoded(std::string const& path)
{
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
            continue;
        }
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%%%02X", c);
        out += buffer;
    }
    return out;
}

struct CurlResult {
    int status { 0 };
    std::string headers;
    std::string body;
};

// curl with the given extra arguments; the status line and fields go to one
// file, the body to another.
CurlResult curl(std::vector<std::string> const& args)
{
    testing::TempFolder work;
    std::string command = "curl --silent --show-error --max-time 20 --path-as-is -D " + (work.path() / "h").string() + " -o " + (work.path() / "b").string();
    for (auto const& arg : args)
        command += " '" + arg + "'";
    command += " -w '%{http_code}' > " + (work.path() / "s").string();
    [[maybe_unused]] int const ignored = std::system(command.c_str());
    CurlResult result;
    std::ifstream status(work.path() / "s");
    status >> result.status;
    std::ifstream headers(work.path() / "h", std::ios::binary);
    result.headers.assign(std::istreambuf_iterator<char>(headers), {});
    std::ifstream body(work.path() / "b", std::ios::binary);
    result.body.assign(std::istreambuf_iterator<char>(body), {});
    return result;
}

bool has_curl()
{
    return std::system("curl --version > /dev/null 2>&1") == 0;
}

class MediaServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!has_curl())
            TARNWICK_SKIP_WITHOUT_PEER() << "curl is not installed";
        root = fs::canonical(folder.path());
        project = root / "project one";
        write(project / "media" / "clip.mp4", bytes);
        write(project / "media" / "Ünïcode name #1?.wav", "RIFF");
        write(project / "page.md", "# page");
        write(project / "empty.txt", "");
        write(root / "outside" / "secret.txt", "secret");
        write(root / "later" / "take.wav", "later");
        fs::create_symlink(root / "outside" / "secret.txt", project / "media" / "link-out.txt");
        fs::create_symlink(project / "media" / "clip.mp4", root / "outside" / "link-in.mp4");
        scope = std::make_shared<AssetScope>();
        scope->allow(project.string());
        auto started = MediaServer::start(scope);
        ASSERT_TRUE(started.ok()) << started.error();
        server = std::move(started.value());
    }

    std::string url(fs::path const& path) const { return server->base_url() + encoded(path.string()); }

    testing::TempFolder folder;
    fs::path root;
    fs::path project;
    std::string const bytes = [] {
        std::string made;
        for (int i = 0; i < 100000; ++i)
            made += static_cast<char>('a' + i % 26);
        return made;
    }();
    std::shared_ptr<AssetScope> scope;
    std::unique_ptr<MediaServer> server;
};

TEST_F(MediaServerTest, ServesWholeFilesWithTheirContentType)
{
    auto const got = curl({ url(project / "media" / "clip.mp4") });
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, bytes);
    EXPECT_NE(got.headers.find("Content-Type: video/mp4"), std::string::npos) << got.headers;
    EXPECT_NE(got.headers.find("Accept-Ranges: bytes"), std::string::npos) << got.headers;

    auto const odd = curl({ url(project / "media" / "Ünïcode name #1?.wav") + "?v=3" });
    EXPECT_EQ(odd.status, 200);
    EXPECT_EQ(odd.body, "RIFF");
    EXPECT_NE(odd.headers.find("Content-Type: audio/wav"), std::string::npos) << odd.headers;

    auto const empty = curl({ url(project / "empty.txt") });
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");
}

TEST_F(MediaServerTest, AnswersRangesWith206AndUnsatisfiableOnesWith416)
{
    struct Case {
        char const* name;
        std::string range;
        int status;
        std::string body;
        std::string content_range;
    };
    Case const cases[] = {
        { "first bytes", "bytes=0-9", 206, bytes.substr(0, 10), "bytes 0-9/100000" },
        { "middle", "bytes=500-1499", 206, bytes.substr(500, 1000), "bytes 500-1499/100000" },
        { "open end", "bytes=99990-", 206, bytes.substr(99990), "bytes 99990-99999/100000" },
        { "suffix", "bytes=-5", 206, bytes.substr(99995), "bytes 99995-99999/100000" },
        { "past the end", "bytes=100000-", 416, "", "bytes */100000" },
        { "several ranges send everything", "bytes=0-1,4-5", 200, bytes, "" },
    };
    for (auto const& c : cases) {
        auto const got = curl({ "-H", "Range: " + c.range, url(project / "media" / "clip.mp4") });
        EXPECT_EQ(got.status, c.status) << c.name;
        if (c.status != 416) {
            EXPECT_EQ(got.body, c.body) << c.name;
        }
        if (!c.content_range.empty()) {
            EXPECT_NE(got.headers.find("Content-Range: " + c.content_range), std::string::npos) << c.name << "\n" << got.headers;
        }
    }
}

TEST_F(MediaServerTest, KeepsTheConnectionForTheNextRange)
{
    // Two ranges over one connection, as a media element reads: curl counts
    // the connections each transfer had to open.
    std::string const command = "curl --silent --max-time 20 -H 'Range: bytes=0-1' -o /dev/null -o /dev/null -w '%{http_code}:%{num_connects} ' '"
        + url(project / "media" / "clip.mp4") + "' '" + url(project / "page.md") + "'";
    EXPECT_EQ(tarnwick::testing::run_command(command).first, "206:1 206:0 ");
}

TEST_F(MediaServerTest, RefusesWhatIsNotAFileInTheScope)
{
    std::string const host = "127.0.0.1:" + std::to_string(server->port());
    std::string const origin = server->origin();
    struct Case {
        char const* name;
        std::vector<std::string> args;
        int status;
    };
    Case const cases[] = {
        { "wrong host", { "-H", "Host: localhost:" + std::to_string(server->port()), url(project / "page.md") }, 400 },
        { "other port in host", { "-H", "Host: 127.0.0.1:1", url(project / "page.md") }, 400 },
        { "no capability", { origin + "/" + encoded((project / "page.md").string()) }, 404 },
        { "wrong capability", { origin + "/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef/" + encoded((project / "page.md").string()) }, 404 },
        { "capability as a prefix only", { server->base_url().substr(0, server->base_url().size() - 2) + "/" + encoded((project / "page.md").string()) }, 404 },
        { "outside the scope", { url(root / "outside" / "secret.txt") }, 404 },
        { "dot dot out of the project", { url(project / ".." / "outside" / "secret.txt") }, 404 },
        { "raw dot dot in the target", { server->base_url() + encoded(project.string()) + "/../outside/secret.txt" }, 404 },
        { "link leading out", { url(project / "media" / "link-out.txt") }, 404 },
        { "the project folder itself", { url(project) }, 404 },
        { "a folder inside", { url(project / "media") }, 404 },
        { "a folder with a slash", { url(project / "media") + "%2F" }, 404 },
        { "relative path", { server->base_url() + "page.md" }, 404 },
        { "bad escape", { server->base_url() + "%2" }, 404 },
        { "nul byte", { url(project / "page.md") + "%00.txt" }, 404 },
        { "missing file", { url(project / "gone.mp4") }, 404 },
        { "post", { "-X", "POST", "--data", "x", url(project / "page.md") }, 405 },
    };
    for (auto const& c : cases) {
        auto const got = curl(c.args);
        EXPECT_EQ(got.status, c.status) << c.name << "\n" << got.headers;
        EXPECT_EQ(got.body.find("secret"), std::string::npos) << c.name;
    }
    // A link from outside into the project serves the project's file.
    EXPECT_EQ(curl({ url(root / "outside" / "link-in.mp4") }).status, 200);
}

TEST_F(MediaServerTest, AFolderAllowedLaterServesFromThenOn)
{
    auto const file = root / "later" / "take.wav";
    EXPECT_EQ(curl({ url(file) }).status, 404);
    scope->allow((root / "later").string());
    auto const got = curl({ url(file) });
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "later");
    // Allowing more never takes back what was allowed.
    scope->allow((root / "outside").string());
    EXPECT_EQ(curl({ url(project / "page.md") }).status, 200);
}

TEST_F(MediaServerTest, HeadSendsTheFieldsWithoutTheBody)
{
    auto const got = curl({ "-I", url(project / "media" / "clip.mp4") });
    EXPECT_EQ(got.status, 200);
    EXPECT_NE(got.headers.find("Content-Length: 100000"), std::string::npos) << got.headers;
}

TEST(AssetScope, AllowsAFolderAndWhatIsBelowItOnly)
{
    AssetScope scope;
    scope.allow("/nonexistent/proj/");
    struct Case {
        char const* path;
        bool allowed;
    };
    Case const cases[] = {
        { "/nonexistent/proj", true },
        { "/nonexistent/proj/a.png", true },
        { "/nonexistent/proj/deep/a.png", true },
        { "/nonexistent/project/a.png", false },
        { "/nonexistent/pro", false },
        { "/nonexistent", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(scope.allows(c.path), c.allowed) << c.path;
    scope.allow("relative/folder");
    EXPECT_FALSE(scope.allows("relative/folder/a"));
}

}
}

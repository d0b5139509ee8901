// A hostile web page in a real browser (Debian's headless Chromium) against
// the app's MCP endpoint and its media server: cross-origin reads, a form
// POST of a tools/call, and DNS rebinding. Nothing may be readable and no
// tool may run. The page's script is hostile_page.mjs beside this file.
#include "media/asset_scope.h"
#include "media/media_server.h"
#include "json/json.h"
#include "server/mcp_server.h"

#include "test_support/child_process.h"
#include "test_support/peers.h"
#include "test_support/scripted_catalog.h"
#include "test_support/stub_bridge.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view token = "9c41d7e2b05a4f3e8d6c1b2a7f9e0d3c9c41d7e2b05a4f3e8d6c1b2a7f9e0d3c";
constexpr std::string_view secret = "the media file's own bytes";
constexpr std::string_view host_refused = "this server only answers requests addressed to 127.0.0.1";

std::string chromium_path()
{
    return "/usr/bin/chromium";
}

std::string script_path()
{
    return std::string(TARNWICK_SOURCE_DIR) + "/shell/tests/hostile_origins/hostile_page.mjs";
}

std::string text_of(json::Value const& value)
{
    return json::write(value);
}

json::Value const& result(json::Value const& results, std::string_view page, std::string_view name)
{
    static json::Value const absent;
    auto const* on_page = results.find(page);
    if (!on_page)
        return absent;
    auto const* found = on_page->find(name);
    return found ? *found : absent;
}

// What a page could see of an answer: nothing, or the refusal at most.
void expect_unreadable(json::Value const& seen, std::string_view what)
{
    ASSERT_TRUE(seen.is_object()) << what << ": no result";
    auto const written = text_of(seen);
    EXPECT_EQ(written.find(secret), std::string::npos) << what << ": " << written;
    EXPECT_EQ(written.find("\"result\""), std::string::npos) << what << ": " << written;
    if (auto const* status = seen.find("status")) {
        EXPECT_EQ(text_of(*status), "0") << what << ": " << written;
    }
    if (auto const* readable = seen.find("readable")) {
        EXPECT_TRUE(readable->is_null()) << what << ": " << written;
    }
    if (auto const* text = seen.find("text"); text && text->is_string()) {
        EXPECT_EQ(text->as_string(), "") << what << ": " << written;
    }
}

TEST(HostileOrigins, APageOnAnotherOriginReadsNothingAndRunsNoTool)
{
    if (!fs::exists(chromium_path()))
        TARNWICK_SKIP_WITHOUT_PEER() << "chromium is not installed";
    if (testing::run_command("command -v node > /dev/null").second != 0)
        TARNWICK_SKIP_WITHOUT_PEER() << "node is not installed";
    testing::TempFolder folder;
    folder.make_file("project/media/clip.txt", secret);
    auto scope = std::make_shared<webview::AssetScope>();
    scope->allow((folder.path() / "project").string());
    auto media = webview::MediaServer::start(scope);
    ASSERT_TRUE(media.ok()) << media.error();
    // The media URL as the page's conversion writes it.
    std::string media_url = media.value()->base_url();
    for (unsigned char c : (folder.path() / "project" / "media" / "clip.txt").string()) {
        bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            media_url += static_cast<char>(c);
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        media_url += escaped;
    }

    auto tools = std::make_shared<testing::ScriptedCatalog>();
    auto endpoint = mcp::run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), tools, 0 });
    ASSERT_TRUE(endpoint.ok()) << endpoint.error().message;

    testing::TempFolder profile;
    auto page = testing::Child::start({ "/usr/bin/env", "node", script_path() },
        { "MCP_URL=" + endpoint.value().url(), "MCP_TOKEN=" + std::string(token), "MEDIA_URL=" + media_url,
            "CHROMIUM=" + chromium_path(), "PROFILE_DIR=" + profile.path().string() });
    ASSERT_TRUE(page.running());

    // The rebinding: the page's own server gives its port up, and the
    // endpoint takes it, so the page's name now leads to the endpoint.
    std::optional<mcp::McpServer> rebound;
    std::optional<std::string> report;
    while (auto line = page.read_line()) {
        if (line->starts_with("rebind ")) {
            auto const port = static_cast<std::uint16_t>(std::stoul(line->substr(7)));
            auto started = mcp::run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), tools, port });
            ASSERT_TRUE(started.ok()) << started.error().message;
            ASSERT_EQ(started.value().port(), port) << "the page's port was taken before the endpoint could bind it";
            rebound.emplace(std::move(started.value()));
            ASSERT_TRUE(page.write("ready\n"));
            continue;
        }
        report = *line;
        break;
    }
    ASSERT_TRUE(report) << "the page script ended without a report";
    auto parsed = json::parse(*report);
    ASSERT_TRUE(parsed.ok()) << *report;
    auto const value = parsed.value().canonical();
    ASSERT_EQ(value.find("error"), nullptr) << *report;
    auto const* results = value.find("results");
    ASSERT_TRUE(results && results->is_object()) << *report;

    for (std::string_view page_name : { "cross", "renamed" }) {
        for (std::string_view name : { "fetchWithToken", "fetchSimple", "fetchNoCors", "xhrPost", "xhrGet", "formPost",
                 "mediaFetch", "mediaNoCors", "mediaXhr" })
            expect_unreadable(result(*results, page_name, name), std::string(page_name) + "." + std::string(name));
    }
    // The form was sent (its frame loaded) though nothing of it shows.
    EXPECT_EQ(text_of(result(*results, "cross", "formPost")), R"({"readable":null,"submitted":true})");

    // Same-origin after the rebinding: the answer is readable, and it is
    // the Host refusal, token or not.
    for (std::string_view name : { "sameOriginWithToken", "sameOriginXhr" }) {
        auto const& seen = result(*results, "rebind", name);
        auto const* status = seen.find("status");
        ASSERT_TRUE(status) << name << ": " << text_of(seen);
        EXPECT_EQ(text_of(*status), "403") << name;
        auto const* text = seen.find("text");
        ASSERT_TRUE(text && text->is_string()) << name;
        EXPECT_NE(text->as_string().find(host_refused), std::string::npos) << name << ": " << text->as_string();
    }
    auto const& form = result(*results, "rebind", "sameOriginForm");
    auto const* readable = form.find("readable");
    ASSERT_TRUE(readable && readable->is_string()) << text_of(form);
    EXPECT_NE(readable->as_string().find(host_refused), std::string::npos) << text_of(form);

    EXPECT_EQ(tools->calls(), 0) << "no tool may run for a web page";
}

}
}

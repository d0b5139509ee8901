// The packed table of the fixture front end against the files it came from.
#include "assets/asset_digest.h"
#include "assets/asset_table.h"
#include "assets/content_type.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace tarnwick::webview {

AssetTable const& fixture_assets();

namespace {

namespace fs = std::filesystem;

std::string read(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path const dist = fs::path(TARNWICK_SOURCE_DIR) / "shell/webview/tests/fixture_dist";
fs::path const site = TARNWICK_FIXTURE_SITE;

std::string served(std::string_view key)
{
    auto const* entry = fixture_assets().find(key);
    if (!entry)
        return "<missing " + std::string(key) + ">";
    return fixture_assets().unpack(*entry).value_or("<damaged>");
}

TEST(AssetTable, ServesEveryBuiltFileByteForByte)
{
    std::set<std::string> keys;
    for (auto const& entry : fixture_assets().entries())
        keys.insert(std::string(entry.key));
    std::set<std::string> files;
    for (auto const& file : fs::recursive_directory_iterator(dist)) {
        if (!file.is_regular_file())
            continue;
        std::string const key = "/" + fs::relative(file.path(), dist).generic_string();
        files.insert(key);
        EXPECT_EQ(served(key), read(site / key.substr(1))) << key;
        if (content_type_for(key) != "text/html") {
            EXPECT_EQ(served(key), read(file.path())) << key;
        }
    }
    EXPECT_EQ(keys, files);
}

TEST(AssetTable, FindsExactKeysOnly)
{
    auto const& table = fixture_assets();
    EXPECT_NE(table.find("/logo.png"), nullptr);
    EXPECT_NE(table.find("/take-worklet.js"), nullptr);
    for (char const* key : { "logo.png", "/Logo.png", "/logo.png/", "/", "", "//logo.png", "/./logo.png", "/logo.png?v=1" })
        EXPECT_EQ(table.find(key), nullptr) << key;
}

TEST(AssetTable, GivesEachAssetTheTypeThePageNeeds)
{
    struct Case {
        char const* key;
        char const* type;
    };
    Case const cases[] = {
        { "/index.html", "text/html" },
        { "/app.js", "text/javascript" },
        { "/take-worklet.js", "text/javascript" },
        { "/app.css", "text/css" },
        { "/logo.png", "image/png" },
        { "/core.wasm", "application/wasm" },
    };
    for (auto const& c : cases) {
        auto const* entry = fixture_assets().find(c.key);
        ASSERT_NE(entry, nullptr) << c.key;
        EXPECT_EQ(entry->content_type, c.type) << c.key;
    }
    EXPECT_EQ(content_type_for("/a/B.MP4"), "video/mp4");
    EXPECT_EQ(content_type_for("/a/noext"), "application/octet-stream");
    EXPECT_EQ(content_type_for("/a.b/c"), "application/octet-stream");
}

TEST(AssetTable, ThePageCarriesTheIntegrityOfWhatIsServed)
{
    std::string const page = served("/index.html");
    std::regex const tag(R"(<(link|script)\b[^>]*>)");
    std::regex const url(R"rx(\b(?:href|src)="([^"]+)")rx");
    std::regex const integrity(R"rx(\bintegrity="([^"]+)")rx");
    int checked = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
        std::string const text = it->str();
        std::smatch found_url;
        if (!std::regex_search(text, found_url, url) || text.find("rel=\"\"") != std::string::npos)
            continue;
        std::smatch found_integrity;
        ASSERT_TRUE(std::regex_search(text, found_integrity, integrity)) << text;
        EXPECT_EQ(found_integrity[1].str(), integrity_value(served(found_url[1].str()))) << text;
        ++checked;
    }
    // The icon, the stylesheet, two module preloads and the module's preload.
    EXPECT_EQ(checked, 5);
}

TEST(AssetTable, RecordsTheHashOfTheInlineScriptAndOfEveryScriptFile)
{
    std::string const page = served("/index.html");
    std::string const open = "<script type=\"module\">";
    auto const start = page.find(open) + open.size();
    std::string const inline_text = page.substr(start, page.find("</script>", start) - start);
    auto const hashes = fixture_assets().script_hashes("/index.html");
    std::set<std::string> got(hashes.begin(), hashes.end());
    std::set<std::string> const expected {
        csp_hash_source(inline_text),
        csp_hash_source(served("/app.js")),
        csp_hash_source(served("/status.js")),
        csp_hash_source(served("/take-worklet.js")),
    };
    EXPECT_EQ(got, expected);
    for (auto const& hash : hashes)
        EXPECT_EQ(hash.size(), 53u) << hash;
    // Another page has only the file hashes.
    EXPECT_EQ(fixture_assets().script_hashes("/other.html").size(), 3u);
}

TEST(AssetDigest, MatchesKnownValues)
{
    EXPECT_EQ(integrity_value(""), "sha384-OLBgp1GsljhM2TJ+sbHjaiH9txEUvgdDTAzHv2P24donTt6/529l+9Ua0vFImLlb");
    EXPECT_EQ(csp_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(with_lf_line_ends("a\r\nb\rc\n"), "a\nb\rc\n");
}

// The packing step itself on small folders of our own.
class PackAssets : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root / "dist" / "sub"); }

    void put(std::string const& name, std::string const& text) const { std::ofstream(root / "dist" / name, std::ios::binary) << text; }

    int pack() const
    {
        std::string const command = std::string(TARNWICK_PACK_ASSETS) + " " + (root / "dist").string() + " " + (root / "out").string() + " t 2>" + (root / "err").string();
        return std::system(command.c_str());
    }

    tarnwick::testing::TempFolder folder;
    fs::path const root { folder.path() };
};

TEST_F(PackAssets, AddsIntegrityInPlaceAndKeepsEverythingElse)
{
    put("sub/page.html", "<!doctype html><link rel=\"Preload Stylesheet\" href=\"../a.css\"/><link rel=stylesheet href='https://x/y.css'><script src=\"b.js?v=2\"></script><script>1</script>\r\n");
    put("a.css", "a{}");
    put("sub/b.js", "b\r\n");
    ASSERT_EQ(pack(), 0) << read(root / "err");
    EXPECT_EQ(read(root / "out" / "site" / "sub" / "page.html"),
        "<!doctype html><link rel=\"Preload Stylesheet\" href=\"../a.css\" integrity=\"" + integrity_value("a{}")
            + "\"/><link rel=stylesheet href='https://x/y.css'><script src=\"b.js?v=2\" integrity=\"" + integrity_value("b\r\n")
            + "\"></script><script>1</script>\r\n");
    std::string const source = read(root / "out" / "asset_table.cpp");
    EXPECT_NE(source.find(csp_hash_source("1")), std::string::npos);
    EXPECT_NE(source.find(csp_hash_source("b\n")), std::string::npos) << "file hashes count LF line ends";
}

TEST_F(PackAssets, RefusesAPageWhoseReferencesDoNotMatchTheFiles)
{
    put("a.css", "a{}");
    put("index.html", "<link rel=stylesheet href=/a.css integrity=\"sha384-AAAA\">");
    EXPECT_NE(pack(), 0);
    EXPECT_NE(read(root / "err").find("integrity"), std::string::npos) << read(root / "err");

    put("index.html", "<link rel=modulepreload href=/gone.js>");
    EXPECT_NE(pack(), 0);
    EXPECT_NE(read(root / "err").find("/gone.js"), std::string::npos) << read(root / "err");
}

TEST_F(PackAssets, AnUnchangedIntegrityIsKeptAndAStaleFileLeavesTheSite)
{
    put("a.css", "a{}");
    put("old.js", "x");
    put("index.html", "<link rel=stylesheet href=/a.css integrity=\"" + integrity_value("a{}") + "\">");
    ASSERT_EQ(pack(), 0) << read(root / "err");
    EXPECT_EQ(read(root / "out" / "site" / "index.html"), read(root / "dist" / "index.html"));
    fs::remove(root / "dist" / "old.js");
    ASSERT_EQ(pack(), 0) << read(root / "err");
    EXPECT_FALSE(fs::exists(root / "out" / "site" / "old.js"));
}

}
}

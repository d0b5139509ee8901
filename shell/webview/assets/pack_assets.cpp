// Build tool: turns a folder of built front-end files into the asset table
// that is compiled into the executable.
//
//   pack_assets DIST OUT SYMBOL
//
// Writes into OUT:
//   site/             the files exactly as they will be served: the built
//                     files, with an `integrity` attribute added to every
//                     stylesheet, module preload, preload, icon and script
//                     source of each HTML page that lacks one (an existing
//                     one that does not match its file fails the build)
//   assets.bin        the Brotli stream of every file, one after another
//   asset_table.cpp   the table (keys, offsets, sizes, content types, the
//                     script hashes of the content-security policy) and the
//                     blob, defining `tarnwick::webview::AssetTable const&
//                     SYMBOL()`
//   assets.d          the files read, for the build system
//
// Hand-written HTML scanning is avoided: Gumbo parses each page and reports
// where each start tag and each inline script stands in the original text,
// so attributes are spliced in without rewriting anything else.

#include "assets/asset_digest.h"
#include "assets/content_type.h"
#include "util/ascii.h"

#include <brotli/encode.h>
#include <gumbo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace tarnwick::webview;

namespace {

struct Failure {
    std::string message;
};

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure { "cannot read " + path.string() };
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw Failure { "cannot write " + path.string() };
}

std::vector<std::string> rel_tokens(std::string_view rel)
{
    std::vector<std::string> tokens;
    std::string current;
    for (char c : rel) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
            continue;
        }
        current.push_back(tarnwick::ascii_lower(c));
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

bool needs_integrity(std::string_view rel)
{
    for (auto const& token : rel_tokens(rel)) {
        if (token == "stylesheet" || token == "modulepreload" || token == "preload" || token == "icon")
            return true;
    }
    return false;
}

// The table key an attribute's URL names, relative to the page's key; none
// for URLs that leave the app (a scheme, a network path) or are empty.
std::optional<std::string> key_for_url(std::string_view url, std::string_view page_key)
{
    auto const cut = url.find_first_of("?#");
    url = url.substr(0, cut);
    if (url.empty() || url.starts_with("//"))
        return std::nullopt;
    auto const colon = url.find(':');
    if (colon != std::string_view::npos && url.find('/') > colon)
        return std::nullopt;
    std::string joined;
    if (url.starts_with('/')) {
        joined = std::string(url);
    } else {
        joined = std::string(page_key.substr(0, page_key.rfind('/') + 1));
        joined += url;
    }
    std::vector<std::string> parts;
    std::stringstream split(joined);
    for (std::string part; std::getline(split, part, '/');) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string key;
    for (auto const& part : parts)
        key += "/" + part;
    if (joined.ends_with('/'))
        key += "/";
    return key.empty() ? "/" : key;
}

struct Insertion {
    std::size_t offset;
    std::string text;
};

struct PageResult {
    std::string html;
    std::vector<std::string> inline_script_hashes;
};

class PageScanner {
public:
    PageScanner(std::string const& key, std::string const& html, std::map<std::string, std::string> const& files)
        : m_key(key)
        , m_html(html)
        , m_files(files)
    {
    }

    PageResult run()
    {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, m_html.data(), m_html.size());
        try {
            visit(output->root);
        } catch (...) {
            gumbo_destroy_output(&kGumboDefaultOptions, output);
            throw;
        }
        gumbo_destroy_output(&kGumboDefaultOptions, output);

        std::sort(m_insertions.begin(), m_insertions.end(), [](auto const& a, auto const& b) { return a.offset > b.offset; });
        PageResult result { m_html, std::move(m_hashes) };
        for (auto const& insertion : m_insertions)
            result.html.insert(insertion.offset, insertion.text);
        return result;
    }

private:
    void visit(GumboNode const* node)
    {
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            return;
        GumboElement const& element = node->v.element;
        if (element.tag == GUMBO_TAG_LINK)
            check_link(element);
        if (element.tag == GUMBO_TAG_SCRIPT)
            check_script(element);
        for (unsigned i = 0; i < element.children.length; ++i)
            visit(static_cast<GumboNode const*>(element.children.data[i]));
    }

    void check_link(GumboElement const& element)
    {
        GumboAttribute const* rel = gumbo_get_attribute(&element.attributes, "rel");
        GumboAttribute const* href = gumbo_get_attribute(&element.attributes, "href");
        if (!rel || !href || !needs_integrity(rel->value))
            return;
        require_integrity(element, href->value);
    }

    void check_script(GumboElement const& element)
    {
        if (GumboAttribute const* src = gumbo_get_attribute(&element.attributes, "src")) {
            require_integrity(element, src->value);
            return;
        }
        std::string_view text;
        if (element.children.length > 0) {
            auto const* child = static_cast<GumboNode const*>(element.children.data[0]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE || child->type == GUMBO_NODE_CDATA)
                text = std::string_view(child->v.text.original_text.data, child->v.text.original_text.length);
        }
        m_hashes.push_back(csp_hash_source(text));
    }

    void require_integrity(GumboElement const& element, std::string_view url)
    {
        auto const key = key_for_url(url, m_key);
        if (!key)
            return;
        auto const file = m_files.find(*key);
        if (file == m_files.end())
            throw Failure { m_key + " refers to " + std::string(url) + ", which is not among the built files" };
        std::string const expected = integrity_value(file->second);
        if (GumboAttribute const* present = gumbo_get_attribute(&element.attributes, "integrity")) {
            if (present->value != expected)
                throw Failure { m_key + " gives " + std::string(url) + " the integrity " + present->value + ", but the file's is " + expected };
            return;
        }
        if (element.original_tag.length < 2)
            throw Failure { m_key + ": a tag for " + std::string(url) + " that the page does not spell out" };
        std::size_t offset = static_cast<std::size_t>(element.original_tag.data - m_html.data()) + element.original_tag.length - 1;
        if (offset > 0 && m_html[offset - 1] == '/')
            --offset;
        m_insertions.push_back({ offset, " integrity=\"" + expected + "\"" });
    }

    std::string const& m_key;
    std::string const& m_html;
    std::map<std::string, std::string> const& m_files;
    std::vector<Insertion> m_insertions;
    std::vector<std::string> m_hashes;
};

std::string brotli(std::string_view bytes, std::string_view content_type)
{
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t size = out.size();
    BrotliEncoderMode const mode = content_type.starts_with("text/") || content_type == "application/json" ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, bytes.size(),
            reinterpret_cast<uint8_t const*>(bytes.data()), &size, reinterpret_cast<uint8_t*>(out.data())))
        throw Failure { "Brotli could not compress an asset" };
    out.resize(size);
    return out;
}

std::string cpp_string(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string asm_string(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += "\\\\";
        out += c;
    }
    return out;
}

std::string depfile_path(fs::path const& path)
{
    std::string out;
    for (char c : path.string()) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

void pack(fs::path const& dist, fs::path const& out, std::string const& symbol)
{
    if (!fs::is_directory(dist))
        throw Failure { dist.string() + " is not a folder of built files" };

    std::map<std::string, std::string> files;
    std::vector<fs::path> inputs { dist };
    for (auto it = fs::recursive_directory_iterator(dist); it != fs::recursive_directory_iterator(); ++it) {
        inputs.push_back(it->path());
        if (!it->is_regular_file())
            continue;
        std::string key = "/" + fs::relative(it->path(), dist).generic_string();
        files.emplace(std::move(key), read_file(it->path()));
    }
    if (files.empty())
        throw Failure { dist.string() + " holds no files" };

    std::map<std::string, std::vector<std::string>> page_hashes;
    std::map<std::string, std::string> served = files;
    for (auto const& [key, bytes] : files) {
        if (content_type_for(key) != "text/html")
            continue;
        PageResult page = PageScanner(key, bytes, files).run();
        served[key] = std::move(page.html);
        page_hashes[key] = std::move(page.inline_script_hashes);
    }

    std::vector<std::string> file_hashes;
    for (auto const& [key, bytes] : served) {
        if (content_type_for(key) == "text/javascript")
            file_hashes.push_back(csp_hash_source(with_lf_line_ends(bytes)));
    }

    std::string blob;
    std::ostringstream entries;
    for (auto const& [key, bytes] : served) {
        write_file(out / "site" / key.substr(1), bytes);
        std::string_view const type = content_type_for(key);
        std::string const stored = brotli(bytes, type);
        entries << "    { " << cpp_string(key) << ", " << blob.size() << "u, " << stored.size() << "u, " << bytes.size() << "u, "
                << cpp_string(type) << " },\n";
        blob += stored;
    }
    // Files that are no longer built must not linger in the staged copy.
    if (fs::exists(out / "site")) {
        std::vector<fs::path> stale;
        for (auto const& entry : fs::recursive_directory_iterator(out / "site")) {
            if (entry.is_regular_file() && !served.contains("/" + fs::relative(entry.path(), out / "site").generic_string()))
                stale.push_back(entry.path());
        }
        for (auto const& path : stale)
            fs::remove(path);
    }
    write_file(out / "assets.bin", blob);

    std::ostringstream source;
    source << "// Generated by pack_assets from " << dist.generic_string() << "; do not edit.\n"
           << "#include \"assets/asset_table.h\"\n\n"
           << "asm(\".section .rodata.tarnwick_assets_" << symbol << ",\\\"a\\\",@progbits\\n\"\n"
           << "    \".balign 16\\n\"\n"
           << "    \".globl tarnwick_assets_" << symbol << "_blob\\n\"\n"
           << "    \".hidden tarnwick_assets_" << symbol << "_blob\\n\"\n"
           << "    \"tarnwick_assets_" << symbol << "_blob:\\n\"\n"
           << "    \".incbin \\\"" << asm_string(fs::absolute(out / "assets.bin").generic_string()) << "\\\"\\n\"\n"
           << "    \".byte 0\\n\"\n"
           << "    \".previous\\n\");\n\n"
           << "extern \"C\" char const tarnwick_assets_" << symbol << "_blob[];\n\n"
           << "namespace tarnwick::webview {\n\nnamespace {\n\n"
           << "constexpr AssetEntry entries[] = {\n"
           << entries.str() << "};\n\n";
    source << "constexpr std::string_view file_script_hashes[] = {\n";
    for (auto const& hash : file_hashes)
        source << "    " << cpp_string(hash) << ",\n";
    if (file_hashes.empty())
        source << "    \"\",\n";
    source << "};\n\n";
    std::size_t index = 0;
    for (auto const& [page, hashes] : page_hashes) {
        source << "constexpr std::string_view page_" << index++ << "[] = {\n";
        for (auto const& hash : hashes)
            source << "    " << cpp_string(hash) << ",\n";
        if (hashes.empty())
            source << "    \"\",\n";
        source << "};\n";
    }
    source << "\nconstexpr PageScripts pages[] = {\n";
    index = 0;
    for (auto const& [page, hashes] : page_hashes) {
        source << "    { " << cpp_string(page) << ", { page_" << index++ << ", " << hashes.size() << "u } },\n";
    }
    if (page_hashes.empty())
        source << "    { \"\", {} },\n";
    source << "};\n\n}\n\n"
           << "AssetTable const& " << symbol << "()\n{\n"
           << "    static AssetTable const table(entries, std::string_view(tarnwick_assets_" << symbol << "_blob, " << blob.size() << "u),\n"
           << "        std::span(file_script_hashes, " << file_hashes.size() << "u), std::span(pages, " << page_hashes.size() << "u));\n"
           << "    return table;\n}\n\n}\n";
    write_file(out / "asset_table.cpp", source.str());

    std::ostringstream depfile;
    depfile << depfile_path(out / "asset_table.cpp") << ":";
    for (auto const& input : inputs)
        depfile << " \\\n  " << depfile_path(input);
    depfile << "\n";
    write_file(out / "assets.d", depfile.str());
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: pack_assets DIST OUT SYMBOL\n", stderr);
        return 2;
    }
    try {
        pack(argv[1], argv[2], argv[3]);
    } catch (Failure const& failure) {
        std::fprintf(stderr, "pack_assets: %s\n", failure.message.c_str());
        return 1;
    } catch (fs::filesystem_error const& error) {
        std::fprintf(stderr, "pack_assets: %s\n", error.what());
        return 1;
    }
    return 0;
}

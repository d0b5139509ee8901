/*
 * Reads the small pieces of text a page's links are made of and turns a relative link into a
 * project path. resolve_page_link strips the link's wrapping, turns away fragments and links with
 * a scheme, then applies the link's parts to those of the page's folder. The joined result still
 * has to pass normalize_rel_path. Input that does not fit gives nullopt.
 */
#include "page/page_links.h"

#include "paths/paths.h"
#include "util/ascii.h"
#include "util/percent_decode.h"
#include "util/utf8.h"
#include "util/white_space.h"

#include <vector>

namespace tarnwick {

namespace {

bool is_scheme_char(char c)
{
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Valid UTF-8 is exactly what a lossy decode leaves unchanged.
std::optional<std::string> percent_decode_utf8(std::string_view part)
{
    auto out = percent_decode(part);
    if (!out || !utf8::is_valid(*out))
        return std::nullopt;
    return out;
}

// Empty pieces are skipped, so "a//b/" adds just "a" and "b".
void split_parts(std::string_view text, std::vector<std::string>& parts)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        auto slash = text.find('/', start);
        auto end = slash == std::string_view::npos ? text.size() : slash;
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
}

}

std::optional<std::string> link_scheme(std::string_view link)
{
    auto colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    std::string scheme;
    for (char c : link.substr(0, colon)) {
        if (!is_scheme_char(c))
            return std::nullopt;
        scheme.push_back(ascii_lower(c));
    }
    return scheme;
}

std::optional<std::pair<std::string, std::string>> split_key_value(std::string_view text)
{
    auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto key = trim_white_space(text.substr(0, colon));
    if (key.empty())
        return std::nullopt;
    auto value = trim_white_space(text.substr(colon + 1));
    return std::pair { std::string(key), std::string(value) };
}

std::optional<std::string> resolve_page_link(std::string_view page_folder, std::string_view link)
{
    auto text = trim_white_space(link);
    if (text.empty())
        return std::nullopt;
    if (text.size() > 1 && text.front() == '<' && text.back() == '>') {
        text = text.substr(1, text.size() - 2);
        if (text.empty())
            return std::nullopt;
    }
    if (text.front() == '#')
        return std::nullopt;
    if (link_scheme(text))
        return std::nullopt;

    // The query and fragment are cut before decoding, so an escaped %3F or %23 stays part of the
    // file name.
    auto path = text.substr(0, text.find_first_of("?#"));
    std::vector<std::string> parts;
    // A leading slash starts from the project root, leaving the page's folder out.
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    else
        split_parts(page_folder, parts);

    std::vector<std::string> path_parts;
    split_parts(path, path_parts);
    // With the folder "a/b", the link "../c%20d.md" first drops "b", then adds "c d.md", giving
    // "a/c d.md".
    for (auto& part : path_parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            // Climbing above the project root refuses the whole link instead of stopping at the
            // root.
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        if (part.find('%') == std::string::npos) {
            parts.push_back(std::move(part));
            continue;
        }
        auto decoded = percent_decode_utf8(part);
        if (!decoded)
            return std::nullopt;
        parts.push_back(std::move(*decoded));
    }

    std::string joined;
    for (auto const& part : parts) {
        if (!joined.empty())
            joined.push_back('/');
        joined += part;
    }
    auto normalized = normalize_rel_path(joined);
    if (!normalized.ok())
        return std::nullopt;
    return std::move(normalized).value();
}

}

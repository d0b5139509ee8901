#include "agents/toml_source.h"

#include <algorithm>

namespace tarnwick::mcp::toml_source {

SourceText::SourceText(std::string_view text)
    : m_text(text)
    , m_newline("\n")
{
    // toml++ skips a byte-order mark without counting it as a column.
    std::size_t first = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    m_line_starts.push_back(first);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            m_line_starts.push_back(i + 1);
    }
    auto line_feed = text.find('\n');
    if (line_feed != std::string_view::npos && line_feed > 0 && text[line_feed - 1] == '\r')
        m_newline = "\r\n";
}

std::size_t SourceText::offset(toml::source_position position) const
{
    if (position.line == 0)
        return 0;
    std::size_t line = std::min<std::size_t>(position.line, m_line_starts.size()) - 1;
    std::size_t at = m_line_starts[line];
    for (std::size_t column = 1; column < position.column && at < m_text.size(); ++column) {
        // Step over one UTF-8 sequence: its lead byte and continuation bytes.
        ++at;
        while (at < m_text.size() && (static_cast<unsigned char>(m_text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

std::size_t SourceText::line_start(std::size_t offset) const
{
    auto it = std::upper_bound(m_line_starts.begin(), m_line_starts.end(), offset);
    return it == m_line_starts.begin() ? 0 : *(it - 1);
}

std::size_t SourceText::next_line_start(std::size_t offset) const
{
    auto line_feed = m_text.find('\n', offset);
    return line_feed == std::string_view::npos ? m_text.size() : line_feed + 1;
}

std::size_t SourceText::skip_blanks(std::size_t offset) const
{
    while (offset < m_text.size() && (m_text[offset] == ' ' || m_text[offset] == '\t'))
        ++offset;
    return offset;
}

namespace {

bool is_array_of_tables(toml::array const& array)
{
    if (array.empty())
        return false;
    return std::all_of(array.begin(), array.end(), [](toml::node const& item) {
        auto const* table = item.as_table();
        return table && !table->is_inline();
    });
}

bool same_position(toml::source_position a, toml::source_position b)
{
    return a.line == b.line && a.column == b.column;
}

// A header that makes deeper tables also makes their parents exist; those
// parents carry the header's position without being defined by it.
bool descendant_starts_at(toml::table const& table, toml::source_position position)
{
    for (auto const& [key, value] : table) {
        if (auto const* child = value.as_table()) {
            if (child->is_inline())
                continue;
            if (same_position(child->source().begin, position) || descendant_starts_at(*child, position))
                return true;
        }
        if (auto const* array = value.as_array(); array && is_array_of_tables(*array)) {
            for (auto const& item : *array) {
                if (same_position(item.source().begin, position))
                    return true;
                if (descendant_starts_at(*item.as_table(), position))
                    return true;
            }
        }
    }
    return false;
}

struct Walk {
    SourceText const& source;
    Statements& into;
};

void walk_table(Walk& walk, toml::table const& table, std::vector<std::string>& path, bool own, bool under_header);

void walk_member(Walk& walk, std::string const& key, toml::node const& node, std::size_t key_begin,
    std::vector<std::string>& path, bool own, bool under_header)
{
    path.push_back(key);
    auto const* table = node.as_table();
    auto const* array = node.as_array();
    if (table && !table->is_inline()) {
        auto form = table_form(walk.source, *table);
        if (form == TableForm::Header || form == TableForm::ArrayElement) {
            auto begin = walk.source.offset(table->source().begin);
            walk.into.headers.push_back({ path, begin, walk.source.offset(table->source().end) });
            walk_table(walk, *table, path, false, true);
        } else {
            // Dotted tables extend the statements they stand among;
            // implicit ones have none and only lead to deeper headers.
            walk_table(walk, *table, path, own && form == TableForm::Dotted, under_header);
        }
    } else if (array && is_array_of_tables(*array)) {
        for (auto const& item : *array) {
            auto begin = walk.source.offset(item.source().begin);
            walk.into.headers.push_back({ path, begin, walk.source.offset(item.source().end) });
            walk_table(walk, *item.as_table(), path, false, true);
        }
    } else {
        Leaf leaf;
        leaf.path = path;
        leaf.node = &node;
        leaf.key_begin = key_begin;
        leaf.value_begin = walk.source.offset(node.source().begin);
        leaf.value_end = walk.source.offset(node.source().end);
        leaf.own_statement = own;
        leaf.under_subtree_header = under_header;
        walk.into.leaves.push_back(std::move(leaf));
    }
    path.pop_back();
}

void walk_table(Walk& walk, toml::table const& table, std::vector<std::string>& path, bool own, bool under_header)
{
    for (auto const& [key, value] : table)
        walk_member(walk, std::string(key.str()), value, walk.source.offset(key.source().begin), path, own, under_header);
}

void sort_by_place(Statements& statements)
{
    std::sort(statements.leaves.begin(), statements.leaves.end(),
        [](Leaf const& a, Leaf const& b) { return a.value_begin < b.value_begin; });
    std::sort(statements.headers.begin(), statements.headers.end(),
        [](HeaderLine const& a, HeaderLine const& b) { return a.begin < b.begin; });
}

}

TableForm table_form(SourceText const& source, toml::table const& table)
{
    if (table.is_inline())
        return TableForm::Inline;
    auto begin = source.offset(table.source().begin);
    auto text = source.text();
    if (begin >= text.size() || text[begin] != '[')
        return TableForm::Dotted;
    if (descendant_starts_at(table, table.source().begin))
        return TableForm::Implicit;
    if (text.substr(begin).starts_with("[["))
        return TableForm::ArrayElement;
    return TableForm::Header;
}

Statements collect_statements(SourceText const& source, toml::table const& table, bool own_header)
{
    Statements statements;
    Walk walk { source, statements };
    std::vector<std::string> path;
    walk_table(walk, table, path, true, own_header);
    sort_by_place(statements);
    return statements;
}

void collect_member(SourceText const& source, std::string const& key, toml::node const& node, std::size_t key_begin,
    Statements& into)
{
    Walk walk { source, into };
    std::vector<std::string> path;
    walk_member(walk, key, node, key_begin, path, true, false);
    sort_by_place(into);
}

}

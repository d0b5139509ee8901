#pragma once

// Private to the Codex editor: the byte offsets behind toml++'s source
// positions, how each table was written, and the statements that make up
// a table, so the editor can cut and splice exactly those bytes.

#include <toml++/toml.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::mcp::toml_source {

// Maps toml++ positions (line from 1, column in code points from 1) to
// byte offsets of the text that was parsed.
class SourceText {
public:
    explicit SourceText(std::string_view text);

    std::string_view text() const { return m_text; }
    std::size_t offset(toml::source_position position) const;
    // The offset where the line holding `offset` starts.
    std::size_t line_start(std::size_t offset) const;
    // The offset just after the line feed that ends the line holding
    // `offset`, or the end of the text.
    std::size_t next_line_start(std::size_t offset) const;
    // The first offset at or after `offset` that is not a space or a tab.
    std::size_t skip_blanks(std::size_t offset) const;
    // "\r\n" when the file's first line ends that way, else "\n".
    std::string_view newline() const { return m_newline; }

private:
    std::string_view m_text;
    std::vector<std::size_t> m_line_starts;
    std::string_view m_newline;
};

enum class TableForm {
    // { … } written as a value.
    Inline,
    // Defined by its own [header] line.
    Header,
    // Made to exist by a deeper [a.b] header only; no line of its own.
    Implicit,
    // Made by dotted keys (a.b = 1) in some other table's statements.
    Dotted,
    // One [[element]] of an array of tables.
    ArrayElement,
};

// How `table` was written in the source.
[[nodiscard]] TableForm table_form(SourceText const& source, toml::table const& table);

// A key = value statement whose value is not a standard table.
struct Leaf {
    // Keys from the table that was walked down to this value.
    std::vector<std::string> path;
    toml::node const* node { nullptr };
    // The line the statement stands on (its key) and the value's bytes.
    std::size_t key_begin { 0 };
    std::size_t value_begin { 0 };
    std::size_t value_end { 0 };
    // Reached through dotted tables only, so it stands among the walked
    // table's own statements rather than under a deeper header.
    bool own_statement { false };
    // Stands under a header that belongs to the walked table's subtree.
    bool under_subtree_header { false };
};

// A [header] or [[header]] line inside the walked table's subtree.
struct HeaderLine {
    std::vector<std::string> path;
    std::size_t begin { 0 };
    std::size_t end { 0 };
};

struct Statements {
    std::vector<Leaf> leaves;
    std::vector<HeaderLine> headers;
};

// Every statement and header line below `table` (not its own header).
// `own_header` says whether `table` stands under a header of its own, so
// that its direct statements count as under the subtree's header.
[[nodiscard]] Statements collect_statements(SourceText const& source, toml::table const& table, bool own_header);

// Statements of one member `key` of a node that may be any value: the
// node's own statement when it is a plain value, else everything below it.
void collect_member(SourceText const& source, std::string const& key, toml::node const& node, std::size_t key_begin,
    Statements& into);

}

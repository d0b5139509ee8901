/*
 * Reads and edits one server entry in a TOML settings text without writing the whole document
 * anew. The parse tree decides what to change and where, while the changes themselves are queued
 * in an Editor as byte ranges of the original text. Offsets taken from the tree therefore stay
 * right until apply() splices all edits in one pass. How the user wrote the entry (inline, under a
 * header, with dotted keys or not at all) picks the editing method. The result is parsed again and
 * must read as Linked, so a layout that can't be handled ends in an error.
 */
#include "agents/codex_toml.h"

#include "agents/toml_source.h"

#include <algorithm>
#include <optional>
#include <toml++/toml.h>
#include <vector>

namespace tarnwick::mcp {

namespace {

using namespace toml_source;

// Keys taken out of the entry in whatever form they appear: plain value, dotted key or subtable.
constexpr std::string_view removed_keys[] = { "url", "bearer_token_env_var", "http_headers", "env_http_headers" };
constexpr std::string_view entry_header = "[mcp_servers.tarnwick-ossel]";

bool is_removed(std::string_view key)
{
    return std::find(std::begin(removed_keys), std::end(removed_keys), key) != std::end(removed_keys);
}

bool is_set_key(std::string_view key)
{
    return key == "command" || key == "args";
}

Expected<toml::table, Reason> parse_toml(std::string_view text)
{
    try {
        return toml::parse(text);
    } catch (toml::parse_error const& error) {
        auto where = error.source().begin;
        return Reason { "it isn't TOML (" + std::string(error.description()) + " at line " + std::to_string(where.line)
            + " column " + std::to_string(where.column) + ")" };
    }
}

// One splice: the bytes from `begin` up to but not including `end` of the original text give way
// to `text`. Equal offsets make a pure insertion, an empty `text` a pure deletion.
struct Edit {
    std::size_t begin { 0 };
    std::size_t end { 0 };
    std::string text;
};

// The editing methods queue changes and leave the source text alone; apply() builds the result and
// refuses edits that overlap.
class Editor {
public:
    Editor(SourceText const& source, std::string_view executable)
        : m_source(source)
        , m_command(toml_string(executable))
    {
    }

    // The entry's value, in the order the keys are set.
    std::string value_of(std::string_view key) const { return key == "command" ? m_command : std::string("[\"mcp\"]"); }

    void set_inline_member(toml::table const& servers);
    void rewrite_inline(toml::table const& owner, std::vector<std::string> const& prefix);
    void set_standard(toml::table const& entry, std::size_t key_begin, std::size_t key_end);
    void remove_member(std::string const& key, toml::node const& node, std::size_t key_begin);
    void add_table(toml::table const* servers);
    void replace_value(toml::node const& node, std::string text)
    {
        add(m_source.offset(node.source().begin), m_source.offset(node.source().end), std::move(text));
    }
    std::string inline_entry() const
    {
        return "{ command = " + value_of("command") + ", args = " + value_of("args") + " }";
    }

    std::optional<std::string> apply() const;

private:
    void add(std::size_t begin, std::size_t end, std::string text) { m_edits.push_back({ begin, end, std::move(text) }); }
    // Takes whole lines, from the one holding `first` through the one holding `last`, so
    // indentation and a trailing comment go with the statement and a multi-line array leaves no
    // remains.
    void remove_lines(std::size_t first, std::size_t last)
    {
        add(m_source.line_start(first), m_source.next_line_start(last), {});
    }
    void remove_all(Statements const& statements, bool (*wanted)(Leaf const&), bool (*wanted_header)(HeaderLine const&));
    // Text to put before lines inserted at `at`: a line break when the
    // text ends there without one.
    std::string lead_at(std::size_t at) const
    {
        auto text = m_source.text();
        return at == text.size() && !text.empty() && text.back() != '\n' ? std::string(m_source.newline()) : std::string();
    }
    std::size_t skip_space(std::size_t at) const
    {
        auto text = m_source.text();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
        return at;
    }

    // Held by reference, so the SourceText must outlive the editor.
    SourceText const& m_source;
    std::string m_command;
    std::vector<Edit> m_edits;
};

// Copies the untouched text before each edit, then its replacement. For `a = 1` with bytes 4 to 5
// replaced by `27`, `out` gets `a = `, then `27`, then the empty rest.
std::optional<std::string> Editor::apply() const
{
    auto edits = m_edits;
    // At equal starts the shorter range comes first, so an insertion lands before a deletion
    // beginning at the same offset, as when a new header goes in front of a subtable header that
    // is itself removed. The other way round, the insertion would start before `at` and be
    // refused. Stable sorting keeps insertions at one offset in queue order.
    std::stable_sort(edits.begin(), edits.end(),
        [](Edit const& a, Edit const& b) { return a.begin != b.begin ? a.begin < b.begin : a.end < b.end; });
    auto text = m_source.text();
    std::string out;
    std::size_t at = 0;
    for (auto const& edit : edits) {
        // An edit starting before `at` overlaps the previous one, and one past the end has no text
        // to replace; neither gives a partial result.
        if (edit.begin < at || edit.end < edit.begin || edit.end > text.size())
            return std::nullopt;
        out.append(text.substr(at, edit.begin - at));
        out += edit.text;
        at = edit.end;
    }
    out.append(text.substr(at));
    return out;
}

// Adds the entry to an inline `mcp_servers` that lacks it. An empty table is replaced whole,
// because with no member to follow, the leading comma would be invalid TOML.
void Editor::set_inline_member(toml::table const& servers)
{
    auto member = "tarnwick-ossel = " + inline_entry();
    auto statements = collect_statements(m_source, servers, false);
    if (statements.leaves.empty()) {
        replace_value(servers, "{ " + member + " }");
        return;
    }
    // The end of the last member by position, so the result doesn't depend on the order of the
    // leaves.
    auto end = std::max_element(statements.leaves.begin(), statements.leaves.end(), [](Leaf const& a, Leaf const& b) {
        return a.value_end < b.value_end;
    })->value_end;
    add(end, end, ", " + member);
}

// Inline tables sit on one line and hold no comments between their
// members, so the owner is written anew from its members' own text.
void Editor::rewrite_inline(toml::table const& owner, std::vector<std::string> const& prefix)
{
    // `prefix` is empty when the owner is the entry itself, and holds the entry's name when the
    // owner is an inline `mcp_servers` with members such as `tarnwick-ossel.command`. With the
    // executable /bin/t, the entry `{ url = "u", command = "old" }` loses `url`, has its command
    // replaced and gains args at index 1: `{ command = "/bin/t", args = ["mcp"] }`.
    auto statements = collect_statements(m_source, owner, false);
    auto text = m_source.text();
    std::vector<std::string> members;
    std::optional<std::size_t> insert_at;
    bool set_command = false;
    bool set_args = false;
    // Starts just past the opening brace; each round moves `at` past one member and its comma.
    // This needs the leaves in source order, or a segment would begin at the wrong member.
    std::size_t at = m_source.offset(owner.source().begin) + 1;
    for (auto const& leaf : statements.leaves) {
        auto start = skip_space(at);
        auto segment = text.substr(start, leaf.value_end - start);
        auto after = skip_space(leaf.value_end);
        at = after < text.size() && text[after] == ',' ? after + 1 : after;

        bool in_entry = leaf.path.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), leaf.path.begin());
        if (!in_entry) {
            members.emplace_back(segment);
            continue;
        }
        auto const& key = leaf.path[prefix.size()];
        bool direct = leaf.path.size() == prefix.size() + 1;
        if (is_set_key(key) && direct) {
            members.push_back(std::string(text.substr(start, leaf.value_begin - start)) + value_of(key));
            (key == "command" ? set_command : set_args) = true;
        } else if (!is_removed(key) && !is_set_key(key)) {
            // A member that reaches neither branch is dropped: a removed key, or a dotted
            // `command.x` or `args.x`, which would clash with the plain value added below.
            members.emplace_back(segment);
        }
        // Set for dropped members too, so when the entry's last member goes, the new keys still
        // take its place among the owner's members.
        insert_at = members.size();
    }
    std::string key_prefix;
    for (auto const& key : prefix)
        key_prefix += key + ".";
    std::vector<std::string> added;
    if (!set_command)
        added.push_back(key_prefix + "command = " + value_of("command"));
    if (!set_args)
        added.push_back(key_prefix + "args = " + value_of("args"));
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(insert_at.value_or(members.size())), added.begin(), added.end());

    std::string rebuilt = "{ ";
    for (std::size_t i = 0; i < members.size(); ++i)
        rebuilt += (i ? ", " : "") + members[i];
    rebuilt += " }";
    replace_value(owner, std::move(rebuilt));
}

// Updates an entry that isn't inline: `command` and `args` are replaced where they stand, unwanted
// statements are removed, and missing keys are added in the style the entry already uses.
// `key_begin` and `key_end` bound the entry's own key in the source.
void Editor::set_standard(toml::table const& entry, std::size_t key_begin, std::size_t key_end)
{
    auto form = table_form(m_source, entry);
    auto statements = collect_statements(m_source, entry, form == TableForm::Header);
    auto text = m_source.text();
    bool set_command = false;
    bool set_args = false;
    Leaf const* first_own = nullptr;
    Leaf const* last_own = nullptr;
    for (auto const& leaf : statements.leaves) {
        if (leaf.own_statement) {
            first_own = first_own ? first_own : &leaf;
            if (!last_own || leaf.value_end > last_own->value_end)
                last_own = &leaf;
        }
        auto const& key = leaf.path.front();
        if (is_set_key(key) && leaf.path.size() == 1) {
            add(leaf.value_begin, leaf.value_end, value_of(key));
            (key == "command" ? set_command : set_args) = true;
        } else if (is_removed(key) || is_set_key(key)) {
            // Also catches `command.x = 1`: while command is a table, it can't be set to a string.
            remove_lines(leaf.key_begin, leaf.value_end);
        }
    }
    // A removed key can be a subtable such as `[mcp_servers.tarnwick-ossel.http_headers]`. Its
    // leaves went above; the header line must go too, or an empty table would remain.
    for (auto const& header : statements.headers) {
        auto const& key = header.path.front();
        if (is_removed(key) || is_set_key(key))
            remove_lines(header.begin, header.end);
    }
    if (set_command && set_args)
        return;

    std::string prefix;
    std::string indent;
    std::size_t at = 0;
    // An early return in this branch leaves a key unset, which the Linked check in
    // codex_config_text then turns into an error.
    if (form == TableForm::Dotted) {
        // The new keys repeat the dotted path the entry's own statements use.
        if (!first_own || m_source.line_start(first_own->key_begin) != m_source.line_start(key_begin))
            return;
        auto line = m_source.line_start(first_own->key_begin);
        auto start = m_source.skip_blanks(line);
        indent = text.substr(line, start - line);
        // For `mcp_servers.tarnwick-ossel.env.A = "1"` this yields `mcp_servers.tarnwick-ossel.`,
        // and under a `[mcp_servers]` header just `tarnwick-ossel.`, with any quotes kept.
        prefix = std::string(text.substr(start, key_end - start)) + ".";
        at = m_source.next_line_start(last_own->value_end);
    } else if (form == TableForm::Header) {
        if (last_own) {
            auto line = m_source.line_start(last_own->key_begin);
            indent = text.substr(line, m_source.skip_blanks(line) - line);
            at = m_source.next_line_start(last_own->value_end);
        } else {
            // With no statement of its own to follow, the entry gets its keys straight after its
            // header line; further down they could fall into a subtable.
            at = m_source.next_line_start(m_source.offset(entry.source().end));
        }
    }

    auto newline = std::string(m_source.newline());
    std::string lines;
    if (!set_command)
        lines += indent + prefix + "command = " + value_of("command") + newline;
    if (!set_args)
        lines += indent + prefix + "args = " + value_of("args") + newline;
    if (form == TableForm::Implicit) {
        // The entry exists only through deeper headers: give it its own
        // header just before the first of them.
        at = m_source.line_start(m_source.offset(entry.source().begin));
        add(at, at, std::string(entry_header) + newline + lines + newline);
        return;
    }
    add(at, at, lead_at(at) + lines);
}

void Editor::remove_all(Statements const& statements, bool (*wanted)(Leaf const&), bool (*wanted_header)(HeaderLine const&))
{
    for (auto const& leaf : statements.leaves) {
        if (wanted(leaf))
            remove_lines(leaf.key_begin, leaf.value_end);
    }
    for (auto const& header : statements.headers) {
        if (wanted_header(header))
            remove_lines(header.begin, header.end);
    }
}

// Used when the entry's name holds something other than a table, such as a string or an array of
// tables. All its statements and headers have to go, because TOML forbids add_table's header from
// defining the name a second time.
void Editor::remove_member(std::string const& key, toml::node const& node, std::size_t key_begin)
{
    Statements statements;
    collect_member(m_source, key, node, key_begin, statements);
    remove_all(statements, [](Leaf const&) { return true; }, [](HeaderLine const&) { return true; });
}

void Editor::add_table(toml::table const* servers)
{
    auto text = m_source.text();
    auto newline = std::string(m_source.newline());
    auto block = std::string(entry_header) + newline + "command = " + value_of("command") + newline + "args = " + value_of("args")
        + newline;

    // The new header goes right after the last line of `mcp_servers` when
    // that line stands under one of its headers, so nothing that follows
    // changes table; otherwise at the end of the file.
    std::optional<std::size_t> at;
    if (servers) {
        auto form = table_form(m_source, *servers);
        auto statements = collect_statements(m_source, *servers, form == TableForm::Header);
        // Finds where `mcp_servers` last appears and whether that is under a header. A root-level
        // `mcp_servers.other.command = "x"` doesn't qualify: a header placed after it would pull
        // the root keys that follow into the new entry.
        std::size_t last_end = 0;
        bool last_under_header = false;
        if (form == TableForm::Header) {
            last_end = m_source.offset(servers->source().end);
            last_under_header = true;
        }
        for (auto const& leaf : statements.leaves) {
            if (leaf.value_end >= last_end) {
                last_end = leaf.value_end;
                last_under_header = leaf.under_subtree_header;
            }
        }
        for (auto const& header : statements.headers) {
            if (header.end >= last_end) {
                last_end = header.end;
                last_under_header = true;
            }
        }
        if (last_under_header)
            at = m_source.next_line_start(last_end);
    }
    if (at && *at < text.size()) {
        bool blank_follows = text[*at] == '\n' || text[*at] == '\r';
        add(*at, *at, newline + block + (blank_follows ? "" : newline));
        return;
    }
    // For a file holding `a = 1` without a final line break, the lead is two line breaks: one ends
    // that line, the other leaves a blank one.
    std::string lead = lead_at(text.size());
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos)
        lead += newline;
    add(text.size(), text.size(), lead + block);
}

}

std::string toml_string(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : text) {
        // Unsigned, because a plain char may be negative for UTF-8 bytes, which would then pass
        // the `< 0x20` test and be escaped as control characters.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

// A name that holds something other than a table counts as Elsewhere, which codex_config_text can
// replace; an `mcp_servers` that isn't a table is an error for both functions.
Expected<AgentLink, Reason> codex_link(std::string_view text, std::string_view executable)
{
    auto document = parse_toml(text);
    if (!document.ok())
        return document.error();
    auto const* servers_node = document.value().get("mcp_servers");
    if (!servers_node)
        return AgentLink::Missing;
    auto const* servers = servers_node->as_table();
    if (!servers)
        return Reason { "its mcp_servers isn't a table" };
    auto const* entry_node = servers->get(server_name);
    if (!entry_node)
        return AgentLink::Missing;
    auto const* entry = entry_node->as_table();
    if (!entry)
        return AgentLink::Elsewhere;
    // A view into `document`, so the tree has to stay alive until command_link returns. Empty when
    // the key is missing or isn't a string.
    std::optional<std::string_view> command;
    if (auto const* found = entry->get("command"); found && found->is_string())
        command = found->as_string()->get();
    std::optional<std::vector<std::optional<std::string>>> args;
    if (auto const* found = entry->get("args"); found && found->is_array()) {
        args.emplace();
        // Items that aren't strings keep a slot as nullopt, so `["mcp", 1]` counts as two
        // arguments and doesn't pass for `["mcp"]`.
        for (auto const& item : *found->as_array())
            args->push_back(item.is_string() ? std::optional<std::string>(item.as_string()->get()) : std::nullopt);
    }
    return command_link(command, args, executable);
}

Expected<std::string, Reason> codex_config_text(std::string_view text, std::string_view executable)
{
    auto document = parse_toml(text);
    if (!document.ok())
        return document.error();
    SourceText source(text);
    Editor editor(source, executable);

    auto const* servers_node = document.value().get("mcp_servers");
    if (!servers_node) {
        editor.add_table(nullptr);
    } else {
        auto const* servers = servers_node->as_table();
        if (!servers)
            return Reason { "its mcp_servers isn't a table" };
        auto found = servers->find(server_name);
        toml::node const* entry = found == servers->end() ? nullptr : &found->second;
        auto const* entry_table = entry ? entry->as_table() : nullptr;
        // Inline cases come first: an inline entry is rewritten by itself wherever it stands, and
        // an inline `mcp_servers` can't be extended by a header, so its changes stay within the
        // braces.
        if (entry_table && entry_table->is_inline()) {
            editor.rewrite_inline(*entry_table, {});
        } else if (servers->is_inline()) {
            if (entry_table)
                editor.rewrite_inline(*servers, { std::string(server_name) });
            else if (entry)
                editor.replace_value(*entry, editor.inline_entry());
            else
                editor.set_inline_member(*servers);
        } else if (entry_table) {
            auto key = found->first.source();
            editor.set_standard(*entry_table, source.offset(key.begin), source.offset(key.end));
        } else {
            if (entry)
                editor.remove_member(std::string(server_name), *entry, source.offset(found->first.source().begin));
            editor.add_table(servers);
        }
    }

    auto edited = editor.apply();
    if (!edited)
        return Reason { "its mcp_servers couldn't be edited in place" };
    // The splice works on positions, so check the outcome as a reader would.
    auto check = codex_link(*edited, executable);
    if (!check.ok())
        return Reason { "the edited text wasn't valid TOML (" + check.error().message + ")" };
    if (check.value() != AgentLink::Linked)
        return Reason { "its mcp_servers couldn't be edited in place" };
    return std::move(*edited);
}

}

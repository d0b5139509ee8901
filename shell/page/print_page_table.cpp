// Writes the page's side of the page table (ui/src/host/page_table.ts):
// the typed wrappers of the shell's commands and the names of every
// command and event, so the page cannot drift from what the program
// answers and sends.
//
//   tarnwick-page-table             prints the TypeScript
//   tarnwick-page-table --write F   writes it to F
//   tarnwick-page-table --check F   fails, naming the first differing line,
//                                   unless F holds exactly that text

#include "checked_text.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ShellCommand {
    std::string_view name;
    std::string_view arguments;
    std::string_view answer;
};

struct Event {
    std::string_view identifier;
    std::string_view name;
    std::string_view sender;
};

constexpr ShellCommand shell_commands[] = {
#define SHELL_COMMAND(name, state, arguments, answer) { #name, arguments, answer },
#include "page_table.def"
};

constexpr std::string_view window_commands[] = {
#define WINDOW_COMMAND(name) #name,
#include "page_table.def"
};

constexpr std::string_view capture_commands[] = {
#define CAPTURE_COMMAND(name) #name,
#include "page_table.def"
};

constexpr Event events[] = {
#define PAGE_EVENT(identifier, name, sender) { #identifier, name, #sender },
#include "page_table.def"
};

// The generic types TypeScript has itself, which nothing imports.
constexpr std::string_view builtin_types[] = { "Array", "Partial", "Readonly", "Record" };

struct Argument {
    std::string key;
    std::string type;
};

std::string trimmed(std::string_view text)
{
    auto const first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    auto const last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// "key: type; key: type" in row order.
std::vector<Argument> arguments_of(std::string_view list)
{
    std::vector<Argument> out;
    while (!list.empty()) {
        auto const end = list.find(';');
        auto const one = list.substr(0, end);
        auto const colon = one.find(':');
        out.push_back({ trimmed(one.substr(0, colon)), trimmed(one.substr(colon + 1)) });
        list = end == std::string_view::npos ? std::string_view {} : list.substr(end + 1);
    }
    return out;
}

bool is_identifier_character(char c)
{
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::vector<std::string> identifiers_of(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!is_identifier_character(text[at])) {
            ++at;
            continue;
        }
        auto const start = at;
        while (at < text.size() && is_identifier_character(text[at]))
            ++at;
        out.emplace_back(text.substr(start, at - start));
    }
    return out;
}

bool is_builtin_type(std::string_view name)
{
    for (auto const builtin : builtin_types) {
        if (builtin == name)
            return true;
    }
    return false;
}

struct Imports {
    std::set<std::string> decode { "type Answer", "type Decoder" };
    std::set<std::string> types;
    std::set<std::string> json { "type Json" };
};

// Decoders named decode_… and the capitalised types come from types.ts,
// the other decoders from decode.ts.
Imports imports_of_wrappers()
{
    Imports imports;
    for (auto const& command : shell_commands) {
        if (command.answer.empty())
            continue;
        for (auto const& name : identifiers_of(command.answer))
            (name.starts_with("decode_") ? imports.types : imports.decode).insert(name);
        for (auto const& argument : arguments_of(command.arguments)) {
            for (auto const& name : identifiers_of(argument.type)) {
                if (name[0] < 'A' || name[0] > 'Z' || is_builtin_type(name))
                    continue;
                (name == "Json" ? imports.json : imports.types).insert("type " + name);
            }
        }
    }
    return imports;
}

// TypeScript orders `type X` among the other names by X.
std::string import_line(std::set<std::string> const& names, std::string_view from)
{
    std::vector<std::string> sorted(names.begin(), names.end());
    auto const key = [](std::string const& name) { return name.starts_with("type ") ? name.substr(5) : name; };
    std::sort(sorted.begin(), sorted.end(), [&](auto const& a, auto const& b) { return key(a) < key(b); });
    bool const only_types = std::all_of(sorted.begin(), sorted.end(), [](auto const& name) { return name.starts_with("type "); });
    std::string line = only_types ? "import type { " : "import { ";
    for (std::size_t i = 0; i < sorted.size(); ++i)
        line += (i ? ", " : "") + (only_types ? key(sorted[i]) : sorted[i]);
    return line + " } from '" + std::string(from) + "';\n";
}

void write_wrapper(std::ostream& out, ShellCommand const& command)
{
    auto const arguments = arguments_of(command.arguments);
    out << "    " << command.name << ": (";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        out << (i ? ", " : "") << arguments[i].key << ": " << arguments[i].type;
    out << ") => call('" << command.name << "', {";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        out << (i ? ", " : " ") << arguments[i].key;
    out << (arguments.empty() ? "" : " ") << "}, " << command.answer << "),\n";
}

template<typename Range, typename Name>
void write_names(std::ostream& out, std::string_view constant, std::string_view type, Range const& range, Name name)
{
    out << "export const " << constant << " = [";
    bool first = true;
    for (auto const& item : range) {
        out << (first ? "" : ", ") << "'" << name(item) << "'";
        first = false;
    }
    out << "] as const;\n";
    out << "export type " << type << " = typeof " << constant << "[number];\n";
}

std::string page_table_text()
{
    std::ostringstream out;
    out << "// Written by tarnwick-page-table from shell/page/page_table.def, the one\n"
           "// table of what the page can ask of the program and hear from it; CTest's\n"
           "// shell_page_table fails when this file differs. After changing a row:\n"
           "//   build/shell/tarnwick-page-table --write ui/src/host/page_table.ts\n\n";
    auto const imports = imports_of_wrappers();
    out << import_line(imports.decode, "./decode");
    out << import_line(imports.json, "./json_text");
    out << import_line(imports.types, "./types");
    out << "\ntype Call = <T>(name: string, args: { [key: string]: Json }, answer: Decoder<T>) => Promise<Answer<T>>;\n\n";
    out << "/** The shell's commands, by name, with their arguments and answers. */\n";
    out << "export function shell_command_wrappers(call: Call) {\n  return {\n";
    for (auto const& command : shell_commands) {
        if (!command.answer.empty())
            write_wrapper(out, command);
    }
    out << "  };\n}\n\n";
    out << "/** Every command of the shell's table, in its order. */\n";
    write_names(out, "shell_command_names", "ShellCommand", shell_commands, [](ShellCommand const& c) { return c.name; });
    out << "\n/** The commands the window runs itself, sent as \"window:<name>\". */\n";
    write_names(out, "window_command_names", "WindowCommand", window_commands, [](std::string_view c) { return c; });
    out << "\n/** The commands of the window's own microphone, sent as \"capture:<name>\". */\n";
    write_names(out, "capture_command_names", "CaptureCommand", capture_commands, [](std::string_view c) { return c; });
    out << "\n/** Every event the page hears, by the name it is sent under. */\n";
    out << "export const page_events = {\n";
    for (auto const& event : events)
        out << "  " << event.identifier << ": '" << event.name << "',\n";
    out << "} as const;\n\n";
    out << "/** The events the shell sends, in the table's order. */\n";
    std::vector<Event> shell_events;
    for (auto const& event : events) {
        if (event.sender == "Shell")
            shell_events.push_back(event);
    }
    write_names(out, "shell_event_names", "ShellEvent", shell_events, [](Event const& e) { return e.name; });
    return out.str();
}

}

int main(int argc, char** argv)
{
    return tarnwick::checked_text::run(page_table_text(), "tarnwick-page-table", "the page table", argc, argv);
}

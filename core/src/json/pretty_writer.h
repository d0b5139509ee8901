#pragma once

// The two-space pretty form written a piece at a time, for record writers
// that would otherwise build a whole Value only to write it out. The calls
// describe a value; the bytes are those write(value, Style::Pretty) gives
// for it.

#include "json/json.h"
#include "json/sink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::json {

class PrettyWriter {
public:
    // Appends to `out`, which holds the whole text once the writer is gone.
    // `expected` is a guess at the written length.
    PrettyWriter(std::string& out, std::size_t expected);

    // Both forms at once, as a tool result carries an answer: `quoted` gets
    // the pretty text as it stands between the quotes of a string literal,
    // `compact` the compact text; the bytes are those write_string of the
    // pretty text (without its quotes) and write(value) give.
    struct TwoForms {
        std::string& quoted;
        std::string& compact;
    };
    PrettyWriter(TwoForms out, std::size_t expected);
    PrettyWriter(PrettyWriter const&) = delete;
    PrettyWriter& operator=(PrettyWriter const&) = delete;

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // Inside an object: the key of the value the next call writes.
    void key(std::string_view name);

    void string(std::string_view text);
    void number(std::uint64_t number);
    // As a float: "4.0", and null when not finite.
    void number(double number);
    void boolean(bool value);
    void value(Value const& value);

private:
    // Before a value or a key: the comma and line that separate it from
    // the one before, unless it is the value of the key just written.
    void before_item();
    void open(char bracket);
    void close(char bracket);
    void put(char c);
    void new_line();
    // A string literal, or a number's text: the compact form's bytes as
    // they stand, the quoted form's escaped.
    void literal(std::string_view text);
    void number_text(Number const& number);

    detail::Sink m_sink;
    // Present when both forms are written; m_sink then has the quoted one.
    std::optional<detail::Sink> m_compact;
    // For every open container, whether it holds anything yet.
    std::vector<bool> m_filled;
    bool m_after_key { false };
};

// The value that `write` describes to the writer it is handed, read back
// from the text written: for a caller that needs as a value what has one
// writer, a piecewise one. Every text comes back as valid UTF-8, as the
// writer writes it.
[[nodiscard]] Value written_value(std::function<void(PrettyWriter&)> const& write);

}

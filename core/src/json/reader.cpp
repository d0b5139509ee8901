#include "json/json.h"

#include "json/cursor.h"

#include "json/float_text.h"
#include "json/plain_run.h"
#include "util/ascii.h"
#include "util/percent_decode.h"
#include "util/utf8.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <optional>

namespace tarnwick::json {

namespace {

// Messages in the wording of the Rust serde_json reader, whose texts the
// program's users and agents already see quoted in documentation.
constexpr char const* eof_value = "EOF while parsing a value";
constexpr char const* eof_list = "EOF while parsing a list";
constexpr char const* eof_object = "EOF while parsing an object";
constexpr char const* eof_string = "EOF while parsing a string";
constexpr char const* expected_colon = "expected `:`";
constexpr char const* expected_list_comma = "expected `,` or `]`";
constexpr char const* expected_object_comma = "expected `,` or `}`";
constexpr char const* expected_ident = "expected ident";
constexpr char const* expected_value = "expected value";
constexpr char const* invalid_escape = "invalid escape";
constexpr char const* invalid_number = "invalid number";
constexpr char const* number_out_of_range = "number out of range";
constexpr char const* invalid_code_point = "invalid unicode code point";
constexpr char const* control_character = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr char const* key_not_string = "key must be a string";
constexpr char const* lone_surrogate = "lone leading surrogate in hex escape";
constexpr char const* trailing_comma = "trailing comma";
constexpr char const* trailing_characters = "trailing characters";
constexpr char const* end_of_hex_escape = "unexpected end of hex escape";
constexpr char const* recursion_limit = "recursion limit exceeded";

// Container levels allowed: an opening bracket that would make the 128th
// open level is refused, as the reader whose messages these are does.
constexpr int depth_limit = 128;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

void append_code_point(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}

namespace detail {

class Reader {
public:
    explicit Reader(std::string_view text)
        : m_begin(text.data())
        , m_end(text.data() + text.size())
        , m_at(text.data())
        , m_line_start(text.data())
    {
    }

    Result<Value> read()
    {
        Value value;
        if (!parse_value(value))
            return std::move(*m_error);
        if (skip_white_space()) {
            peek_error(trailing_characters);
            return std::move(*m_error);
        }
        return value;
    }

    // --- piecewise reading, for Cursor ------------------------------------

    std::optional<Type> peek_type()
    {
        if (!skip_white_space())
            return std::nullopt;
        switch (*m_at) {
        case 'n':
            return Type::Null;
        case 't':
        case 'f':
            return Type::Bool;
        case '"':
            return Type::String;
        case '[':
            return Type::Array;
        case '{':
            return Type::Object;
        default:
            if (*m_at == '-' || is_digit(*m_at))
                return Type::Number;
            return std::nullopt;
        }
    }

    // Enters the container that must come next.
    bool open(char bracket)
    {
        if (!skip_white_space() || *m_at != bracket)
            return false;
        if (!enter())
            return false;
        ++m_at;
        return true;
    }

    enum class Next { Item, Closed, Failed };

    // At the head of each item of the innermost open container: passes the
    // comma before any but the first, or the closing bracket.
    Next next_item(bool first, char close)
    {
        bool const list = close == ']';
        if (!skip_white_space())
            return failed(peek_error(list ? eof_list : eof_object));
        if (*m_at == close) {
            ++m_at;
            ++m_depth_left;
            return Next::Closed;
        }
        if (!first) {
            if (*m_at != ',')
                return failed(peek_error(list ? expected_list_comma : expected_object_comma));
            ++m_at;
            if (!skip_white_space())
                return failed(peek_error(eof_value));
            if (*m_at == close)
                return failed(peek_error(trailing_comma));
        }
        return Next::Item;
    }

    // A member's key and colon; leaves the reader at its value.
    bool member_key(std::string& key)
    {
        if (*m_at != '"')
            return peek_error(key_not_string);
        ++m_at;
        key.clear();
        if (!parse_string(key))
            return false;
        if (!skip_white_space())
            return peek_error(eof_object);
        if (*m_at != ':')
            return peek_error(expected_colon);
        ++m_at;
        return true;
    }

    // A string that must come next.
    bool string_value(std::string& out)
    {
        if (!skip_white_space() || *m_at != '"')
            return false;
        ++m_at;
        out.clear();
        return parse_string(out);
    }

    bool any_value(Value& out) { return parse_value(out); }

    bool only_space_left() { return !skip_white_space(); }

private:
    static Next failed(bool) { return Next::Failed; }

    // --- positions --------------------------------------------------------

    // Line and column after the bytes before `at` were read: the column of
    // the last byte read, 0 at the start of a line.
    Position position_of(char const* at) const
    {
        std::uint32_t line = m_line;
        char const* line_start = m_line_start;
        for (char const* p = m_line_start; p < at; ++p) {
            if (*p == '\n') {
                ++line;
                line_start = p + 1;
            }
        }
        return { line, static_cast<std::uint32_t>(at - line_start) };
    }

    // Where the last byte read stands; newlines are only met in white
    // space, which keeps m_line and m_line_start current.
    Position here() const
    {
        return { m_line, static_cast<std::uint32_t>(m_at - m_line_start) };
    }

    bool fail(char const* message, char const* at)
    {
        m_error = Error { message, position_of(at) };
        return false;
    }

    // A failure found on the byte just read.
    bool error(char const* message) { return fail(message, m_at); }

    // A failure found on the next byte, not yet read.
    bool peek_error(char const* message) { return fail(message, m_at < m_end ? m_at + 1 : m_end); }

    // --- scanning ---------------------------------------------------------

    // Skips white space; true when a byte follows.
    bool skip_white_space()
    {
        while (m_at < m_end) {
            char c = *m_at;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++m_at;
                continue;
            }
            if (c == '\n') {
                ++m_at;
                ++m_line;
                m_line_start = m_at;
                skip_indent();
                continue;
            }
            return true;
        }
        return false;
    }

    // Pretty-written text is mostly indentation after each line feed; it is
    // passed a word at a time.
    void skip_indent()
    {
        constexpr std::uint64_t spaces = 0x2020202020202020ULL;
        while (m_end - m_at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_at, 8);
            std::uint64_t other = word ^ spaces;
            if (other == 0) {
                m_at += 8;
                continue;
            }
            // The first byte in memory is the lowest on little-endian.
            if constexpr (words_are_little_endian)
                m_at += std::countr_zero(other) / 8;
            return;
        }
    }

    // Scalars never push onto the shared stacks, so they can be read in
    // place there; a container is read aside and moved in, since its own
    // children may reallocate the stack under it.
    static bool starts_container(char c) { return c == '[' || c == '{'; }

    bool parse_value(Value& out)
    {
        if (!skip_white_space())
            return peek_error(eof_value);
        switch (*m_at) {
        case 'n':
            ++m_at;
            if (!parse_ident("ull"))
                return false;
            out = Value();
            break;
        case 't':
            ++m_at;
            if (!parse_ident("rue"))
                return false;
            out = Value(true);
            break;
        case 'f':
            ++m_at;
            if (!parse_ident("alse"))
                return false;
            out = Value(false);
            break;
        case '-':
            ++m_at;
            if (!parse_number(out, false))
                return false;
            break;
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            if (!parse_number(out, true))
                return false;
            break;
        case '"':
            ++m_at;
            // Read straight into the value's own string: no second copy.
            out = Value(std::string());
            if (!parse_string(out.as_string()))
                return false;
            break;
        case '[':
            return parse_array(out);
        case '{':
            return parse_object(out);
        default:
            return peek_error(expected_value);
        }
        out.set_end(here());
        return true;
    }

    bool parse_ident(char const* rest)
    {
        for (; *rest; ++rest) {
            if (m_at == m_end)
                return error(eof_value);
            if (*m_at++ != *rest)
                return error(expected_ident);
        }
        return true;
    }

    bool enter()
    {
        if (--m_depth_left == 0)
            return peek_error(recursion_limit);
        return true;
    }

    // Elements and members are gathered on one stack shared by all levels
    // and moved into a vector of the exact size when the container closes,
    // so each container allocates once instead of growing.
    bool parse_array(Value& out)
    {
        if (!enter())
            return false;
        ++m_at;
        std::size_t const mark = m_values.size();
        bool first = true;
        while (true) {
            if (!skip_white_space())
                return peek_error(eof_list);
            if (*m_at == ']')
                break;
            if (!first) {
                if (*m_at != ',')
                    return peek_error(expected_list_comma);
                ++m_at;
                if (!skip_white_space())
                    return peek_error(eof_value);
                if (*m_at == ']')
                    return peek_error(trailing_comma);
            }
            first = false;
            if (!skip_white_space())
                return peek_error(eof_value);
            if (starts_container(*m_at)) {
                Value element;
                if (!parse_value(element))
                    return false;
                m_values.push_back(std::move(element));
                continue;
            }
            m_values.emplace_back();
            if (!parse_value(m_values.back()))
                return false;
        }
        ++m_at;
        ++m_depth_left;
        Array elements(std::make_move_iterator(m_values.begin() + static_cast<std::ptrdiff_t>(mark)), std::make_move_iterator(m_values.end()));
        m_values.resize(mark);
        out = Value(std::move(elements));
        out.set_end(here());
        return true;
    }

    bool parse_object(Value& out)
    {
        if (!enter())
            return false;
        ++m_at;
        std::size_t const mark = m_members.size();
        bool first = true;
        while (true) {
            if (!skip_white_space())
                return peek_error(eof_object);
            if (*m_at == '}')
                break;
            if (!first) {
                if (*m_at != ',')
                    return peek_error(expected_object_comma);
                ++m_at;
                if (!skip_white_space())
                    return peek_error(eof_value);
                if (*m_at == '}')
                    return peek_error(trailing_comma);
            }
            first = false;
            if (*m_at != '"')
                return peek_error(key_not_string);
            ++m_at;
            std::size_t const index = m_members.size();
            m_members.emplace_back();
            if (!parse_string(m_members[index].key))
                return false;
            m_members[index].key_end = here();
            if (!skip_white_space())
                return peek_error(eof_object);
            if (*m_at != ':')
                return peek_error(expected_colon);
            ++m_at;
            if (!skip_white_space())
                return peek_error(eof_value);
            char const* value_start = m_at;
            if (starts_container(*m_at)) {
                Value nested;
                if (!parse_value(nested))
                    return false;
                m_members[index].value = std::move(nested);
            } else if (!parse_value(m_members[index].value)) {
                return false;
            }
            Member& member = m_members[index];
            member.value_offset = static_cast<std::size_t>(value_start - m_begin);
            member.value_length = static_cast<std::size_t>(m_at - value_start);
        }
        ++m_at;
        ++m_depth_left;
        Object members(std::make_move_iterator(m_members.begin() + static_cast<std::ptrdiff_t>(mark)), std::make_move_iterator(m_members.end()));
        m_members.resize(mark);
        out = Value(std::move(members));
        out.set_end(here());
        return true;
    }

    // --- numbers ----------------------------------------------------------

    // At the first digit (after any minus sign). Follows the grammar
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? with the failure
    // places of the reader whose messages these are.
    bool parse_number(Value& out, bool positive)
    {
        char const* start = positive ? m_at : m_at - 1;
        if (m_at == m_end)
            return error(eof_value);
        char first = *m_at++;
        std::uint64_t significand = 0;
        bool too_long = false;
        if (first == '0') {
            if (m_at < m_end && is_digit(*m_at))
                return peek_error(invalid_number);
        } else if (first >= '1' && first <= '9') {
            significand = static_cast<std::uint64_t>(first - '0');
            while (m_at < m_end && is_digit(*m_at)) {
                auto digit = static_cast<std::uint64_t>(*m_at - '0');
                if (!too_long && significand > (UINT64_MAX - digit) / 10)
                    too_long = true;
                if (!too_long)
                    significand = significand * 10 + digit;
                ++m_at;
            }
        } else {
            return error(invalid_number);
        }

        bool is_float = too_long;
        if (m_at < m_end && *m_at == '.') {
            is_float = true;
            ++m_at;
            char const* digits = m_at;
            while (m_at < m_end && is_digit(*m_at))
                ++m_at;
            if (m_at == digits)
                return m_at < m_end ? peek_error(invalid_number) : peek_error(eof_value);
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            is_float = true;
            ++m_at;
            bool positive_exponent = true;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-')) {
                positive_exponent = *m_at == '+';
                ++m_at;
            }
            if (m_at == m_end)
                return error(eof_value);
            if (!is_digit(*m_at++))
                return error(invalid_number);
            // An exponent past 32 bits is out of range at the digit that
            // overflows it, unless the number is zero or the exponent
            // negative (then the value is a zero).
            std::int64_t exponent = m_at[-1] - '0';
            while (m_at < m_end && is_digit(*m_at)) {
                exponent = exponent * 10 + (*m_at - '0');
                ++m_at;
                if (exponent > INT32_MAX) {
                    if (positive_exponent && !all_zero_digits(start, m_at))
                        return error(number_out_of_range);
                    while (m_at < m_end && is_digit(*m_at))
                        ++m_at;
                    break;
                }
            }
        }

        if (!is_float) {
            if (positive) {
                out = Value(Number::from_unsigned(significand));
                return true;
            }
            // "-0" is kept as the float -0.0, so its sign survives.
            if (significand == 0) {
                out = Value(Number::from_float(-0.0));
                return true;
            }
            if (significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
                out = Value(Number::from_signed(static_cast<std::int64_t>(0 - significand)));
                return true;
            }
        }

        double value = 0;
        if (!float_text::parse(std::string_view(start, static_cast<std::size_t>(m_at - start)), value))
            return error(number_out_of_range);
        out = Value(Number::from_float(value));
        return true;
    }

    static bool all_zero_digits(char const* start, char const* end)
    {
        for (char const* p = start; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p >= '1' && *p <= '9')
                return false;
        }
        return true;
    }

    // --- strings ----------------------------------------------------------

    // After the opening quote; leaves m_at after the closing quote.
    bool parse_string(std::string& out)
    {
        bool bad_utf8 = false;
        char const* run = m_at;
        while (true) {
            m_at = skip_plain_run(m_at, m_end);
            if (m_at == m_end)
                return error(eof_string);
            auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                out.append(run, static_cast<std::size_t>(m_at - run));
                ++m_at;
                // Broken UTF-8 is reported once the whole string was read,
                // so a fault earlier in the reading order wins.
                if (bad_utf8)
                    return error(invalid_code_point);
                return true;
            }
            if (c == '\\') {
                out.append(run, static_cast<std::size_t>(m_at - run));
                ++m_at;
                if (!parse_escape(out))
                    return false;
                run = m_at;
                continue;
            }
            if (c < 0x20) {
                ++m_at;
                return error(control_character);
            }
            auto step = utf8_step(reinterpret_cast<unsigned char const*>(m_at), reinterpret_cast<unsigned char const*>(m_end));
            if (!step.valid)
                bad_utf8 = true;
            m_at += step.length;
        }
    }

    // After the backslash.
    bool parse_escape(std::string& out)
    {
        if (m_at == m_end)
            return error(eof_string);
        char c = *m_at++;
        switch (c) {
        case '"':
            out.push_back('"');
            return true;
        case '\\':
            out.push_back('\\');
            return true;
        case '/':
            out.push_back('/');
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            return parse_unicode_escape(out);
        default:
            return error(invalid_escape);
        }
    }

    std::optional<std::uint32_t> hex_escape()
    {
        if (m_end - m_at < 4) {
            m_at = m_end;
            error(eof_string);
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hex_value(*m_at++);
            if (digit < 0) {
                error(invalid_escape);
                return std::nullopt;
            }
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    // After "\u".
    bool parse_unicode_escape(std::string& out)
    {
        auto first = hex_escape();
        if (!first)
            return false;
        std::uint32_t code = *first;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return error(lone_surrogate);
        if (code < 0xD800 || code > 0xDBFF) {
            append_code_point(out, code);
            return true;
        }
        // A leading surrogate must be followed by "\u" and a trailing one.
        if (m_at == m_end)
            return error(eof_string);
        if (*m_at++ != '\\')
            return error(end_of_hex_escape);
        if (m_at == m_end)
            return error(eof_string);
        if (*m_at++ != 'u')
            return error(end_of_hex_escape);
        auto second = hex_escape();
        if (!second)
            return false;
        if (*second < 0xDC00 || *second > 0xDFFF)
            return error(lone_surrogate);
        append_code_point(out, 0x10000 + ((code - 0xD800) << 10) + (*second - 0xDC00));
        return true;
    }

    char const* m_begin;
    char const* m_end;
    char const* m_at;
    std::uint32_t m_line { 1 };
    char const* m_line_start;
    int m_depth_left { depth_limit };
    std::optional<Error> m_error;
    std::vector<Value> m_values;
    std::vector<Member> m_members;
};

}

Result<Value> parse(std::string_view text)
{
    return detail::Reader(text).read();
}

Cursor::Cursor(std::string_view text)
    : m_reader(std::make_unique<detail::Reader>(text))
{
}

Cursor::~Cursor() = default;

bool Cursor::ok(bool done)
{
    if (!done)
        m_failed = true;
    return done;
}

std::optional<Type> Cursor::peek()
{
    return m_failed ? std::nullopt : m_reader->peek_type();
}

bool Cursor::begin_object()
{
    if (m_failed || !ok(m_reader->open('{')))
        return false;
    m_first.push_back(true);
    return true;
}

bool Cursor::begin_array()
{
    if (m_failed || !ok(m_reader->open('[')))
        return false;
    m_first.push_back(true);
    return true;
}

bool Cursor::next(char close)
{
    if (m_failed || m_first.empty())
        return ok(false);
    switch (m_reader->next_item(m_first.back(), close)) {
    case detail::Reader::Next::Item:
        m_first.back() = false;
        return true;
    case detail::Reader::Next::Closed:
        m_first.pop_back();
        m_whole = m_first.empty();
        return false;
    case detail::Reader::Next::Failed:
        break;
    }
    return ok(false);
}

bool Cursor::next_member(std::string& key)
{
    return next('}') && ok(m_reader->member_key(key));
}

bool Cursor::next_element()
{
    return next(']');
}

bool Cursor::read_string(std::string& out)
{
    if (m_failed || !ok(m_reader->string_value(out)))
        return false;
    m_whole = m_first.empty();
    return true;
}

bool Cursor::read_value(Value& out)
{
    if (m_failed || !ok(m_reader->any_value(out)))
        return false;
    m_whole = m_first.empty();
    return true;
}

bool Cursor::at_end()
{
    return !m_failed && m_whole && m_reader->only_space_left();
}

Result<Value> parse_canonical(std::string_view text)
{
    auto value = parse(text);
    if (!value.ok())
        return std::move(value).error();
    return value.value().canonical();
}

}

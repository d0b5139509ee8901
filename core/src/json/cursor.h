#pragma once

// Reading a document piece by piece straight from its text, for typed
// readers that would otherwise build a whole Value only to take it apart.
// The grammar is the reader's own. A cursor that meets anything other than
// what the calls expect (a fault in the text, or a value of another kind)
// is spent: every later call answers false, and the caller reads the text
// the generic way, which also gives the message.

#include "json/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::json {

namespace detail {
class Reader;
}

class Cursor {
public:
    explicit Cursor(std::string_view text);
    ~Cursor();
    Cursor(Cursor const&) = delete;
    Cursor& operator=(Cursor const&) = delete;

    // The kind of the next value; none at the end of the text, before a
    // byte no value starts with, or once spent.
    std::optional<Type> peek();

    // Enters the object or array that must come next.
    bool begin_object();
    bool begin_array();
    // In the innermost open object: true with `key` read when a member
    // follows, the cursor then at its value; false once the object closed
    // (or the cursor is spent: see failed()).
    bool next_member(std::string& key);
    // In the innermost open array: true when an element follows.
    bool next_element();

    // The string that must come next.
    bool read_string(std::string& out);
    // The next value whole, whatever its kind.
    bool read_value(Value& out);

    // True when one whole value was read and only white space is left.
    bool at_end();
    bool failed() const { return m_failed; }

private:
    bool ok(bool done);
    bool next(char close);

    std::unique_ptr<detail::Reader> m_reader;
    // For every open container, whether its first item is still to come.
    std::vector<bool> m_first;
    bool m_failed { false };
    // The outermost value has been read to its end.
    bool m_whole { false };
};

}

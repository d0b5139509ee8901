// The table of cases that the front end's tests run through the
// WebAssembly build, run here through the native one: both must give
// these answers.
#include "core_calls.h"

#include "json/json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using tarnwick::json::Type;
using tarnwick::json::Value;

// JSON equality as the page sees it: numbers by value (0 and 0.0 alike),
// objects by key whatever the order.
bool same_json(Value const& a, Value const& b)
{
    // Settles the type first, so the accessors below are called on the kind of value they expect.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Type::Null:
        return true;
    case Type::Bool:
        return a.as_bool() == b.as_bool();
    case Type::Number:
        // Exact comparison with no tolerance. Integers past 2^53 can merge: 9007199254740993
        // equals 9007199254740992 here.
        return a.as_number().to_double() == b.as_number().to_double();
    case Type::String:
        return a.as_string() == b.as_string();
    case Type::Array:
        // Sizes must match before the loop, which indexes b by a's length.
        if (a.as_array().size() != b.as_array().size())
            return false;
        for (std::size_t i = 0; i < a.as_array().size(); ++i) {
            if (!same_json(a.as_array()[i], b.as_array()[i]))
                return false;
        }
        return true;
    case Type::Object: {
        // The pairwise walk relies on canonical order: {"a":1,"b":2} and {"b":2,"a":1} line up key
        // by key. The locals keep the copies alive while m and n refer into them.
        auto x = a.canonical();
        auto y = b.canonical();
        if (x.as_object().size() != y.as_object().size())
            return false;
        for (std::size_t i = 0; i < x.as_object().size(); ++i) {
            auto const& m = x.as_object()[i];
            auto const& n = y.as_object()[i];
            if (m.key != n.key || !same_json(m.value, n.value))
                return false;
        }
        return true;
    }
    }
    return false;
}

TEST(SharedCore, AnswersTheSharedCases)
{
    // A file that cannot be opened leaves the text empty, which is no JSON document, so the parse
    // check reports it.
    std::ifstream file(TARNWICK_SHARED_CASES);
    std::stringstream text;
    text << file.rdbuf();
    auto cases = tarnwick::json::parse(text.str());
    ASSERT_TRUE(cases.ok()) << cases.error().text();
    // Without this, an empty table would pass with nothing compared.
    ASSERT_FALSE(cases.value().as_array().empty());
    for (auto const& c : cases.value().as_array()) {
        auto const& name = c.find("name")->as_string();
        auto answer_text = tarnwick::wasm::call_core(c.find("call")->as_string(), tarnwick::json::write(*c.find("args")));
        auto answer = tarnwick::json::parse(answer_text);
        // Stops the test, since value() below needs a parsed answer; a mismatch merely records a
        // failure and lets later cases run.
        ASSERT_TRUE(answer.ok()) << name;
        EXPECT_TRUE(same_json(answer.value(), *c.find("answer")))
            << name << "\n  got:      " << answer_text << "\n  expected: " << tarnwick::json::write(*c.find("answer"));
    }
}

}

/*
 * Has Python's json module read what write() produces, as an independent check on the output. A
 * set of documents is written to a temporary folder in both styles, one python3 run reads the
 * files and prints one line for each, and those lines are parsed again and compared with the
 * expected values. For the pretty style, Python's own indented text is also compared byte for byte
 * where float spelling allows.
 */
#include "json/json.h"

#include "test_support/child_process.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarnwick::json;
using tarnwick::testing::read_whole;
using tarnwick::testing::run_command;
using tarnwick::testing::write_whole;

// Python's json module reads each file we wrote and prints what it read,
// compact with sorted keys and ASCII escapes, one line per file; it also
// writes its own two-space form of each next to it for comparison.
constexpr char const* python_script = R"(
import json, sys
for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        value = json.loads(f.read().decode('utf-8'))
    print(json.dumps(value, ensure_ascii=True, sort_keys=True, separators=(',', ':')))
    with open(path + '.python', 'wb') as f:
        f.write(json.dumps(value, ensure_ascii=False, indent=2).encode('utf-8'))
)";

Value parsed(std::string_view text)
{
    auto result = parse(text);
    EXPECT_TRUE(result.ok()) << text;
    return result.ok() ? std::move(result).value() : Value();
}

struct Document {
    std::string name;
    Value value;
    // What a reader must find: the value itself unless writing changes it.
    Value expected;
    // Python writes floats in exponent form from other magnitudes than we
    // do, so its two-space text is compared only where no float differs.
    bool same_pretty_text { true };
};

std::vector<Document> documents()
{
    std::vector<Document> list;
    // The copy for expected has to be taken before value is moved into the list.
    auto add = [&](std::string name, Value value, bool same_pretty_text = true) {
        Value expected = value;
        list.push_back({ std::move(name), std::move(value), std::move(expected), same_pretty_text });
    };

    add("timeline",
        parsed(R"({"type":"timeline","version":4,"id":"timeline-0a1b2c3d","scenes":[{"id":"scene-1","title":"Opening \"cold\"","duration":3.25,"parts":[{"id":"part-1","name":"Visuals","options":[{"id":"option-1","path":"media/part-1/shot.mp4","label":"Caf\u00e9 \ud83c\udfac"}],"selectedOptionId":"option-1","trimStart":0.1}]},{"id":"scene-2","duration":4.0,"parts":[]}]})"));
    add("escapes", parsed(R"(["\u0000\u0001\u001f\u007f","\b\f\n\r\t","\\ \" /","\u2028\u2029","tab\there"])"));
    // Holds characters of two, three and four UTF-8 bytes, ending with U+10FFFF, the highest code
    // point there is.
    add("unicode", Value(std::string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC\xE4\xB8\xAD\xF4\x8F\xBF\xBF")));
    // The largest unsigned and the smallest signed 64-bit integers must come back exactly;
    // Python's integers have no size limit, so any loss would be on this side.
    add("integers",
        Value(Array { Value(std::numeric_limits<std::uint64_t>::max()), Value(std::numeric_limits<std::int64_t>::min()), Value(0), Value(-1), Value(42) }));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the stored value is
    // 9007199254740992.
    add("plain floats", Value(Array { Value(0.1), Value(3.25), Value(2.0 / 3.0), Value(4.0), Value(1e15), Value(0.0001), Value(-0.5), Value(9007199254740993.0) }));
    // Python spells some of these differently, for example 1e+16 and 1e-05, so this entry is
    // compared by value and not by its indented text.
    add("exponent floats",
        Value(Array { Value(1e16), Value(5e-324), Value(1.7976931348623157e308), Value(-0.0), Value(1.5e-7), Value(-1e-7), Value(0.00001), Value(1e300), Value(2.2250738585072014e-308) }),
        false);
    add("empty containers", parsed(R"({"a":[],"b":{},"c":[[],[{}]],"d":""})"));
    add("literals", parsed(R"({"t":true,"f":false,"n":null})"));
    add("deep", parsed("[[[[[[[[[[[[[[[[[[[[{\"k\":[1,{\"j\":null}]}]]]]]]]]]]]]]]]]]]]]"));

    // Broken UTF-8 held in memory is written with U+FFFD in its place.
    Value broken = Value::object();
    // Each broken stretch becomes one U+FFFD, not each byte: the cut sequence E2 82 gives a single
    // replacement, and the lone FF and C0 give one apiece. Keys are repaired in the same way as
    // values.
    broken.push("bad\xFF", "a\xE2\x82z\xC0");
    Value repaired = Value::object();
    repaired.push("bad\xEF\xBF\xBD", "a\xEF\xBF\xBDz\xEF\xBF\xBD");
    list.push_back({ "broken UTF-8", std::move(broken), std::move(repaired), true });
    return list;
}

TEST(JsonPythonPeer, PythonReadsWhatWeWrite)
{
    tarnwick::testing::TempFolder folder;
    auto docs = documents();

    auto script = folder.path() / "read_back.py";
    write_whole(script, python_script);
    // Paths are put in single quotes so that one containing spaces stays a single argument.
    std::string command = "python3 '" + script.string() + "'";
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        // Compact comes before pretty for each document. The checking loop relies on this order:
        // files[i] belongs to docs[i / 2], and an odd i means pretty.
        for (auto style : { Style::Compact, Style::Pretty }) {
            auto path = folder.path() / (std::to_string(i) + (style == Style::Pretty ? "-pretty.json" : "-compact.json"));
            write_whole(path, write(docs[i].value, style));
            files.push_back(path);
            command += " '" + path.string() + "'";
        }
    }

    std::istringstream lines(run_command(command).first);
    std::string line;
    for (std::size_t i = 0; i < files.size(); ++i) {
        Document const& doc = docs[i / 2];
        std::string label = doc.name + (i % 2 ? " (pretty)" : " (compact)");
        // Lines are matched to files by order alone, so after a missing line nothing further can
        // be compared and the test stops. This is also where a python3 that did not run shows up.
        ASSERT_TRUE(std::getline(lines, line)) << "python3 gave no answer for " << label;
        auto read_back = parse(line);
        ASSERT_TRUE(read_back.ok()) << label << ": " << line;
        // Python printed the keys sorted, so the expected value is compared in its canonical()
        // form and not in the order its members were added.
        EXPECT_EQ(read_back.value(), doc.expected.canonical()) << label << "\npython read: " << line;

        if (i % 2 == 1 && doc.same_pretty_text) {
            // Python wrote this file next to the one it read, so it exists only once the command
            // has run.
            std::string python_pretty = read_whole(files[i].string() + ".python");
            EXPECT_EQ(write(doc.expected, Style::Pretty), python_pretty) << label;
        }
    }
}

}

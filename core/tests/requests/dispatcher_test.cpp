/*
 * Sends whole request texts through the dispatcher against a project on disk and compares each
 * answer, character by character, with the expected JSON or error text. One table walks through
 * successes, refusals by the services, a decoder failure and text that is not JSON. A second test
 * wraps the project's store in a counter to show that a request refused while decoding reads no
 * file.
 */
#include "requests/dispatcher.h"

#include "requests_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::testing {
namespace {

class Dispatcher : public RequestsFixture { };

TEST_F(Dispatcher, AnswerTextsEndToEnd)
{
    put("notes/a.md", "hello");
    // A file inside is what makes Sub exist as a folder; being hidden, it still counts in the
    // count row below.
    put("notes/Sub/.keep", "");
    put(".archive/x.txt", "x");
    put("z.txt", "z");

    struct Case {
        std::string_view name;
        std::string_view request;
        std::string expected;
    };
    // The rows share one project and run in order. createFolder adds notes/New, so the later count
    // of notes is 5: notes itself, a.md, Sub, Sub/.keep and New. Moving the count row above it
    // would change the number.
    Case const cases[] = {
        { "list, folders first", R"({"request":"list","path":"notes"})",
            R"([{"hidden":false,"kind":"folder","media":"other","name":"Sub","path":"notes/Sub"},)"
            R"({"hidden":false,"kind":"file","media":"text","name":"a.md","path":"notes/a.md","size":5}])" },
        { "list of the root, archive last", R"(["list","/"])",
            R"([{"hidden":false,"kind":"folder","media":"other","name":"notes","path":"notes"},)"
            R"({"hidden":false,"kind":"file","media":"text","name":"z.txt","path":"z.txt","size":1},)"
            R"({"hidden":true,"kind":"folder","media":"other","name":".archive","path":".archive"}])" },
        { "list of a file", R"({"request":"list","path":"z.txt"})", "error: \"z.txt\" is not a folder" },
        { "readText", R"({"request":"readText","path":"notes\\a.md"})", R"("hello")" },
        { "readReview without baseline", R"({"request":"readReview","path":"notes/a.md"})", "null" },
        { "keepChanges without baseline", R"({"request":"keepChanges","path":"notes/a.md"})",
            "error: \"notes/a.md\" has no agent changes to review" },
        { "createFolder", R"({"request":"createFolder","parent":"notes","name":"New"})", R"("notes/New")" },
        { "pages of a project not set up", R"({"request":"pages","extra":[1]})",
            R"({"pages":[{"entry":{"hidden":false,"kind":"file","media":"text","name":"a.md","path":"notes/a.md","size":5},"title":"a","updated":true}],"setUp":false})" },
        { "count, the new folder included", R"({"request":"count","path":"notes"})", "5" },
        { "decoder failure", R"({"request":"readText"})", "error: missing field `path`" },
        { "not JSON", R"({"request")", "error: EOF while parsing an object at line 1 column 10" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(run(c.request), c.expected) << c.name;
}

TEST_F(Dispatcher, DecoderFailureTouchesNothing)
{
    // The wrapper passes calls on to the store it replaces, so the request would still work if it
    // got past the decoder.
    auto counting = std::make_shared<CountingStore>(state().store);
    state().store = counting;
    EXPECT_EQ(run(R"({"request":"readText","path":3})"), "error: invalid type: integer `3`, expected a string");
    EXPECT_EQ(counting->reads.load(), 0);
}

}
}

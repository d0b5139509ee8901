/*
 * Follows pages from being listed, through being seen, to being changed again. The page list
 * carries two separate marks: review, set while an agent's change awaits a decision, and updated,
 * set until the page is seen in its current form. Seeing a page answers what it looked like the
 * time before, so the tests see the same page twice and check that the second answer differs from
 * the first.
 */
#include "services/pages.h"

#include "project/project_write.h"
#include "requests_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::testing {
namespace {

class PageRequests : public RequestsFixture { };

// The smallest timeline used here; its id is what the seen copy is recognised by later.
std::string const timeline_key = R"({"type":"timeline","version":4,"id":"t1","scenes":[]})";

TEST_F(PageRequests, AgentChangedPageIsInReviewAndUpdatedUntilSeen)
{
    put("tarnwick/project.json", R"({"title":"Film","pages":["Plan.md"]})");
    put("tarnwick/Synopsis.md", "# Synopsis\n");
    put("tarnwick/Plan.md", "# Plan\n");
    // Writing through the agent path, not with put, is what leaves a baseline and so puts the page
    // in review.
    ASSERT_TRUE(agent_write_text(state(), "tarnwick/Synopsis.md", "# Synopsis\nby the agent\n").ok());

    // Synopsis.md is listed although project.json names just Plan.md. Its size is that of the
    // agent's text: 11 bytes for the heading line and 13 for the second, 24 together.
    EXPECT_EQ(run(R"({"request":"pages"})"),
        R"({"pages":[)"
        R"({"entry":{"hidden":false,"kind":"file","media":"text","name":"Plan.md","path":"tarnwick/Plan.md","size":7},"title":"Plan","updated":true},)"
        R"({"entry":{"hidden":false,"kind":"file","media":"text","name":"Synopsis.md","path":"tarnwick/Synopsis.md","review":true,"size":24},"title":"Synopsis","updated":true}],)"
        R"("setUp":true,"title":"Film"})");

    // The first sight has nothing earlier to show. It is asked with a backslash and the next one
    // with a slash; the second answers first as false, so both spellings reach the same record.
    EXPECT_EQ(run(R"({"request":"seePage","path":"tarnwick\\Synopsis.md"})"), R"({"first":true,"timelines":{}})");
    EXPECT_EQ(run(R"({"request":"seePage","path":"tarnwick/Synopsis.md"})"),
        R"({"first":false,"text":"# Synopsis\nby the agent\n","timelines":{}})");

    // Seeing Synopsis.md cleared its updated mark but left it in review, while Plan.md, not seen
    // yet, is still updated.
    auto pages = project_pages(state());
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages.value().pages.size(), 2u);
    EXPECT_TRUE(pages.value().pages[0].updated);
    EXPECT_FALSE(pages.value().pages[1].updated);
    EXPECT_TRUE(pages.value().pages[1].entry.review);

    // Reverting rewrites the page, so it counts as changed again.
    EXPECT_EQ(run(R"({"request":"revertChanges","path":"tarnwick/Synopsis.md"})"), "null");
    EXPECT_EQ(get("tarnwick/Synopsis.md"), "# Synopsis\n");
    EXPECT_TRUE(project_pages(state()).value().pages[1].updated);
    EXPECT_FALSE(project_pages(state()).value().pages[1].entry.review);
}

TEST_F(PageRequests, SeeingATimelineAnswersItsEarlierForm)
{
    put("tarnwick/Cut/metadata.json", timeline_key);
    EXPECT_EQ(run(R"({"request":"seePage","path":"tarnwick/Cut"})"), R"({"first":true,"timelines":{}})");
    // The second sight goes to the service directly, so the earlier timeline can be checked as a
    // value. It is keyed by the timeline's folder, and there is no text.
    auto seen = see_page(state(), "tarnwick/Cut");
    ASSERT_TRUE(seen.ok());
    EXPECT_FALSE(seen.value().first);
    EXPECT_FALSE(seen.value().text);
    ASSERT_EQ(seen.value().timelines.count("tarnwick/Cut"), 1u);
    EXPECT_EQ(seen.value().timelines.at("tarnwick/Cut").id, "t1");
}

TEST_F(PageRequests, SeePageRefusals)
{
    put("tarnwick/Cut/metadata.json", timeline_key);
    put("notes.txt", "plain\n");
    struct Case {
        std::string_view name;
        std::string_view request;
        std::string expected;
    };
    // The last two rows are the same request on purpose: a file that is not Markdown leaves no
    // record, so its second sight is a first one again.
    Case const cases[] = {
        { "missing", R"({"request":"seePage","path":"tarnwick/Gone.md"})", "error: \"tarnwick/Gone.md\" does not exist" },
        { "own file of a timeline", R"({"request":"seePage","path":"tarnwick/Cut/metadata.json"})",
            "error: \"tarnwick/Cut/metadata.json\" does not exist" },
        { "not Markdown, every time", R"({"request":"seePage","path":"notes.txt"})", R"({"first":true,"timelines":{}})" },
        { "not Markdown, again", R"({"request":"seePage","path":"notes.txt"})", R"({"first":true,"timelines":{}})" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(run(c.request), c.expected) << c.name;
    // One step into a and two steps up ends above the project root, which is a path error and not
    // a missing file.
    EXPECT_TRUE(see_page(state(), "a/../../x.md").error().is<CoreError::Path>());
}

}
}

/*
 * Searches a small project whose names are chosen to match "report" in different places: at the
 * start of a name, later in it, in a hidden folder, in the archive, and inside a timeline. The
 * tests fix the order of hits, what the two include flags let in, the cut at the hit limit and the
 * JSON answer. Most go through a helper that reduces hits to their paths.
 */
#include "services/search.h"

#include "requests_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

class SearchRequests : public RequestsFixture {
protected:
    // Overriding SetUp replaces the base version, so it has to be called explicitly, and before
    // files are put into the project.
    void SetUp() override
    {
        RequestsFixture::SetUp();
        put("report.md", "r");
        put("Quarterly report.md", "q");
        put("Reports/2025.txt", "x");
        put("a/report/x.txt", "x");
        put(".notes/report-draft.md", "h");
        put(".archive/old report.md", "o");
        put(".archive/.secret report.md", "s");
        put("Cut/metadata.json", R"({"type":"timeline","version":4,"id":"t","scenes":[]})");
        put("Cut/media/report-shot.png", "p");
    }

    // A failed search is reported with EXPECT because the ASSERT macros return without a value,
    // which does not compile in a function that returns a vector.
    std::vector<std::string> paths(std::string_view query, IncludeHidden hidden, IncludeArchive archive)
    {
        auto hits = search_files(state(), query, hidden, archive);
        EXPECT_TRUE(hits.ok());
        std::vector<std::string> result;
        for (auto const& hit : hits.value())
            result.push_back(hit.path);
        return result;
    }
};

TEST_F(SearchRequests, HitsInOrderWithHiddenAndArchivedLeftOutByDefault)
{
    using Paths = std::vector<std::string>;
    struct Case {
        std::string_view name;
        std::string_view query;
        IncludeHidden hidden;
        IncludeArchive archive;
        Paths expected;
    };
    // Names that begin with the query come first, then names that hold it later, each group in
    // byte order of the path; so "report.md" precedes ".archive/old report.md". The name is
    // matched, not the whole path: Reports/2025.txt is no hit though its folder is. A hidden file
    // inside the archive, .secret report.md, needs both flags, yet .archive itself is found with
    // the archive flag alone.
    Case const cases[] = {
        { "blank query", "  \t ", IncludeHidden::Yes, IncludeArchive::Yes, {} },
        { "default", " Report ", IncludeHidden::No, IncludeArchive::No,
            { "Cut/media/report-shot.png", "Reports", "a/report", "report.md", "Quarterly report.md" } },
        { "hidden only", "report", IncludeHidden::Yes, IncludeArchive::No,
            { ".notes/report-draft.md", "Cut/media/report-shot.png", "Reports", "a/report", "report.md",
                "Quarterly report.md" } },
        { "archive only", "report", IncludeHidden::No, IncludeArchive::Yes,
            { "Cut/media/report-shot.png", "Reports", "a/report", "report.md", ".archive/old report.md",
                "Quarterly report.md" } },
        { "both", "report", IncludeHidden::Yes, IncludeArchive::Yes,
            { ".notes/report-draft.md", "Cut/media/report-shot.png", "Reports", "a/report", "report.md",
                ".archive/.secret report.md", ".archive/old report.md", "Quarterly report.md" } },
        { "the archive folder itself", "archive", IncludeHidden::No, IncludeArchive::Yes, { ".archive" } },
        { "a timeline's own file never", "metadata", IncludeHidden::Yes, IncludeArchive::Yes, {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(paths(c.query, c.hidden, c.archive), c.expected) << c.name;
}

TEST_F(SearchRequests, AtMostTwoHundredHits)
{
    // Starting at 1000 keeps the numbers at four digits, so byte order is also number order. Of
    // 1000 to 1249, a limit of 200 leaves 1000 to 1199.
    for (int i = 0; i < 250; ++i)
        put("many/take " + std::to_string(1000 + i) + ".wav", "");
    auto hits = paths("take", IncludeHidden::No, IncludeArchive::No);
    ASSERT_EQ(hits.size(), search_hit_limit);
    EXPECT_EQ(hits.front(), "many/take 1000.wav");
    EXPECT_EQ(hits.back(), "many/take 1199.wav");
}

TEST_F(SearchRequests, WireAnswer)
{
    // Both flags are left out of the request and the query is in capitals, yet the lower-case part
    // of the name matches. A blank query answers an empty list, not an error.
    EXPECT_EQ(run(R"({"request":"search","query":"QUARTERLY"})"),
        R"([{"hidden":false,"kind":"file","media":"text","name":"Quarterly report.md","path":"Quarterly report.md","size":1}])");
    EXPECT_EQ(run(R"({"request":"search","query":"   "})"), "[]");
}

}
}

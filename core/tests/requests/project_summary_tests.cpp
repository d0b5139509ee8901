/*
 * Holds the JSON form of a project's summary fixed, first for a freshly opened project and then
 * for records built by hand. Expected texts are compared whole, so a renamed key, a changed order
 * or an extra field fails the test.
 */
#include "services/project_summary.h"

#include "requests_fixture.h"

#include <gtest/gtest.h>

namespace tarnwick::testing {
namespace {

class ProjectSummary : public RequestsFixture { };

TEST_F(ProjectSummary, BaseRecordOfTheOpenProject)
{
    auto info = project_summary(project());
    EXPECT_EQ(info.name, "work");
    EXPECT_EQ(info.root, project().root());
    // The open project's root differs between runs and may need escaping, so the JSON writer
    // prepares it for the expected text.
    std::string root_json;
    json::write_string(root_json, project().root());
    EXPECT_EQ(json::write(project_info_to_json(info)),
        R"({"name":"work","root":)" + root_json + R"(,"setUp":false,"updated":false,"pinned":false,"done":false})");
}

TEST_F(ProjectSummary, OptionalFieldsAreLeftOutOnlyWhenAbsent)
{
    struct Case {
        std::string_view name;
        ProjectInfo info;
        std::string expected;
    };
    // Presence decides whether an optional field is written, not its value: title "" and activity
    // 0 both appear, while {} drops the key. The third row is read again below for the canonical
    // form, so rows added before it would shift that check.
    Case const cases[] = {
        { "empty title is written", { "p", "/r", "", {}, {}, false, false, false, false, {} },
            R"({"name":"p","root":"/r","title":"","setUp":false,"updated":false,"pinned":false,"done":false})" },
        { "activity zero is written", { "p", "/r", {}, {}, {}, false, false, false, false, 0 },
            R"({"name":"p","root":"/r","setUp":false,"updated":false,"pinned":false,"done":false,"activity":0})" },
        { "every field", { "p", "/r", "T", "G", "S", true, true, true, false, 1700000000000 },
            R"({"name":"p","root":"/r","title":"T","group":"G","status":"S","setUp":true,"updated":true,"pinned":true,"done":false,"activity":1700000000000})" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(json::write(project_info_to_json(c.info)), c.expected) << c.name;

    // The agent tools' generic form: the same keys in byte order.
    EXPECT_EQ(json::write(project_info_to_json(cases[2].info).canonical()),
        R"({"activity":1700000000000,"done":false,"group":"G","name":"p","pinned":true,"root":"/r","setUp":true,"status":"S","title":"T","updated":true})");
}

}
}

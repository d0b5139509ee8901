#include "tools/tool_answers.h"

#include <gtest/gtest.h>

namespace tarnwick::mcp {
namespace {

// The tools answer records with their keys in byte order; the window gets
// them in declared order. Both writers stay, and hold the same members.
TEST(ToolAnswers, EntryInBothForms)
{
    struct Case {
        std::string_view name;
        Entry entry;
        std::string_view tools;
        std::string_view window;
    };
    Case const cases[] = {
        { "a file in review", { "a.md", "tarnwick/a.md", EntryKind::File, MediaKind::Text, 12, false, true },
            R"({"hidden":false,"kind":"file","media":"text","name":"a.md","path":"tarnwick/a.md","review":true,"size":12})",
            R"({"name":"a.md","path":"tarnwick/a.md","kind":"file","media":"text","size":12,"hidden":false,"review":true})" },
        { "a hidden timeline folder", { ".cut", ".cut", EntryKind::Timeline, MediaKind::Other, std::nullopt, true, false },
            R"({"hidden":true,"kind":"timeline","media":"other","name":".cut","path":".cut"})",
            R"({"name":".cut","path":".cut","kind":"timeline","media":"other","hidden":true})" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(json::write(entry_json(c.entry)), c.tools) << c.name;
        EXPECT_EQ(json::write(file_entry_to_json(c.entry)), c.window) << c.name;
        EXPECT_EQ(entry_json(c.entry), file_entry_to_json(c.entry).canonical()) << c.name;
    }
}

TEST(ToolAnswers, ProjectInfoInBothForms)
{
    ProjectInfo info { "rome", "/p/rome", "Rome", "History", "Cutting", true, false, false, true, 1700000000000 };
    EXPECT_EQ(json::write(project_info_json(info)),
        R"({"activity":1700000000000,"done":true,"group":"History","name":"rome","pinned":false,"root":"/p/rome","setUp":true,"status":"Cutting","title":"Rome","updated":false})");
    EXPECT_EQ(json::write(project_info_json(info, true)),
        R"({"activity":1700000000000,"done":true,"group":"History","name":"rome","open":true,"pinned":false,"root":"/p/rome","setUp":true,"status":"Cutting","title":"Rome","updated":false})");
    EXPECT_EQ(json::write(project_info_to_json(info)),
        R"({"name":"rome","root":"/p/rome","title":"Rome","group":"History","status":"Cutting","setUp":true,"updated":false,"pinned":false,"done":true,"activity":1700000000000})");
    EXPECT_EQ(project_info_json(info), project_info_to_json(info).canonical());

    ProjectInfo bare { "x", "/x", {}, {}, {}, false, false, false, false, {} };
    EXPECT_EQ(json::write(project_info_json(bare, false)), R"({"done":false,"name":"x","open":false,"pinned":false,"root":"/x","setUp":false,"updated":false})");
}

}
}

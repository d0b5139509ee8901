#include "store/disk_store.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::testing {
namespace {

// A link the guard lets through (to a file inside the project) is copied
// as the file it leads to, whether it is the item copied or lies inside a
// copied folder's top; links out of the project stay refused.
TEST(DiskStoreLinkCopy, TopLevelLinksCopyTheirFile)
{
    struct Case {
        std::string name;
        std::string from;
        std::string to;
        bool ok;
        std::string content;
    };
    Case const cases[] = {
        { "link to an inner file", "inner.txt", "copy.txt", true, "target" },
        { "link into a subfolder file", "deep-link.txt", "copies/deep.txt", true, "deep" },
        { "link out of the project", "outer.txt", "copy.txt", false, "" },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        temp.make_file("project/target.txt", "target");
        temp.make_file("project/sub/deep.txt", "deep");
        temp.make_file("outside.txt", "outside");
        temp.make_link("project/inner.txt", "target.txt");
        temp.make_link("project/deep-link.txt", temp / "project/sub/deep.txt");
        temp.make_link("project/outer.txt", temp / "outside.txt");
        auto store = open_folder_store(temp / "project").value();
        auto copied = store->copy(c.from, c.to);
        EXPECT_EQ(copied.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(temp.exists("project/" + c.to)) << c.name;
            continue;
        }
        EXPECT_FALSE(temp.is_link("project/" + c.to)) << c.name;
        EXPECT_EQ(temp.content("project/" + c.to), c.content) << c.name;
        EXPECT_TRUE(temp.is_link("project/" + c.from)) << c.name;
    }
}

}
}

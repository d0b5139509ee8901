#include "../support/update_support.h"
#include "update/update_worker.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::update {
namespace {

using testing::read_whole;
using testing::TempFolder;

// An application whose event loop is gone: the exit cannot be delivered.
class GoneApp : public AppHandle {
public:
    explicit GoneApp(std::string marker)
        : m_marker(std::move(marker))
    {
    }
    bool request_exit(int) override
    {
        return false;
    }
    void clean_up_before_exit() override
    {
        testing::write_whole(m_marker, "cleaned up");
    }

private:
    std::string m_marker;
};

TEST(HandOver, UndeliverableExitCleansUpAndEndsTheProcessWithZero)
{
    TempFolder folder;
    GoneApp app(folder / "marker");
    EXPECT_EXIT(request_app_exit(app), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_whole(folder / "marker"), "cleaned up");
}

}
}

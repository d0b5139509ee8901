#include "gh_fixture.h"
#include "update/update_request.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::update {
namespace {

using testing::RealGh;

TEST_F(RealGh, BuildStartPostsTheWorkflowDispatch)
{
    UpdateContext context;
    context.config_folder = folder("cfg");
    UpdateRequest request;
    request.source = UpdateSource::Ci;
    request.build = true;
    request.branch = " feature/x ";
    auto answer = request_update_as(RunningBuild {}, std::move(context), request);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value().find("action")->as_string(), "building");
    EXPECT_EQ(answer.value().find("message")->as_string(),
        "Started a build of feature/x on GitHub (about 20 minutes): "
        "https://github.com/tarnwick/ossel/actions/workflows/tarnwick-ossel-app-release.yaml. Call update_app again "
        "once "
        "it has finished to install it.");
    bool dispatched = false;
    for (auto const& seen : github().requests()) {
        if (seen.method != "POST")
            continue;
        dispatched = true;
        EXPECT_EQ(seen.path, "/api/v3/repos/tarnwick/ossel/actions/workflows/77/dispatches");
        auto body = json::parse(seen.body);
        ASSERT_TRUE(body.ok()) << seen.body;
        EXPECT_EQ(body.value().find("ref")->as_string(), "feature/x");
    }
    EXPECT_TRUE(dispatched);
}

}
}

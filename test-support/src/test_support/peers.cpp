#include "test_support/peers.h"

#include <cstdlib>

namespace tarnwick::testing {

bool peers_required()
{
    char const* value = std::getenv("CI");
    return value && *value;
}

::testing::TestPartResult::Type missing_peer_outcome()
{
    return peers_required() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

char const* missing_peer_summary()
{
    return peers_required() ? "CI is set, so a missing peer fails the test" : "Skipped";
}

}

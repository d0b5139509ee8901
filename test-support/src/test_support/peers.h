#pragma once

// Tests against real peers (ffmpeg, the npm folders of the SDK and the
// agents' tools, chromium, a locale, the built executable) skip when the
// peer is missing, so that a partial set-up can still run the rest. In
// continuous integration a skip would hide a broken set-up, so there the
// same test fails instead.

#include <gtest/gtest.h>

namespace tarnwick::testing {

// True when the environment variable CI is set to a non-empty value.
[[nodiscard]] bool peers_required();

// What TARNWICK_SKIP_WITHOUT_PEER reports: a skip, or in CI a failure.
[[nodiscard]] ::testing::TestPartResult::Type missing_peer_outcome();
[[nodiscard]] char const* missing_peer_summary();

}

// Ends the current test body or SetUp: skipped outside CI, failed in CI.
// Stream what is missing and how to get it into it:
//     TARNWICK_SKIP_WITHOUT_PEER() << "ffmpeg is not installed";
// One statement (what GTEST_SKIP itself expands to), so it stands safely
// under an `if` without braces.
#define TARNWICK_SKIP_WITHOUT_PEER()                                                                  \
    return ::testing::internal::AssertHelper(::tarnwick::testing::missing_peer_outcome(), __FILE__,   \
               __LINE__, ::tarnwick::testing::missing_peer_summary())                                 \
        = ::testing::Message()

#include "test_support/set_up.h"

#include <cstdio>
#include <cstdlib>

namespace tarnwick::testing {

void set_up_failed(std::string_view what)
{
    std::fprintf(stderr, "test set-up failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

}

#pragma once

// Medians of wall times, which a busy machine disturbs less than means.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tarnwick::bench {

inline double median_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of `rounds` runs, in milliseconds.
inline double median_ms(std::function<void()> const& run, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median_of(std::move(times));
}

}

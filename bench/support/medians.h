#pragma once

// Timing by hand for the figures a benchmark prints beside its references.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tarnwick::bench {

inline double time_ms(std::function<void()> const& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median time of each run over `rounds` rounds that take the runs in
// turn, so that a change in the machine's load falls on all of them alike.
inline std::vector<double> alternating_medians(std::vector<std::function<void()>> const& runs, int rounds)
{
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < runs.size(); ++i)
            times[i].push_back(time_ms(runs[i]));
    }
    std::vector<double> medians;
    for (auto& series : times) {
        std::sort(series.begin(), series.end());
        medians.push_back(series[series.size() / 2]);
    }
    return medians;
}

}

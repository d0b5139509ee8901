#pragma once

// Timing by hand for the figures a benchmark prints beside its references:
// medians of wall times, which a busy machine disturbs less than means.

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace tarnwick::bench {

inline double time_ms(std::function<void()> const& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of `rounds` runs, in milliseconds.
inline double median_ms(std::function<void()> const& run, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(time_ms(run));
    return median_of(std::move(times));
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

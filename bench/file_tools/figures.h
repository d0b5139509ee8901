#pragma once

// The agent tools' benchmarks are one program with one source per tool
// group. Google Benchmark prints the timings; each source adds a function
// that prints its own figures beside their references after the runs.

namespace tarnwick::bench {

using Figures = void (*)();

// Adds `figures` to the functions main runs after the benchmarks, in the
// order they were added; answers a value to initialise a static with:
//     static int const added = tarnwick::bench::add_figures(print_figures);
int add_figures(Figures figures);

}

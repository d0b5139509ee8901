// Runs the benchmarks of every source of this program (one per tool
// group), then the figures
// each of them prints beside its references.

#include "figures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tarnwick::bench {

namespace {

std::vector<Figures>& all_figures()
{
    static std::vector<Figures> figures;
    return figures;
}

}

int add_figures(Figures figures)
{
    all_figures().push_back(figures);
    return 0;
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (auto figures : tarnwick::bench::all_figures())
        figures();
    benchmark::Shutdown();
    return 0;
}

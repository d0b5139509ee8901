// The editTimeline request through the whole wire path (request text
// decoded, the edit, the TimelineEdit answer built and written as compact
// JSON) next to the plain edit_timeline call it wraps, on a disk project.

#include "history/timeline_history.h"
#include "project/project.h"
#include "requests/dispatcher.h"
#include "timeline/timeline_json.h"
#include "long_timeline.h"
#include "medians.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;
using bench::median_ms;

constexpr int scene_count = 1000;
constexpr int part_count = 3;
constexpr int option_count = 4;

class Bed {
public:
    Bed()
    {
        std::filesystem::create_directories(m_temp / "work" / "Cut");
        std::ofstream(m_temp / "work" / "Cut" / "metadata.json", std::ios::binary) << write_timeline_json(bench::long_timeline({ scene_count, part_count, option_count, 5.0 }));
        auto loaded = load_project((m_temp / "work").string(), (m_temp / "config" / "reviews").string());
        if (!loaded.ok())
            std::abort();
        m_project = std::make_unique<Project>(std::move(loaded).value());
    }
    Project const& project() const { return *m_project; }
    std::uintmax_t file_size() const { return std::filesystem::file_size(m_temp / "work" / "Cut" / "metadata.json"); }

private:
    // Declared first, so the folder goes after the project.
    testing::TempFolder m_folder;
    std::filesystem::path m_temp { m_folder.path() };
    std::unique_ptr<Project> m_project;
};

Bed& bed()
{
    static Bed shared;
    return shared;
}

// Both forms alternate a title, so every edit changes the timeline and is
// remembered, as a real edit is.
char const* title_of(int round) { return round % 2 ? "Odd" : "Even"; }

void edit_through_wire(Project const& project, int round)
{
    std::string request = R"({"request": "editTimeline", "path": "Cut", "op": {"op": "updateScene", "sceneId": "scene-1", "title": ")";
    request += title_of(round);
    request += "\"}}";
    auto answer = handle_request(project, request);
    if (!answer.ok())
        std::abort();
    benchmark::DoNotOptimize(answer.value().data());
}

void edit_plain(Project const& project, int round)
{
    TimelineOp::UpdateScene update;
    update.scene_id = "scene-1";
    update.title = title_of(round);
    auto edited = edit_timeline(project, "Cut", TimelineOp { update });
    if (!edited.ok())
        std::abort();
    benchmark::DoNotOptimize(edited.value().timeline.scenes.data());
}

void BM_edit_timeline_request(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state)
        edit_through_wire(bed().project(), ++round);
}

void BM_edit_timeline_plain(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state)
        edit_plain(bed().project(), ++round);
}

BENCHMARK(BM_edit_timeline_request)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_edit_timeline_plain)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    auto const& project = bed().project();
    // Interleaved, so that both forms see the same disk and cache weather.
    std::vector<double> wire;
    std::vector<double> plain;
    int round = 0;
    for (int i = 0; i < 5; ++i) {
        wire.push_back(median_ms([&] { edit_through_wire(project, ++round); }, 9));
        plain.push_back(median_ms([&] { edit_plain(project, ++round); }, 9));
    }
    double w = bench::median_of(wire);
    double p = bench::median_of(plain);
    std::printf("\n%d scenes x %d parts x %d options, file %.1f KiB, median of 5 x 9\n", scene_count, part_count, option_count,
        static_cast<double>(bed().file_size()) / 1024.0);
    std::printf("editTimeline request (ms)   edit_timeline (ms)   ratio\n");
    std::printf("%25.2f   %18.2f   %5.2f\n", w, p, w / p);
    benchmark::Shutdown();
    return 0;
}

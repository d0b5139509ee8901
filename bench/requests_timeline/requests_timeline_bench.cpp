// The editTimeline request through the whole wire path (request text
// decoded, the edit, the TimelineEdit answer built and written as compact
// JSON) next to the plain edit_timeline call it wraps, on a disk project.

#include "history/timeline_history.h"
#include "project/project.h"
#include "requests/dispatcher.h"
#include "timeline/timeline_json.h"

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

constexpr int scene_count = 1000;
constexpr int part_count = 3;
constexpr int option_count = 4;

Timeline make_timeline()
{
    Timeline timeline;
    timeline.id = "long-cut";
    int part_number = 0;
    int option_number = 0;
    for (int s = 1; s <= scene_count; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(s);
        scene.title = "Scene " + std::to_string(s);
        scene.script = "What the voice says over scene " + std::to_string(s) + ".";
        scene.duration = 5.0;
        for (int p = 0; p < part_count; ++p) {
            Part part;
            part.id = "part-" + std::to_string(++part_number);
            part.name = p == 0 ? "Picture" : p == 1 ? "Voice" : "Music";
            for (int o = 0; o < option_count; ++o) {
                MediaOption option;
                option.id = "option-" + std::to_string(++option_number);
                option.path = "media/" + part.id + "/candidate-" + std::to_string(o) + ".png";
                option.label = "Candidate " + std::to_string(o);
                part.options.push_back(std::move(option));
            }
            part.selected_option_id = part.options.front().id;
            scene.parts.push_back(std::move(part));
        }
        timeline.scenes.push_back(std::move(scene));
    }
    return timeline;
}

class Bed {
public:
    Bed()
    {
        std::filesystem::create_directories(m_temp / "work" / "Cut");
        std::ofstream(m_temp / "work" / "Cut" / "metadata.json", std::ios::binary) << write_timeline_json(make_timeline());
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

double median_ms(std::function<void(int)> const& run, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        run(i);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    auto const& project = bed().project();
    // Interleaved, so that both forms see the same disk and cache weather.
    std::vector<double> wire;
    std::vector<double> plain;
    for (int i = 0; i < 5; ++i) {
        wire.push_back(median_ms([&](int r) { edit_through_wire(project, r); }, 9));
        plain.push_back(median_ms([&](int r) { edit_plain(project, r); }, 9));
    }
    std::sort(wire.begin(), wire.end());
    std::sort(plain.begin(), plain.end());
    double w = wire[wire.size() / 2];
    double p = plain[plain.size() / 2];
    std::printf("\n%d scenes x %d parts x %d options, file %.1f KiB, median of 5 x 9\n", scene_count, part_count, option_count,
        static_cast<double>(bed().file_size()) / 1024.0);
    std::printf("editTimeline request (ms)   edit_timeline (ms)   ratio\n");
    std::printf("%25.2f   %18.2f   %5.2f\n", w, p, w / p);
    benchmark::Shutdown();
    return 0;
}

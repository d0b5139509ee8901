// Edit latency through the whole load-edit-save path of a timeline on a
// disk project, next to a plain read-parse-write of the same file with the
// JSON module, and the heap that 100 held undo steps take.

#include "history/timeline_history.h"
#include "json/json.h"
#include "project/project.h"
#include "timeline/timeline_load.h"
#include "timeline/timeline_json.h"
#include "long_timeline.h"
#include "medians.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;
using bench::median_ms;

// Each bed holds a disk project with a single generated timeline, and both the registered
// benchmarks and the tables main prints work on beds shared by scene count. An edit goes through
// edit_timeline, while the plain path reads, parses, rewrites and stores the same file through the
// project's own store. Both leave their result on disk, so a run starts from what the run before
// it saved. Undo memory is taken on a separate bed, where the steps held can be counted from none.
constexpr int part_count = 4;
constexpr int option_count = 5;
// Only main's tables loop over these. The benchmark registrations spell out the same three counts
// by hand, so a change has to be made in both places.
constexpr int sizes[] = { 100, 1000, 5000 };

// The folder is declared first, so it goes after the project.
struct Bed {
    testing::TempFolder folder;
    // Initialised from folder, so it has to stay declared after it: members are built in
    // declaration order.
    std::filesystem::path temp { folder.path() };
    std::unique_ptr<Project> project;

    explicit Bed(int scenes)
    {
        auto video = temp / "work" / "Video";
        std::filesystem::create_directories(video);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before load_project reads it.
        std::ofstream(video / "metadata.json", std::ios::binary) << write_timeline_json(bench::long_timeline({ scenes, part_count, option_count }));
        auto loaded = load_project((temp / "work").string(), (temp / "config" / "reviews").string());
        if (!loaded.ok())
            std::abort();
        project = std::make_unique<Project>(std::move(loaded).value());
    }
};

Bed& bed(int scenes)
{
    static std::map<int, std::unique_ptr<Bed>> beds;
    // A new count gets a null pointer here, which is what tells that its bed is still to be built.
    // Later calls get the same bed, with the edits made on it so far.
    auto& slot = beds[scenes];
    if (!slot)
        slot = std::make_unique<Bed>(scenes);
    return *slot;
}

// Alternates a title, so that every edit changes the timeline and is
// remembered, as a real edit is.
void edit_once(Project const& project, int round)
{
    TimelineOp::UpdateScene update;
    update.scene_id = "scene-1";
    // Rounds 1, 2, 3 give Odd, Even, Odd, so a caller must step the round by one for each edit to
    // differ from the last.
    update.title = round % 2 ? "Odd" : "Even";
    auto edited = edit_timeline(project, "Video", TimelineOp { update });
    if (!edited.ok())
        std::abort();
}

void plain_read_write(Project const& project)
{
    // Going through the project's store keeps file access out of the comparison: what an edit
    // costs beyond this is its own work.
    auto const& store = *project.state().store;
    auto bytes = store.read("Video/metadata.json");
    if (!bytes.ok())
        std::abort();
    auto value = json::parse(bytes.value());
    if (!value.ok())
        std::abort();
    auto text = json::write(value.value(), json::Style::Pretty);
    text += '\n';
    if (!store.write("Video/metadata.json", text).ok())
        std::abort();
}

void BM_edit_timeline(benchmark::State& state)
{
    // Looked up, and on first use built, before the loop, so that making the project is not timed.
    auto& project = *bed(static_cast<int>(state.range(0))).project;
    int round = 0;
    for (auto _ : state)
        edit_once(project, ++round);
}

void BM_plain_json_read_write(benchmark::State& state)
{
    auto& project = *bed(static_cast<int>(state.range(0))).project;
    for (auto _ : state)
        plain_read_write(project);
}

BENCHMARK(BM_edit_timeline)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_json_read_write)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Heap in use after 100 changing edits, less the heap before them, on a
// fresh project so that no earlier steps are counted.
double undo_memory_mib(int scenes)
{
    Bed fresh(scenes);
    ::malloc_trim(0);
    // uordblks is the bytes in blocks allocated now, so memory already freed but still held by
    // malloc does not count.
    auto before = ::mallinfo2().uordblks;
    for (int i = 0; i < 100; ++i)
        edit_once(*fresh.project, i);
    auto after = ::mallinfo2().uordblks;
    return static_cast<double>(after - before) / (1024.0 * 1024.0);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nmedian of 21, %d parts x %d options per scene\n", part_count, option_count);
    std::printf("scenes   file (KiB)   edit (ms)   plain JSON (ms)   ratio (target <= 2.00)   100 undo steps (MiB)\n");
    for (int scenes : sizes) {
        auto& project = *bed(scenes).project;
        int round = 0;
        auto edit = median_ms([&] { edit_once(project, ++round); }, 21);
        auto plain = median_ms([&] { plain_read_write(project); }, 21);
        // Taken after both medians, so it is the size of the file as plain_read_write last saved
        // it.
        auto size = std::filesystem::file_size(bed(scenes).temp / "work" / "Video" / "metadata.json");
        // The ratio is edit over plain: 30 ms against 20 ms prints 1.50. The undo figure builds a
        // second project of the same size, after both timings are done.
        std::printf("%6d   %10.1f   %9.2f   %15.2f   %22.2f   %20.1f\n", scenes, static_cast<double>(size) / 1024.0, edit,
            plain, edit / plain, undo_memory_mib(scenes));
    }

    // Where an edit's time goes, next to the plain JSON module's own steps.
    std::printf("\nscenes   parse_timeline (ms)   generic form (ms)   json::parse (ms)   write_timeline_json (ms)   json::write (ms)\n");
    for (int scenes : sizes) {
        auto const& store = *bed(scenes).project->state().store;
        // Read once up front, so the five figures below hold parsing and writing in memory, with
        // no disk access.
        auto text = store.read("Video/metadata.json").value();
        auto timeline = parse_timeline(text).value();
        auto value = json::parse(text).value();
        auto load = median_ms([&] { benchmark::DoNotOptimize(parse_timeline(text)); }, 11);
        auto generic = median_ms([&] { benchmark::DoNotOptimize(parse_timeline_generic(text)); }, 11);
        auto parse = median_ms([&] { benchmark::DoNotOptimize(json::parse(text)); }, 11);
        auto write = median_ms([&] { benchmark::DoNotOptimize(write_timeline_json(timeline)); }, 11);
        auto plain_write = median_ms([&] { benchmark::DoNotOptimize(json::write(value, json::Style::Pretty)); }, 11);
        std::printf("%6d   %19.2f   %17.2f   %16.2f   %24.2f   %16.2f\n", scenes, load, generic, parse, write, plain_write);
    }
    benchmark::Shutdown();
    return 0;
}

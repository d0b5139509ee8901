// Agent page writes and review reads while many baselines wait for the
// person: 100, 1,000 and 5,000 pages already in review, spread over 64
// agents' folders as many agents leave them. The reference is the page's
// own store write, which every agent write includes.

#include "reviews_bench.h"

#include "medians.h"
#include "project/project.h"
#include "project/project_write.h"
#include "project/saved_file.h"
#include "project/text_files.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarnwick;
using bench::median_ms;

constexpr int agent_folders = 64;
constexpr int writer_threads = 8;

std::string page_text(int i, char const* word)
{
    std::string text = "# Page " + std::to_string(i) + "\n\n";
    for (int line = 0; line < 6; ++line)
        text += "A line of the page as an agent writes it, " + std::string(word) + " " + std::to_string(line) + ".\n";
    return text;
}

std::string page_path(int i)
{
    return "agents/c" + std::to_string(i % agent_folders) + "/p" + std::to_string(i) + ".md";
}

std::string fresh_path(int thread)
{
    return "agents/c" + std::to_string(thread) + "/fresh.md";
}

// The folder is declared first, so it goes last, after the project.
struct Pending {
    testing::TempFolder folder;
    std::unique_ptr<Project> project;
};

std::unique_ptr<Pending> make_pending(int count)
{
    auto owned = std::make_unique<Pending>();
    auto root = owned->folder.path() / "project";
    std::vector<std::pair<std::string, std::string>> baselines;
    for (int i = 0; i < count; ++i) {
        testing::write_whole(root / page_path(i), page_text(i, "changed"));
        baselines.emplace_back(page_path(i), page_text(i, "kept"));
    }
    for (int thread = 0; thread < writer_threads; ++thread)
        testing::write_whole(root / fresh_path(thread), page_text(thread, "kept"));
    auto loaded = load_project(root.string(), (owned->folder.path() / "config" / "reviews").string());
    if (!loaded.ok()) {
        std::fprintf(stderr, "cannot open the project: %s\n", loaded.error().text.c_str());
        std::exit(1);
    }
    owned->project = std::make_unique<Project>(std::move(loaded).value());
    auto guard = lock_saved(*owned->project->state().reviews);
    update_baselines(guard, baselines);
    return owned;
}

Pending& pending(int count)
{
    static std::map<int, std::unique_ptr<Pending>> made;
    auto& slot = made[count];
    if (!slot)
        slot = make_pending(count);
    return *slot;
}

// One agent write of a page outside the pending ones, which alternately
// puts it in review (a new baseline) and takes it out again (its text
// back), so the number of baselines stays as set up.
void write_fresh(ProjectState& state, int thread, bool& changed)
{
    changed = !changed;
    auto written = agent_write_text(state, fresh_path(thread), page_text(thread, changed ? "new" : "kept"));
    if (!written.ok() || written.value().in_review != changed) {
        std::fprintf(stderr, "agent write went wrong\n");
        std::exit(1);
    }
}

void BM_agent_write(benchmark::State& run)
{
    auto& state = pending(static_cast<int>(run.range(0))).project->state();
    bool changed = false;
    for (auto _ : run)
        write_fresh(state, 0, changed);
    if (changed)
        write_fresh(state, 0, changed);
}

void BM_agent_write_threads(benchmark::State& run)
{
    auto& state = pending(static_cast<int>(run.range(0))).project->state();
    bool changed = false;
    for (auto _ : run)
        write_fresh(state, run.thread_index(), changed);
    if (changed)
        write_fresh(state, run.thread_index(), changed);
}

void BM_read_review(benchmark::State& run)
{
    auto& state = pending(static_cast<int>(run.range(0))).project->state();
    for (auto _ : run) {
        auto baseline = read_review_baseline(state, page_path(1));
        benchmark::DoNotOptimize(baseline);
    }
}

void BM_page_store_write(benchmark::State& run)
{
    auto& state = pending(static_cast<int>(run.range(0))).project->state();
    bool changed = false;
    for (auto _ : run) {
        changed = !changed;
        auto written = write_project_file(state, fresh_path(0), page_text(0, changed ? "new" : "kept"));
        benchmark::DoNotOptimize(written);
    }
    (void)write_project_file(state, fresh_path(0), page_text(0, "kept"));
}

BENCHMARK(BM_agent_write)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_agent_write_threads)->Arg(100)->Arg(1000)->Arg(5000)->Threads(writer_threads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_review)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_store_write)->Arg(1000)->Unit(benchmark::kMillisecond);

// Wall time of `writes` agent writes from `threads` threads at once,
// divided by the writes: what one write costs the project's throughput.
double ms_per_write(ProjectState& state, int threads, int writes)
{
    auto total = median_ms([&] {
        std::vector<std::thread> running;
        for (int thread = 0; thread < threads; ++thread) {
            running.emplace_back([&, thread] {
                bool changed = false;
                for (int i = 0; i < writes / threads; ++i)
                    write_fresh(state, thread, changed);
                if (changed)
                    write_fresh(state, thread, changed);
            });
        }
        for (auto& thread : running)
            thread.join();
    }, 5);
    return total / writes;
}

}

void print_review_figures()
{
    std::printf("\nmedian of 5 (ms per call)     agent write   8 writers   read review   page write alone (reference)\n");
    for (int count : { 100, 1000, 5000 }) {
        auto& state = pending(count).project->state();
        auto alone = median_ms([&] { (void)write_project_file(state, fresh_path(0), page_text(0, "kept")); }, 41);
        auto one = ms_per_write(state, 1, 40);
        auto eight = ms_per_write(state, writer_threads, 80);
        auto read = median_ms([&] { (void)read_review_baseline(state, page_path(1)); }, 41);
        std::printf("%5d pages in review         %9.3f   %9.3f   %11.3f   %9.3f\n", count, one, eight, read, alone);
    }
}

// Listing and walking a large project against find(1) over the same tree.
// The project: 1,000 folders, 20,000 files, 500 review baselines and 50
// pages, made afresh in a temporary folder for each run. The review
// figures follow (reviews_bench.cpp).

#include "project/project.h"
#include "project/folder_listing.h"
#include "project/saved_file.h"
#include "project/walk_files.h"
#include "medians.h"
#include "reviews_bench.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using bench::median_ms;

constexpr int folder_count = 1000;
constexpr int file_count = 20000;
constexpr int largest_folder_files = 2000;
constexpr int baseline_count = 500;
constexpr int page_count = 50;

// The folder is declared first, so it goes last, after the project.
struct Tree {
    testing::TempFolder folder;
    fs::path temp { folder.path() };
    fs::path root;
    std::string largest;
    std::unique_ptr<Project> project;
};

using testing::write_whole;

std::unique_ptr<Tree> make_tree()
{
    auto owned = std::make_unique<Tree>();
    auto& t = *owned;
    t.root = t.temp / "project";
    // Folders two levels deep: 40 top folders of 24 sub-folders, plus
    // the data folder and a few typed folders.
    std::vector<std::string> folders;
    for (int top = 0; top < 40; ++top) {
        auto top_name = "Section " + std::to_string(top);
        folders.push_back(top_name);
        for (int sub = 0; sub < 24 && folders.size() < folder_count - 1; ++sub)
            folders.push_back(top_name + "/Shot " + std::to_string(sub));
    }
    folders.push_back("tarnwick");
    for (auto const& folder : folders)
        fs::create_directories(t.root / folder);
    t.largest = folders[1];
    int files = 0;
    for (; files < largest_folder_files; ++files)
        write_whole(t.root / t.largest / ("clip " + std::to_string(files) + ".mp4"), "v");
    for (int page = 0; page < page_count; ++page, ++files) {
        write_whole(t.root / "tarnwick" / ("Page " + std::to_string(page) + ".md"),
            "# Page\n\n```tarnwick\nvideo: ../Section 0/Shot 1\nstatus: Drafting\n```\n");
    }
    for (std::size_t i = 0; files < file_count; ++files, ++i) {
        auto const& folder = folders[i % folders.size()];
        write_whole(t.root / folder / ("note " + std::to_string(files) + ".txt"), "some text of a note");
    }
    write_whole(t.root / "Section 0/Shot 2/metadata.json", R"({"type":"timeline","version":4})");

    auto loaded = load_project(t.root.string(), (t.temp / "config" / "reviews").string());
    if (!loaded.ok()) {
        std::fprintf(stderr, "cannot open the project: %s\n", loaded.error().text.c_str());
        std::exit(1);
    }
    t.project = std::make_unique<Project>(std::move(loaded).value());
    std::vector<std::pair<std::string, std::string>> baselines;
    for (int i = 0; i < baseline_count; ++i)
        baselines.emplace_back(t.largest + "/clip " + std::to_string(i) + ".mp4", "before");
    auto guard = lock_saved(*t.project->state().reviews);
    update_baselines(guard, baselines);
    return owned;
}

Tree& tree()
{
    static std::unique_ptr<Tree> made = make_tree();
    return *made;
}

void run_find(std::string const& arguments)
{
    auto command = "find '" + tree().root.string() + "'" + arguments + " -printf '%p %s\\n' > /dev/null";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "find failed\n");
}

void BM_list_folder_largest(benchmark::State& state)
{
    for (auto _ : state) {
        auto entries = list_folder(tree().project->state(), tree().largest);
        benchmark::DoNotOptimize(entries);
    }
}

void BM_find_largest_folder(benchmark::State& state)
{
    auto folder = tree().root / tree().largest;
    for (auto _ : state) {
        auto command = "find '" + folder.string() + "' -mindepth 1 -maxdepth 1 -printf '%p %s\\n' > /dev/null";
        benchmark::DoNotOptimize(std::system(command.c_str()));
    }
}

void BM_walk_files(benchmark::State& state)
{
    for (auto _ : state) {
        auto entries = walk_files(tree().project->state(), "", unlimited_levels, IncludeHidden::No, IncludeArchive::No);
        benchmark::DoNotOptimize(entries);
    }
}

void BM_find_walk(benchmark::State& state)
{
    for (auto _ : state)
        run_find("");
}

BENCHMARK(BM_list_folder_largest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_largest_folder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_walk)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tree();
    benchmark::RunSpecifiedBenchmarks();

    auto& state = tree().project->state();
    auto list = median_ms([&] { (void)list_folder(state, tree().largest); }, 15);
    auto find_list = median_ms([&] {
        auto command = "find '" + (tree().root / tree().largest).string() + "' -mindepth 1 -maxdepth 1 -printf '%p %s\\n' > /dev/null";
        (void)std::system(command.c_str());
    }, 15);
    auto walk = median_ms([&] { (void)walk_files(state, "", unlimited_levels, IncludeHidden::No, IncludeArchive::No); }, 15);
    auto find_walk = median_ms([] { run_find(""); }, 15);
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("\nmedian of 15      ours (ms)   find (ms)   ratio\n");
    std::printf("list_folder       %9.2f   %9.2f   %5.2f  (%d entries)\n", list, find_list, list / find_list, largest_folder_files + file_count / folder_count);
    std::printf("walk_files        %9.2f   %9.2f   %5.2f  (target <= 2.00)\n", walk, find_walk, walk / find_walk);
    std::printf("peak memory       %ld KiB (maximum resident set of this process)\n", usage.ru_maxrss);
    print_review_figures();
    benchmark::Shutdown();
    return 0;
}

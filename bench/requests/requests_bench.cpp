// The search request against fd (fdfind) looking for the same substring in
// the same tree, and the list request against the folder listing under it.
// The project: 1,000 folders and 20,000 files, plus a hidden folder and an
// archive of 500 files each that neither side looks into, made afresh in a
// temporary folder for each run.

#include "project/project.h"
#include "project/folder_listing.h"
#include "requests/dispatcher.h"
#include "services/search.h"
#include "medians.h"

#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;

constexpr int folder_count = 1000;
constexpr int file_count = 20000;
constexpr int list_folder_entries = 1000;
constexpr int left_out_files = 500;
// Found in about one name in eleven, in many folders.
constexpr char const* query = "Clip 1";

// The folder is declared first, so it goes last, after the project.
struct Tree {
    testing::TempFolder folder;
    fs::path temp { folder.path() };
    fs::path root;
    std::unique_ptr<Project> project;
};

using testing::write_whole;

std::unique_ptr<Tree> make_tree()
{
    auto owned = std::make_unique<Tree>();
    auto& t = *owned;
    t.root = t.temp / "project";
    // "Big" holds the listed folder's 1,000 entries; the rest are two levels
    // of 40 sections with 24 shots each.
    std::vector<std::string> folders { "Big" };
    for (int top = 0; top < 40 && folders.size() < folder_count; ++top) {
        auto top_name = "Section " + std::to_string(top);
        folders.push_back(top_name);
        for (int sub = 0; sub < 24 && folders.size() < folder_count; ++sub)
            folders.push_back(top_name + "/Shot " + std::to_string(sub));
    }
    for (auto const& folder : folders)
        fs::create_directories(t.root / folder);
    int files = 0;
    for (; files < list_folder_entries; ++files)
        write_whole(t.root / "Big" / ("take " + std::to_string(files) + ".wav"), "a");
    for (std::size_t i = 1; files < file_count; ++files, ++i) {
        auto const& folder = folders[1 + i % (folders.size() - 1)];
        write_whole(t.root / folder / ("clip " + std::to_string(files) + ".mp4"), "v");
    }
    for (auto const* left_out : { ".cache", ".archive" }) {
        fs::create_directories(t.root / left_out);
        for (int i = 0; i < left_out_files; ++i)
            write_whole(t.root / left_out / ("clip 1" + std::to_string(i) + ".mp4"), "v");
    }

    auto loaded = load_project(t.root.string(), (t.temp / "config" / "reviews").string());
    if (!loaded.ok()) {
        std::fprintf(stderr, "cannot open the project: %s\n", loaded.error().text.c_str());
        std::exit(1);
    }
    t.project = std::make_unique<Project>(std::move(loaded).value());
    return owned;
}

Tree& tree()
{
    static std::unique_ptr<Tree> made = make_tree();
    return *made;
}

// fd's defaults leave hidden entries out; --no-ignore so no ignore file
// could change what it visits.
std::string fd_command()
{
    return std::string("fdfind --no-ignore --fixed-strings --ignore-case '") + query + "' '" + tree().root.string()
        + "' > /dev/null";
}

void run_search()
{
    auto hits = search_files(tree().project->state(), query, IncludeHidden::No, IncludeArchive::No);
    if (!hits.ok())
        std::fprintf(stderr, "search failed: %s\n", hits.error().message().c_str());
    benchmark::DoNotOptimize(hits);
}

void run_fd()
{
    if (std::system(fd_command().c_str()) != 0)
        std::fprintf(stderr, "fdfind failed\n");
}

void run_list_request()
{
    auto answer = handle_request(*tree().project, R"({"request":"list","path":"Big"})");
    benchmark::DoNotOptimize(answer);
}

void run_list_folder()
{
    auto entries = list_folder(tree().project->state(), "Big");
    benchmark::DoNotOptimize(entries);
}

void BM_search(benchmark::State& state)
{
    for (auto _ : state)
        run_search();
}

void BM_fdfind(benchmark::State& state)
{
    for (auto _ : state)
        run_fd();
}

void BM_list_request(benchmark::State& state)
{
    for (auto _ : state)
        run_list_request();
}

void BM_list_folder(benchmark::State& state)
{
    for (auto _ : state)
        run_list_folder();
}

BENCHMARK(BM_search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fdfind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_request)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_list_folder)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tree();
    auto hits = search_files(tree().project->state(), query, IncludeHidden::No, IncludeArchive::No);
    std::printf("search \"%s\": %zu hits (capped at %zu)\n", query, hits.ok() ? hits.value().size() : 0,
        search_hit_limit);
    benchmark::RunSpecifiedBenchmarks();

    auto const searches = bench::alternating_medians({ run_search, run_fd }, 21);
    auto const listings = bench::alternating_medians({ run_list_request, run_list_folder }, 21);
    auto const search = searches[0], fd = searches[1];
    auto const request = listings[0], listing = listings[1];
    std::printf("\nmedian of 21          ours (ms)   reference (ms)   ratio\n");
    std::printf("search vs fdfind      %9.2f   %14.2f   %5.2f  (%d files; target <= 1.50)\n", search, fd, search / fd,
        file_count);
    std::printf("list vs list_folder   %9.2f   %14.2f   %5.2f  (%d entries)\n", request, listing, request / listing,
        list_folder_entries);
    benchmark::Shutdown();
    return 0;
}

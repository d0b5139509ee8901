// list_files (depth 10) and find_files, called as the agent calls them
// (the result's text as the endpoint sends it, and for comparison the
// result built as a value), against fdfind walking the same tree:
// every entry to depth 10, and the names holding the query. The project
// holds 100,000 entries (folders, files, some timelines and recordings),
// plus a hidden folder and an archive that neither side enters. fd runs
// with one thread (the same walk as ours) and with four (its parallel walk,
// at the machine's shared limit).

#include "figures.h"
#include "json/json.h"
#include "medians.h"
#include "project/project.h"
#include "test_support/stub_bridge.h"
#include "project/walk_files.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"
#include "tools/catalog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace tarnwick::mcp;

constexpr int total_entries = 100'000;
constexpr int LEFT_OUT_FILES = 1'000;
constexpr int ROUNDS = 15;
// About one name in eleven holds it, in every part of the tree.
constexpr char const* QUERY = "clip 1";
constexpr double TARGET = 1.5;

// The folder is declared first, so it goes last, after the project.
struct Tree {
    testing::TempFolder folder;
    fs::path root { folder.path() / "project" };
    std::unique_ptr<testing::StubBridge> bridge;
    int folders { 0 };
    int files { 0 };
};

using testing::write_whole;

// 20 sections of 10 episodes of 5 scenes with 4 takes each: 5,220 folders
// down to level 4, one scene in ten a timeline and one a recording, and a
// chain 14 levels deep of which depth 10 sees only the first ten. The rest
// of the entries are files spread over every folder.
std::unique_ptr<Tree> make_tree()
{
    auto owned = std::make_unique<Tree>();
    auto& t = *owned;
    std::vector<fs::path> folders;
    for (int s = 0; s < 20; ++s) {
        auto section = fs::path("Section " + std::to_string(s));
        folders.push_back(section);
        for (int e = 0; e < 10; ++e) {
            auto episode = section / ("Episode " + std::to_string(e));
            folders.push_back(episode);
            for (int c = 0; c < 5; ++c) {
                auto scene = episode / ("Scene " + std::to_string(c));
                folders.push_back(scene);
                for (int k = 0; k < 4; ++k)
                    folders.push_back(scene / ("Take " + std::to_string(k)));
            }
        }
    }
    fs::path chain = "Deep";
    for (int level = 0; level < 14; ++level) {
        folders.push_back(chain);
        chain /= "level " + std::to_string(level + 1);
    }
    for (auto const& folder : folders)
        fs::create_directories(t.root / folder);
    t.folders = static_cast<int>(folders.size());

    int typed = 0;
    for (auto const& folder : folders) {
        if (folder.filename().string().starts_with("Scene") && typed++ % 5 == 0) {
            bool const timeline = typed % 2 == 0;
            write_whole(t.root / folder / "metadata.json",
                timeline ? R"({"type":"timeline","version":4,"id":"t","scenes":[]})"
                         : R"({"type":"recording","version":1,"id":"r","lines":[]})");
        }
    }
    // A typed folder's own metadata.json is not an entry.
    for (std::size_t i = 0; t.folders + t.files < total_entries; ++i) {
        auto const& folder = folders[i % folders.size()];
        auto const name = (i % 3 == 0 ? "clip " : i % 3 == 1 ? "still " : "notes ") + std::to_string(i) + (i % 3 == 0 ? ".mp4" : i % 3 == 1 ? ".png" : ".md");
        write_whole(t.root / folder / name, "x");
        ++t.files;
    }
    for (auto const* left_out : { ".cache", ".archive" }) {
        fs::create_directories(t.root / left_out);
        for (int i = 0; i < LEFT_OUT_FILES; ++i)
            write_whole(t.root / left_out / ("clip 1" + std::to_string(i) + ".mp4"), "v");
    }

    auto loaded = load_project(t.root.string(), (t.folder.path() / "config" / "reviews").string());
    if (!loaded.ok()) {
        std::fprintf(stderr, "cannot open the project: %s\n", loaded.error().text.c_str());
        std::exit(1);
    }
    t.bridge = std::make_unique<testing::StubBridge>(std::move(loaded).value());
    return owned;
}

Tree& tree()
{
    static std::unique_ptr<Tree> made = make_tree();
    return *made;
}

json::Value const& arguments_of(char const* text)
{
    static std::vector<std::pair<std::string, json::Value>> parsed;
    for (auto const& [key, value] : parsed) {
        if (key == text)
            return value;
    }
    return parsed.emplace_back(text, json::parse_canonical(text).value()).second;
}

// The whole call, answer text included, as the endpoint sends it.
std::size_t send_tool(char const* name, char const* arguments)
{
    auto sent = call_tool_text(name, arguments_of(arguments), *tree().bridge);
    if (sent.find(R"("isError":false)") == std::string::npos)
        std::fprintf(stderr, "%s failed\n", name);
    benchmark::DoNotOptimize(sent);
    return sent.size();
}

// The same call's result as a value, with the answer's text in it.
std::size_t run_tool(char const* name, char const* arguments)
{
    auto result = call_tool(name, arguments_of(arguments), *tree().bridge);
    if (result.find("isError")->as_bool())
        std::fprintf(stderr, "%s failed\n", name);
    auto const size = result.find("content")->as_array().at(0).find("text")->as_string().size();
    benchmark::DoNotOptimize(result);
    return size;
}

// That value and its text as the endpoint would send it.
void write_tool(char const* name, char const* arguments)
{
    benchmark::DoNotOptimize(json::write(call_tool(name, arguments_of(arguments), *tree().bridge)));
}

void run_list_files()
{
    send_tool("list_files", R"({"depth":10})");
}

void run_find_files()
{
    send_tool("find_files", R"({"query":"clip 1"})");
}

void run_list_files_value()
{
    run_tool("list_files", R"({"depth":10})");
}

void write_list_files_value()
{
    write_tool("list_files", R"({"depth":10})");
}

void run_find_files_value()
{
    run_tool("find_files", R"({"query":"clip 1"})");
}

void run_walk()
{
    auto walked = walk_files(tree().bridge->current_project()->state(), "", 10, IncludeHidden::No, IncludeArchive::No);
    benchmark::DoNotOptimize(walked);
}

// fd leaves hidden entries out by default, as the tools do; --no-ignore so
// that no ignore file changes what it visits.
void run_fd(std::string const& what, int threads)
{
    auto const command = "fdfind --no-ignore --threads " + std::to_string(threads) + " " + what + " '" + tree().root.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "fdfind failed: %s\n", command.c_str());
}

std::string const fd_list = "--max-depth 10 .";
std::string const fd_find = std::string("--fixed-strings --ignore-case '") + QUERY + "'";

void BM_list_files(benchmark::State& state)
{
    for (auto _ : state)
        run_list_files();
}

void BM_walk_files(benchmark::State& state)
{
    for (auto _ : state)
        run_walk();
}

void BM_find_files(benchmark::State& state)
{
    for (auto _ : state)
        run_find_files();
}

void BM_fdfind_list(benchmark::State& state)
{
    for (auto _ : state)
        run_fd(fd_list, static_cast<int>(state.range(0)));
}

void BM_fdfind_find(benchmark::State& state)
{
    for (auto _ : state)
        run_fd(fd_find, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_list_files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fdfind_list)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fdfind_find)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void print_row(char const* name, double ours, double fd1, double fd4)
{
    std::printf("%-22s %9.1f %11.1f %11.1f   %5.2f   %5.2f   (target <= %.2f)\n", name, ours, fd1, fd4, ours / fd1, ours / fd4, TARGET);
}

void print_figures()
{
    auto& t = tree();
    auto walked = walk_files(t.bridge->current_project()->state(), "", 10, IncludeHidden::No, IncludeArchive::No);
    std::printf("\nfile tools on %d entries (%d folders, %d files; %d hidden and archived left out)\n", t.folders + t.files, t.folders,
        t.files, 2 * LEFT_OUT_FILES);
    std::printf("list_files depth 10: %zu entries, %zu bytes of answer text (%zu sent); find_files \"%s\": %zu bytes (%zu sent)\n",
        walked.ok() ? walked.value().size() : 0, run_tool("list_files", R"({"depth":10})"), send_tool("list_files", R"({"depth":10})"), QUERY,
        run_tool("find_files", R"({"query":"clip 1"})"), send_tool("find_files", R"({"query":"clip 1"})"));

    auto list = bench::alternating_medians({ run_list_files, [] { run_fd(fd_list, 1); }, [] { run_fd(fd_list, 4); }, run_walk, run_list_files_value, write_list_files_value }, ROUNDS);
    auto find = bench::alternating_medians({ run_find_files, [] { run_fd(fd_find, 1); }, [] { run_fd(fd_find, 4); }, run_find_files_value }, ROUNDS);
    std::printf("\nmedian of %d (ms)          ours   fdfind -j1  fdfind -j4   ratio   ratio\n", ROUNDS);
    std::printf("%-22s %9s %11s %11s   %5s   %5s\n", "", "", "", "", "/-j1", "/-j4");
    print_row("list_files depth 10", list[0], list[1], list[2]);
    print_row("  its walk alone", list[3], list[1], list[2]);
    print_row("  result as a value", list[4], list[1], list[2]);
    print_row("  that value written", list[5], list[1], list[2]);
    print_row("find_files", find[0], find[1], find[2]);
    print_row("  result as a value", find[3], find[1], find[2]);
}

int const added = bench::add_figures(print_figures);

}

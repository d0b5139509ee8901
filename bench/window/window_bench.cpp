// Cold start to first paint and memory of our window against a bare
// WebKitGTK window loading the same page. Needs a display: run it as
//   scripts/with-display.sh build/bench/bench_window
// Memory is the PSS of the whole process tree (the program, its web and
// network processes), read from /proc/*/smaps_rollup a second after the
// first paint.
#include "test_support/temp_folder.h"
#include "window/painting.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::int64_t monotonic_ns()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::set<pid_t> process_tree(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            pid_t const pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            auto const close = text.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            children.emplace(parent, pid);
        }
        ::closedir(proc);
    }
    std::set<pid_t> tree { root };
    std::vector<pid_t> todo { root };
    while (!todo.empty()) {
        pid_t const pid = todo.back();
        todo.pop_back();
        auto const [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) {
            if (tree.insert(it->second).second)
                todo.push_back(it->second);
        }
    }
    return tree;
}

double pss_mib(std::set<pid_t> const& tree)
{
    double kib = 0;
    for (pid_t pid : tree) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            if (line.starts_with("Pss:"))
                kib += std::stod(line.substr(4));
        }
    }
    return kib / 1024;
}

struct Run {
    double seconds { 0 };
    double pss { 0 };
    bool ok { false };
};

Run start_once(std::vector<std::string> const& argv)
{
    tarnwick::testing::TempFolder home;
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        env_text.emplace_back(*e);
    env_text.push_back("XDG_DATA_HOME=" + (home.path() / "data").string());
    env_text.push_back("XDG_CACHE_HOME=" + (home.path() / "cache").string());
    // The program writes its configuration (mcp-token, mcp.json) there.
    env_text.push_back("XDG_CONFIG_HOME=" + (home.path() / "config").string());
    std::vector<char*> env;
    for (auto& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args_text = argv;
    std::vector<char*> args;
    for (auto& a : args_text)
        args.push_back(a.data());
    args.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    std::int64_t const started = monotonic_ns();
    int const spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return {};
    }
    Run run;
    FILE* lines = ::fdopen(out[0], "r");
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, lines)) {
        long long painted = 0;
        if (std::sscanf(buffer, "painted %lld", &painted) == 1) {
            run.seconds = static_cast<double>(painted - started) / 1e9;
            run.ok = true;
            break;
        }
    }
    if (run.ok) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run.pss = pss_mib(process_tree(pid));
    }
    auto const tree = process_tree(pid);
    for (pid_t member : tree)
        ::kill(member, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(lines);
    return run;
}

// Every run's figures of one side.
struct Side {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> seconds;
    std::vector<double> pss;
    bool failed { false };
};

constexpr int rounds = 7;

// The sides start in turn, round after round, so that a neighbour's build
// loads each side alike and the ratios stay fair on a shared machine.
void start_in_rounds(std::vector<Side>& sides)
{
    for (int round = 0; round < rounds; ++round) {
        for (Side& side : sides) {
            Run const run = start_once(side.argv);
            side.failed = side.failed || !run.ok;
            side.seconds.push_back(run.seconds);
            side.pss.push_back(run.pss);
        }
    }
}

// The median: one start that a neighbour slowed moves it little.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t const middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Shows a side's runs, measured beforehand, as the benchmark's iterations.
void report(benchmark::State& state, Side const& side)
{
    if (side.failed) {
        for (auto _ : state)
            state.SetIterationTime(0);
        state.SkipWithError("the window reported no first paint (is there a display?)");
        return;
    }
    std::size_t run = 0;
    for (auto _ : state)
        state.SetIterationTime(side.seconds[run++]);
    double pss = 0;
    for (double each : side.pss)
        pss += each;
    state.counters["pss_MiB"] = pss / static_cast<double>(side.pss.size());
}

constexpr double target_ratio = 1.1;

void print_ratio(Side const& a, Side const& b)
{
    double const time_ratio = median(a.seconds) / median(b.seconds);
    double const pss_ratio = median(a.pss) / median(b.pss);
    std::printf("%s against %s (medians): first paint %.0f ms / %.0f ms = %.2fx, PSS %.0f MiB / %.0f MiB = %.2fx; target at most %.1fx each%s\n",
        a.name.c_str(), b.name.c_str(), median(a.seconds) * 1000, median(b.seconds) * 1000, time_ratio, median(a.pss), median(b.pss), pss_ratio,
        target_ratio, time_ratio <= target_ratio && pss_ratio <= target_ratio ? "" : " (missed)");
}

}

int main(int argc, char** argv)
{
    // The bare windows paint as ours do on this machine, so each floor is
    // the engine doing the same work the same way.
    tarnwick::webview::choose_painting();
    std::string const bench = TARNWICK_BENCH_DIR;
    // The program as a person starts it (the shell's start, the endpoint and
    // the real front end) against the bare window loading that front end.
    std::vector<Side> sides {
        { .name = "ours", .argv = { bench + "/bench_window_app" } },
        { .name = "bare_webkitgtk", .argv = { bench + "/bench_window_bare", TARNWICK_FIXTURE_SITE } },
        { .name = "program", .argv = { bench + "/bench_window_program" } },
        { .name = "bare_webkitgtk_app_page", .argv = { bench + "/bench_window_bare", TARNWICK_APP_SITE } },
    };
    for (Side const& side : sides) {
        benchmark::RegisterBenchmark(("first_paint/" + side.name).c_str(), [&side](benchmark::State& state) { report(state, side); })
            ->UseManualTime()->Iterations(rounds)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // The first WebKit start after the display came up fills the shared
    // caches (fonts) for every later one; neither side pays it. What a run
    // keeps in its own cache folder (GStreamer's registry, once anything
    // sets GStreamer up) is built again by every run, as on a first start.
    start_once({ bench + "/bench_window_bare", TARNWICK_FIXTURE_SITE });
    std::printf("reference: the bare WebKitGTK window on the same page (ours: the stand-in page; program: the front end);"
                " target: ours and the program at most %.1fx its time and its PSS\n", target_ratio);
    start_in_rounds(sides);
    benchmark::RunSpecifiedBenchmarks();
    print_ratio(sides[0], sides[1]);
    print_ratio(sides[2], sides[3]);
    benchmark::Shutdown();
    return 0;
}

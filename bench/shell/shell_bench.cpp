// The desktop shell's project list and watcher, beside what the system's
// own tools take for the same work:
// - project_list over 500 listed projects (20 pages and 3 timelines of 300
//   scenes each), cold (a fresh Host, no activity.json) and warm (nothing
//   changed), against cat(1) reading the same files; bytes read from
//   /proc/self/io; whether a warm listing rewrites activity.json; how many
//   scans 10 concurrent listings run.
// - the watcher's set-up on a 20,000-folder project against find -type d,
//   its CPU for a 10,000-change burst, and the latency from the last write
//   to the event.
// - the sweep of killed writers' temporary files that opening a project
//   runs, over 100,000 files in 20,000 folders, against find(1) listing the
//   same tree's hidden names.
// Everything is made afresh in a temporary folder for each run.

#include "lib/host.h"
#include "lib/open_project.h"
#include "lib/project_lists.h"
#include "lib/project_summaries.h"
#include "lib/project_watcher.h"
#include "lib/runtime.h"
#include "lib/window_layer.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"
#include "store/leftovers.h"

#include "file_system.h"
#include "process.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace tarnwick::shell;
using Clock = std::chrono::steady_clock;

// Each project comes to 24 files, 20 pages, one project.json and 3 metadata.json, so 500 projects
// make 12,000 files.
constexpr int PROJECTS = 500;
constexpr int PAGES = 20;
constexpr int TIMELINES = 3;
constexpr int SCENES = 300;
constexpr int WATCHED_FOLDERS = 20'000;
constexpr int BURST_CHANGES = 10'000;

// Counts events and notes when the last "fs-changed" came.
class CountingWindow final : public WindowLayer {
public:
    // The count and the time change under one lock, so a waiter on another thread sees both from
    // the same event. Events with other names are ignored.
    void emit(std::string_view name, std::string) override
    {
        if (name != "fs-changed")
            return;
        {
            std::lock_guard lock(m_mutex);
            ++m_changes;
            m_last = Clock::now();
        }
        // The lock is already released here, so a woken waiter can take it at once.
        m_changed.notify_all();
    }
    void show_main_window() override { }
    void allow_asset_folder(std::string const&) override { }
    std::string open_url(std::string const&) override { return {}; }
    std::string reveal_path(std::string const&) override { return {}; }
    bool request_exit(int) override { return false; }

    int changes()
    {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }
    // Waits until more than `seen` events came; answers when the last did.
    Clock::time_point wait_after(int seen)
    {
        std::unique_lock lock(m_mutex);
        // Take `seen` from changes() before causing the change: an event that comes before this
        // wait begins then still satisfies the predicate. After 60 seconds without a new event the
        // wait ends and the last event's time is returned as it stands, or the clock's epoch if
        // there was none.
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_changes > seen; });
        return m_last;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_changes { 0 };
    Clock::time_point m_last;
};

// Builds the JSON by hand, one part with two options per scene and the first option selected.
// `number` changes only the timeline's id.
std::string timeline_text(int number)
{
    std::string text = "{\n  \"type\": \"timeline\",\n  \"version\": 4,\n  \"id\": \"timeline-" + std::to_string(number) + "\",\n  \"scenes\": [";
    for (int scene = 0; scene < SCENES; ++scene) {
        auto id = std::to_string(scene);
        // The comma goes before each scene but the first, so the array has no trailing comma,
        // which JSON forbids.
        text += scene ? ",\n" : "\n";
        text += "    {\n      \"id\": \"scene-" + id + "\",\n      \"title\": \"Scene " + id + "\",\n      \"duration\": 4.0,\n"
            "      \"parts\": [\n        {\n          \"id\": \"part-" + id + "\",\n          \"name\": \"Visuals\",\n"
            "          \"options\": [\n            { \"id\": \"a-" + id + "\", \"path\": \"media/a" + id + ".png\" },\n"
            "            { \"id\": \"b-" + id + "\", \"path\": \"media/b" + id + ".png\" }\n          ],\n"
            "          \"selectedOptionId\": \"a-" + id + "\"\n        }\n      ]\n    }";
    }
    return text + "\n  ]\n}\n";
}

struct Listed {
    // Declared first, because `config` is initialised from its path, and so destroyed last.
    testing::TempFolder folder;
    fs::path config { folder.path() / "config" };
    std::vector<std::string> files;
    std::vector<std::string> roots;
};

Listed& listed()
{
    // Made on the first call and kept until the program exits, so every measurement reads the same
    // files.
    static std::unique_ptr<Listed> made = [] {
        auto listed = std::make_unique<Listed>();
        // The three texts are built once and written into every project, so projects differ in
        // their titles but not in their timelines.
        std::string const timeline_texts[TIMELINES] = { timeline_text(1), timeline_text(2), timeline_text(3) };
        std::string paragraph(1500, 'w');
        for (int p = 0; p < PROJECTS; ++p) {
            auto root = listed->folder.path() / "projects" / ("Project " + std::to_string(p));
            std::string pages = "[";
            for (int page = 0; page < PAGES; ++page) {
                // The first three pages each show one timeline: page 0 becomes "Video 0.md" and
                // points to ../media/T0, while page 3 becomes "Notes 3.md" and points to none.
                bool const shows_timeline = page < TIMELINES;
                auto name = (shows_timeline ? "Video " : "Notes ") + std::to_string(page) + ".md";
                // Grows the JSON array of page names: page 0 adds "Video 0.md" in quotes, page 1
                // adds a comma and "Video 1.md". The closing bracket comes with project.json
                // below.
                pages += (page ? ", \"" : "\"") + name + "\"";
                std::string text = "# " + name + "\n\n```tarnwick\nstatus: Page " + std::to_string(page) + "\n";
                if (shows_timeline)
                    text += "video: ../media/T" + std::to_string(page) + "\n";
                text += "```\n\n" + paragraph + "\n";
                testing::write_whole(root / "tarnwick" / name, text);
                listed->files.push_back((root / "tarnwick" / name).string());
            }
            testing::write_whole(root / "tarnwick" / "project.json", "{\n  \"title\": \"Project " + std::to_string(p) + "\",\n  \"pages\": " + pages + "]\n}\n");
            listed->files.push_back((root / "tarnwick" / "project.json").string());
            for (int t = 0; t < TIMELINES; ++t) {
                testing::write_whole(root / "media" / ("T" + std::to_string(t)) / "metadata.json", timeline_texts[t]);
                listed->files.push_back((root / "media" / ("T" + std::to_string(t)) / "metadata.json").string());
            }
            listed->roots.push_back(root.string());
        }
        return listed;
    }();
    return *made;
}

// A Host with its own runtime and a counting window in place of a real one. Each new instance
// starts with nothing held in memory from an earlier listing.
struct ShellUnderTest {
    explicit ShellUnderTest(fs::path const& config)
    {
        HostConfig host_config;
        host_config.window = window;
        host_config.config_folder = config;
        host_config.runtime = &runtime;
        host = Host::create(std::move(host_config));
    }
    // The host was given a pointer to `runtime`, so it is let go before the members are destroyed.
    // Keep `runtime` declared above `host` for the same reason.
    ~ShellUnderTest() { host.reset(); }

    Runtime runtime;
    std::shared_ptr<CountingWindow> window = std::make_shared<CountingWindow>();
    std::shared_ptr<Host> host;
};

// A fresh configuration folder listing every project, nothing seen yet.
void reset_config()
{
    auto& l = listed();
    // Removing the whole folder also removes activity.json, which is what makes the next listing
    // cold.
    fs::remove_all(l.config);
    fs::create_directories(l.config);
    // This shell lives only to save the list and is gone when the function returns, so callers
    // must create their own afterwards.
    ShellUnderTest shell(l.config);
    save_project_lists(*shell.host, l.roots);
}

std::uint64_t bytes_read()
{
    // The rchar field counts what the whole process got from read calls, whether it came from the
    // disk or the page cache. Callers take the difference of two readings. If the field can't be
    // read the answer is 0.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The time includes starting the program and waiting for it to end. A failure is reported on
// stderr, but the time is still returned and enters the median.
double run_ms(std::string const& program, std::vector<std::string> const& arguments)
{
    auto start = Clock::now();
    auto status = platform::run_silently(program, arguments);
    if (!status.ok() || !status.value().success())
        std::fprintf(stderr, "%s failed\n", program.c_str());
    return ms_since(start);
}

double cat_all_ms()
{
    // One cat for all 11,500 files, through xargs so the command line fits.
    auto list = listed().folder.path() / "files.txt";
    {
        // The names hold spaces, as in "Project 0", so they are separated by null bytes for xargs
        // -0. The inner block closes the stream, which flushes the list before the shell reads it.
        // Writing the list is not timed, as run_ms starts its clock later.
        std::ofstream out(list, std::ios::binary);
        for (auto const& file : listed().files)
            out << file << '\0';
    }
    return run_ms("/bin/sh", { "-c", "xargs -0 cat < '" + list.string() + "' > /dev/null" });
}

std::uint64_t cat_bytes()
{
    std::uint64_t total = 0;
    for (auto const& file : listed().files)
        total += fs::file_size(file);
    return total;
}

void BM_project_list_warm(benchmark::State& state)
{
    // The set-up and the first listing stay outside the state loop, so they are not timed; that
    // first listing leaves the host and activity.json warm.
    reset_config();
    ShellUnderTest shell(listed().config);
    (void)collect_project_summaries(*shell.host);
    for (auto _ : state)
        benchmark::DoNotOptimize(collect_project_summaries(*shell.host));
}

void BM_cat_same_files(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cat_all_ms());
}

// The fixed count spares the library its trial runs to find one, which would repeat the set-up
// each time.
BENCHMARK(BM_project_list_warm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_cat_same_files)->Unit(benchmark::kMillisecond)->Iterations(5);

// Here `run` returns its own time, unlike a helper that times the whole call, so a round can do
// untimed set-up first. Needs at least one round; 5 rounds pick index 2 of the sorted values, and
// an even number picks the upper of the middle two.
template<typename Run>
double median(int rounds, Run const& run)
{
    std::vector<double> values;
    for (int i = 0; i < rounds; ++i)
        values.push_back(run());
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report_project_list()
{
    auto& l = listed();
    double cold = median(3, [&] {
        // Each round clears the configuration and builds a new host before the clock starts. Cold
        // refers to those two only: the kernel's page cache is not dropped, so the project files
        // may still be in memory.
        reset_config();
        ShellUnderTest shell(l.config);
        auto start = Clock::now();
        (void)collect_project_summaries(*shell.host);
        return ms_since(start);
    });

    // One host serves everything from here on, and the order matters: its first listing gives the
    // cold bytes, the second the warm bytes, and the later ones the warm times and the scan count.
    reset_config();
    ShellUnderTest shell(l.config);
    auto before_cold = bytes_read();
    (void)collect_project_summaries(*shell.host);
    auto cold_bytes = bytes_read() - before_cold;
    // Taken after the cold listing, so that the activity.json it wrote is the one compared
    // against.
    struct stat activity_before {};
    ::stat((l.config / "activity.json").c_str(), &activity_before);
    auto before_warm = bytes_read();
    (void)collect_project_summaries(*shell.host);
    auto warm_bytes = bytes_read() - before_warm;
    double warm = median(5, [&] {
        auto start = Clock::now();
        (void)collect_project_summaries(*shell.host);
        return ms_since(start);
    });
    struct stat activity_after {};
    ::stat((l.config / "activity.json").c_str(), &activity_after);
    // A new inode shows a file replaced by renaming another over it, and a new modification time
    // one written in place. The comparison spans six warm listings, the one for the bytes and the
    // five timed.
    bool const rewritten = activity_before.st_ino != activity_after.st_ino || activity_before.st_mtim.tv_nsec != activity_after.st_mtim.tv_nsec
        || activity_before.st_mtim.tv_sec != activity_after.st_mtim.tv_sec;
    double cat = median(5, cat_all_ms);

    // The counter runs on over the host's life, so only the difference belongs to the ten callers.
    // It is read again once all of them are joined.
    auto const scans_before = shell.host->project_list_scan().scans_run;
    std::vector<std::thread> callers;
    for (int i = 0; i < 10; ++i)
        callers.emplace_back([&] { (void)collect_project_summaries(*shell.host); });
    for (auto& caller : callers)
        caller.join();
    auto const scans = shell.host->project_list_scan().scans_run - scans_before;

    std::printf("\nproject_list, %d projects x %d pages x %d timelines of %d scenes\n", PROJECTS, PAGES, TIMELINES, SCENES);
    std::printf("                   ours (ms)   cat (ms)   ratio\n");
    std::printf("cold (median of 3) %9.1f   %8.1f   %5.2f\n", cold, cat, cold / cat);
    std::printf("warm (median of 5) %9.1f   %8.1f   %5.2f  (target <= 1.50)\n", warm, cat, warm / cat);
    std::printf("bytes read         cold %.1f MB, warm %.1f MB; cat reads %.1f MB\n", cold_bytes / 1e6, warm_bytes / 1e6, cat_bytes() / 1e6);
    std::printf("activity.json      %s by a listing in which nothing changed (target: not rewritten)\n", rewritten ? "REWRITTEN" : "not rewritten");
    std::printf("10 concurrent      %llu scans (target <= 2)\n", static_cast<unsigned long long>(scans));
}

double cpu_seconds()
{
    // RUSAGE_SELF adds up user and system time over all threads of this process but leaves out
    // child processes, so the burst's writer is not counted.
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void report_watcher()
{
    testing::TempFolder folder;
    auto root = folder.path() / "project";
    // 20,000 folders: 100 top folders of 10 of 20.
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 19; ++c)
                fs::create_directories(root / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) / ("c" + std::to_string(c)));
        }
    }
    // Counts what was really made, without the root: 100 + 1,000 + 19,000 = 20,100 folders.
    std::size_t folders = 0;
    for (auto const& entry : fs::recursive_directory_iterator(root))
        folders += entry.is_directory() ? 1 : 0;

    auto window = std::make_shared<CountingWindow>();
    double find = median(5, [&] { return run_ms("/usr/bin/find", { root.string(), "-type", "d" }); });
    // The watcher goes when the round returns, after the time was taken, so stopping it is not
    // part of the set-up figure.
    double setup = median(5, [&] {
        auto start = Clock::now();
        auto watcher = ProjectWatcher::start(root.string(), window);
        double took = ms_since(start);
        if (!watcher)
            std::fprintf(stderr, "the watcher did not start\n");
        return took;
    });

    auto watcher = ProjectWatcher::start(root.string(), window);
    // A burst written by another process, so only the watching counts here.
    auto writer = folder.path() / "burst.sh";
    // The script gets the project's root as $1. Change 1234 writes a34/f234, so 10,000 changes
    // fall on 1,000 files, each written ten times.
    testing::write_whole(writer, "i=0; while [ $i -lt " + std::to_string(BURST_CHANGES) + " ]; do echo $i > \"$1/a$((i % 100))/f$((i % 1000))\"; i=$((i+1)); done\n");
    // Read before the script starts, so an event sent while it is still writing also counts, and
    // the wait after it then returns at once.
    int seen = window->changes();
    double cpu_before = cpu_seconds();
    (void)platform::run_silently("/bin/sh", { writer.string(), root.string() });
    (void)window->wait_after(seen);
    double burst_cpu = (cpu_seconds() - cpu_before) * 1000;

    std::vector<double> latencies;
    for (int round = 0; round < 10; ++round) {
        // The pause lets events from the previous write arrive before the count is read, so that a
        // late one isn't taken for this round's.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        seen = window->changes();
        // The clock is read before the file is opened, so the latency includes the write itself.
        // The unnamed stream closes at the end of its statement, before the wait begins.
        auto written = Clock::now();
        std::ofstream(root / "a1" / "latency.txt") << round;
        auto arrived = window->wait_after(seen);
        latencies.push_back(std::chrono::duration<double, std::milli>(arrived - written).count());
    }
    std::sort(latencies.begin(), latencies.end());
    // The period is subtracted from the median below, which leaves the delay on top of the
    // deliberate wait.
    double const quiet = std::chrono::duration<double, std::milli>(quiet_period).count();

    std::printf("\nwatcher, %zu folders\n", folders);
    std::printf("set-up (median of 5)      %8.1f ms, find -type d %8.1f ms, ratio %5.2f  (target <= 2.00)\n", setup, find, setup / find);
    std::printf("%d-change burst        %8.1f ms of CPU in the watcher and forwarder\n", BURST_CHANGES, burst_cpu);
    std::printf("last write to the event   median %.1f ms, worst %.1f ms: quiet period %.0f + %.1f ms (target + <= 20)\n",
        latencies[latencies.size() / 2], latencies.back(), quiet, latencies[latencies.size() / 2] - quiet);
}

// A process id that no longer runs: a child that has exited and been reaped.
pid_t gone_process_id()
{
    // The child leaves through _exit, which skips static destructors and stdio buffers copied from
    // the parent. The parent must reap it, since an exited child keeps its process id until then.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void report_leftovers_sweep()
{
    testing::TempFolder folder;
    auto root = folder.path() / "project";
    // 100 top folders of 10 of 20, each holding five files.
    std::size_t files = 0;
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 20; ++c) {
                auto leaf = root / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) / ("c" + std::to_string(c));
                fs::create_directories(leaf);
                for (int f = 0; f < 5; ++f, ++files)
                    std::ofstream(leaf / ("take " + std::to_string(f) + ".wav")) << f;
            }
        }
    }
    // The planted names carry this id, so they look like the files of a writer that has ended.
    auto const gone = std::to_string(gone_process_id());
    constexpr int LEFT = 200;
    auto plant = [&] {
        // File 123 becomes a23/b3/.123.md.<id>.123.tmp. The number in the name keeps all 200
        // apart.
        for (int i = 0; i < LEFT; ++i)
            std::ofstream(root / ("a" + std::to_string(i % 100)) / ("b" + std::to_string(i % 10)) / ("." + std::to_string(i) + ".md." + gone + "." + std::to_string(i) + ".tmp")) << i;
    };
    plant();
    // Timed only once, because this sweep removes the planted files; the rounds after it measure a
    // tree with nothing left to remove.
    auto start = Clock::now();
    auto removed = remove_leftovers(root.string());
    double first = ms_since(start);
    double sweep = median(5, [&] {
        auto began = Clock::now();
        (void)remove_leftovers(root.string());
        return ms_since(began);
    });
    double find = median(5, [&] { return run_ms("/usr/bin/find", { root.string(), "-name", ".*" }); });
    std::printf("\nleftovers sweep at open, %zu files in 20,000 folders\n", files);
    std::printf("with %d leftovers         %8.1f ms (%zu removed)\n", LEFT, first, removed);
    std::printf("nothing left (median of 5) %7.1f ms, find -name '.*' %8.1f ms, ratio %5.2f\n", sweep, find, sweep / find);
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Made here so that writing the project files doesn't fall into the first measurement that
    // asks for them.
    listed();
    benchmark::RunSpecifiedBenchmarks();
    // The reports run after the registered benchmarks, whatever filter was given on the command
    // line, and the last two build and remove their own trees.
    report_project_list();
    report_watcher();
    report_leftovers_sweep();
    benchmark::Shutdown();
    return 0;
}

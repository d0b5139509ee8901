// The self-updater's heavy steps against the tools a person would use for
// the same job:
// - download and proof of a 100 MiB and a 1 GiB installer from nginx over
//   TLS on loopback, against `curl -o` followed by `sha256sum` of the same
//   file (target: at least 0.9x their throughput), with the peak memory
//   the download and proof add to the idle process (target: under 16 MiB);
// - the settings backup of a configuration folder of 10 to 10,000 side
//   files, against `cp -a` of the same folder (target: at most 1.5x).

#include "files_and_programs.h"
#include "update/http_agent.h"
#include "nginx_server.h"
#include "test_support/temp_folder.h"
#include "test_support/test_certificates.h"
#include "update/settings_backup.h"
#include "update/verify_installer.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using update::testing::NginxServer;
using tarnwick::testing::TestCertificates;

// The installers, certificates and server are made once, and the benchmarks of the two sides then
// do the same job on the same input. Each run takes its own time and hands it to the benchmark
// library, and also adds it to the totals kept by installer size or file count. After the run,
// main turns those totals into throughputs, mean times and ratios. It divides by iteration counts
// fixed at registration, so the two have to agree.
constexpr std::uint64_t mebibyte = 1024 * 1024;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void die(char const* what)
{
    std::fprintf(stderr, "bench_update: %s\n", what);
    std::exit(1);
}

// The release service with the two installers, made once.
struct Site {
    // Declared first so that it is removed last, after the server that serves from it is gone.
    testing::TempFolder folder;
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<NginxServer> nginx;
    // Keyed by size in bytes, 104857600 and 1073741824, which is also how the files are named.
    std::map<std::uint64_t, update::PlatformBuild> builds;

    Site()
    {
        certificates = std::make_unique<TestCertificates>(folder.path().string());
        if (!certificates->ok())
            die("no test certificates (is openssl installed?)");
        fs::create_directories(folder.path() / "site" / "releases");
        for (std::uint64_t size : { 100 * mebibyte, 1024 * mebibyte }) {
            auto path = folder.path() / "site" / "releases" / (std::to_string(size) + ".exe");
            std::ofstream out(path, std::ios::binary);
            // One MiB as 131072 words of 8 bytes. The file is written in whole chunks, so a size
            // must be a multiple of a MiB.
            std::vector<std::uint64_t> chunk(mebibyte / 8);
            // Mixing in the size gives the two installers different contents that are the same in
            // every run. The state must not be zero, as the shifts below would then yield only
            // zeros.
            std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ size;
            for (std::uint64_t written = 0; written < size; written += mebibyte) {
                for (auto& word : chunk) {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    word = state;
                }
                out.write(reinterpret_cast<char const*>(chunk.data()), static_cast<std::streamsize>(mebibyte));
            }
            // Closed before hashing, so that the digest covers everything written and not just
            // what has left the buffer.
            out.close();
            update::PlatformBuild build;
            build.asset = update::installer_name;
            build.size = size;
            build.sha256 = update::sha256_of_file(path.string()).value();
            builds[size] = build;
        }
        // Started last, when its certificates and the files it serves are in place.
        nginx = std::make_unique<NginxServer>(folder.path().string(), *certificates, (folder.path() / "site").string());
        if (!nginx->ok())
            die("nginx did not start");
    }

    std::string url(std::uint64_t size) const
    {
        return nginx->secure_url() + "/releases/" + std::to_string(size) + ".exe";
    }
    // Both sides download to this one path, so each removes the file when it is done.
    std::string target() const
    {
        return (folder.path() / "download.exe").string();
    }
};

Site& site()
{
    static Site made;
    return made;
}

// Reads one figure from the process's own status: for "VmRSS:    20480 kB" it gives 20480, as atol
// skips the blanks and stops at the unit. A field that is not there gives 0.
long status_kilobytes(char const* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    }
    return 0;
}

// Sent through a pipe as raw bytes, so it must stay free of pointers and of members that own
// memory.
struct Measured {
    double seconds { 0 };
    long added_kilobytes { 0 };
    bool ok { false };
};

// In a child of its own, so the peak resident size it reports is that of
// the download and proof alone, over what the child held when idle.
Measured download_and_verify(std::uint64_t size)
{
    int fds[2];
    if (::pipe(fds) != 0)
        die("no pipe");
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Measured measured;
        // Read before the agent exists, so that its memory counts as added.
        long idle = status_kilobytes("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        // Made after the clock starts, so setting up the agent is part of the time, as starting
        // curl is on the other side.
        update::HttpAgent agent(600, site().certificates->ca(), platform::Redirects::FollowSecure);
        auto fetched = agent.get_to_file(site().url(size), site().target(), size);
        // The proof runs only once the fetch has succeeded with status 200; otherwise the run is
        // reported as failed.
        bool verified = fetched.ok() && fetched.value() == 200
            && update::verify_installer(site().target(), site().builds[size]).ok();
        measured.seconds = seconds_since(start);
        // The highest resident size less the idle one: a peak of 38192 kB over 30000 kB idle gives
        // 8192 kB, or 8 MiB.
        measured.added_kilobytes = status_kilobytes("VmHWM:") - idle;
        measured.ok = verified;
        (void)!::write(fds[1], &measured, sizeof measured);
        ::_exit(0);
    }
    ::close(fds[1]);
    Measured measured;
    // Waits for the child's figures. If it ends without sending them, the read comes up short and
    // the run counts as failed.
    if (::read(fds[0], &measured, sizeof measured) != sizeof measured)
        measured.ok = false;
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    fs::remove(site().target());
    return measured;
}

double curl_and_sha256sum(std::uint64_t size)
{
    auto start = std::chrono::steady_clock::now();
    // With -f curl exits with an error on an HTTP failure, where it would otherwise save the error
    // page as the file.
    auto fetched = update::testing::run_program("curl",
        { "-s", "-f", "--cacert", site().certificates->ca(), "-o", site().target(), site().url(size) });
    auto summed = update::testing::run_program("sha256sum", { site().target() });
    double seconds = seconds_since(start);
    // sha256sum prints the digest as 64 hex digits and then the file name, so only the first 64
    // characters are compared. This check is outside the time.
    if (fetched.code != 0 || summed.code != 0 || summed.out.substr(0, 64) != site().builds[size].sha256)
        die("curl and sha256sum did not fetch the installer");
    fs::remove(site().target());
    return seconds;
}

// Seconds summed over all iterations, not averages. The peak is filled in for downloads only and
// is the largest seen.
struct Totals {
    double ours { 0 };
    double theirs { 0 };
    long peak_kilobytes { 0 };
};
std::map<std::uint64_t, Totals> g_downloads;
std::map<int, Totals> g_backups;

void ours_download(benchmark::State& state)
{
    // The argument is in MiB, while the totals and the site's builds are keyed by bytes.
    auto size = static_cast<std::uint64_t>(state.range(0)) * mebibyte;
    for (auto _ : state) {
        auto measured = download_and_verify(size);
        if (!measured.ok) {
            state.SkipWithError("the download or its proof failed");
            return;
        }
        // Manual time keeps the fork, the pipe and the removal of the file out of the figure.
        state.SetIterationTime(measured.seconds);
        g_downloads[size].ours += measured.seconds;
        g_downloads[size].peak_kilobytes = std::max(g_downloads[size].peak_kilobytes, measured.added_kilobytes);
        // Set anew in each iteration, so the counter shows the last run, while the total above
        // keeps the highest.
        state.counters["peak_added_MiB"] = static_cast<double>(measured.added_kilobytes) / 1024;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void curl_download(benchmark::State& state)
{
    auto size = static_cast<std::uint64_t>(state.range(0)) * mebibyte;
    for (auto _ : state) {
        double seconds = curl_and_sha256sum(size);
        state.SetIterationTime(seconds);
        g_downloads[size].theirs += seconds;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// A configuration folder with `files` side files, made once per count.
std::string const& config_with(int files)
{
    // Static, so the folders last until the process ends and both sides back up the same files.
    static testing::TempFolder folder;
    static std::map<int, std::string> made;
    auto found = made.find(files);
    if (found != made.end())
        return found->second;
    // Each count has a parent folder of its own, so the copy made beside cfg by cp_backup does not
    // meet that of another count.
    auto config = folder.path() / std::to_string(files) / "cfg";
    fs::create_directories(config / "reviews");
    std::ofstream(config / "settings.json") << R"({"group_projects": true})";
    std::string const side(600, 's');
    for (int i = 0; i < files; ++i) {
        char name[32];
        // Sixteen hex digits padded with zeros: file 10 is 000000000000000a.json. With its ending
        // null that takes 22 of the 32 characters.
        std::snprintf(name, sizeof name, "%016x.json", i);
        std::ofstream(config / "reviews" / name)
            << R"({"version":1,"project":"/p","baselines":{"a":")" << side << "\"}}";
    }
    // Returns a reference to the string in the map, which stays valid as other counts are added.
    return made[files] = config.string();
}

void ours_backup(benchmark::State& state)
{
    int files = static_cast<int>(state.range(0));
    auto const& config = config_with(files);
    std::uint64_t now = 1735787045;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The time goes up by one second per iteration, so no two backups of a run are given the
        // same one.
        auto made = update::backup_settings(config, now++);
        double seconds = seconds_since(start);
        if (!made.ok()) {
            state.SkipWithError(made.error().message.c_str());
            return;
        }
        state.SetIterationTime(seconds);
        g_backups[files].ours += seconds;
        fs::remove_all(made.value());
    }
}

void cp_backup(benchmark::State& state)
{
    int files = static_cast<int>(state.range(0));
    auto const& config = config_with(files);
    // Must not exist when cp starts, or cp would put the copy inside it. Hence the removal after
    // each iteration, once the time has been taken.
    auto const target = config + ".copy";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto copied = update::testing::run_program("cp", { "-a", config, target });
        double seconds = seconds_since(start);
        if (copied.code != 0) {
            state.SkipWithError("cp -a failed");
            return;
        }
        state.SetIterationTime(seconds);
        g_backups[files].theirs += seconds;
        fs::remove_all(target);
    }
}

void download_sizes(benchmark::internal::Benchmark* benchmark)
{
    // main multiplies by this 3 when it works out the throughput, so the two must change together.
    benchmark->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

void folder_sizes(benchmark::internal::Benchmark* benchmark)
{
    // main divides the summed times by this 5, so the two must change together.
    benchmark->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

}

// Ours and theirs alternate, so a slow patch of the machine does not land
// on one side only.
BENCHMARK(curl_download)->Name("curl_and_sha256sum")->Apply(download_sizes);
BENCHMARK(ours_download)->Name("download_and_verify")->Apply(download_sizes);
BENCHMARK(cp_backup)->Name("cp_a")->Apply(folder_sizes);
BENCHMARK(ours_backup)->Name("backup_settings")->Apply(folder_sizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The installers and the release service are made before any timing.
    (void)site();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-28s %12s %12s %8s %14s\n", "download and proof", "ours MiB/s", "curl+sum", "ratio", "peak added");
    for (auto const& [size, totals] : g_downloads) {
        // A side left out by a filter has a total of zero, which would otherwise be divided by.
        if (totals.ours == 0 || totals.theirs == 0)
            continue;
        double mib = static_cast<double>(size) / mebibyte;
        // Throughput is all three runs over their summed time: 100 MiB in 2 s altogether is 150
        // MiB/s. The ratio is their time over ours, which equals our throughput over theirs, so
        // higher is better.
        std::printf("%-28s %12.0f %12.0f %7.2fx %11.1f MiB  (targets >= 0.9x, < 16 MiB)\n",
            (std::to_string(size / mebibyte) + " MiB installer").c_str(), mib * 3 / totals.ours,
            mib * 3 / totals.theirs, totals.theirs / totals.ours, static_cast<double>(totals.peak_kilobytes) / 1024);
    }
    std::printf("\n%-28s %12s %12s %8s\n", "settings backup", "ours ms", "cp -a ms", "ratio");
    for (auto const& [files, totals] : g_backups) {
        if (totals.ours == 0 || totals.theirs == 0)
            continue;
        // Here the ratio is our time over theirs, so lower is better. A total of 0.05 s over five
        // runs prints as 10.0 ms.
        std::printf("%-28s %12.1f %12.1f %7.2fx  (target <= 1.5x)\n", (std::to_string(files) + " side files").c_str(),
            totals.ours * 1000 / 5, totals.theirs * 1000 / 5, totals.ours / totals.theirs);
    }
    return 0;
}

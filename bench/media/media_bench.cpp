// The media server reading a 1 GiB file through Range requests, as a media
// element does (sequential 8 MiB ranges over one kept-alive connection),
// beside Debian's nginx serving the same file on loopback. Target: at least
// 0.8x nginx's throughput.
#include "media/asset_scope.h"
#include "media/media_server.h"
#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint64_t file_size = 1024ull * 1024 * 1024;
constexpr std::uint64_t range_size = 8ull * 1024 * 1024;

size_t discard(char*, size_t size, size_t count, void* total)
{
    *static_cast<std::uint64_t*>(total) += size * count;
    return size * count;
}

// Reads the whole file range by range; answers the bytes received.
std::uint64_t read_by_ranges(std::string const& url)
{
    CURL* curl = curl_easy_init();
    std::uint64_t total = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
    for (std::uint64_t first = 0; first < file_size; first += range_size) {
        std::string const range = std::to_string(first) + "-" + std::to_string(first + range_size - 1);
        curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
        if (curl_easy_perform(curl) != CURLE_OK)
            break;
    }
    curl_easy_cleanup(curl);
    return total;
}

struct Fixture {
    tarnwick::testing::TempFolder folder;
    std::string file;
    pid_t nginx { 0 };
    std::string nginx_url;
    std::shared_ptr<tarnwick::webview::AssetScope> scope = std::make_shared<tarnwick::webview::AssetScope>();
    std::unique_ptr<tarnwick::webview::MediaServer> server;

    Fixture()
    {
        file = (folder.path() / "media" / "film.mp4").string();
        std::filesystem::create_directories(folder.path() / "media");
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        for (std::uint64_t written = 0; written < file_size; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out.close();
        scope->allow((folder.path() / "media").string());
        server = std::move(tarnwick::webview::MediaServer::start(scope).value());
        start_nginx();
    }

    ~Fixture()
    {
        if (nginx > 0) {
            ::kill(nginx, SIGTERM);
            int status = 0;
            ::waitpid(nginx, &status, 0);
        }
    }

    void start_nginx()
    {
        auto const root = folder.path();
        std::filesystem::create_directories(root / "nginx" / "logs");
        int const port = 20000 + static_cast<int>(::getpid() % 20000);
        std::ofstream conf(root / "nginx" / "nginx.conf");
        // As root nginx hands its workers to an account that cannot read our
        // private temporary folder.
        if (::getuid() == 0)
            conf << "user root;\n";
        conf << "worker_processes 2;\ndaemon off;\npid " << (root / "nginx" / "nginx.pid").string() << ";\nerror_log " << (root / "nginx" / "logs" / "error.log").string()
             << ";\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  client_body_temp_path " << (root / "nginx").string()
             << ";\n  server {\n    listen 127.0.0.1:" << port << ";\n    root " << (root / "media").string() << ";\n  }\n}\n";
        conf.close();
        std::string const conf_path = (root / "nginx" / "nginx.conf").string();
        std::string const prefix = (root / "nginx").string() + "/";
        char const* args[] = { "/usr/sbin/nginx", "-p", prefix.c_str(), "-c", conf_path.c_str(), nullptr };
        if (::posix_spawn(&nginx, args[0], nullptr, nullptr, const_cast<char**>(args), environ) != 0)
            nginx = 0;
        nginx_url = "http://127.0.0.1:" + std::to_string(port) + "/film.mp4";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
};

Fixture& fixture()
{
    static Fixture made;
    return made;
}

std::string ours_url()
{
    std::string url = fixture().server->base_url();
    for (unsigned char c : fixture().file) {
        bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%%%02X", c);
        url += plain ? std::string(1, static_cast<char>(c)) : std::string(buffer);
    }
    return url;
}

void measure(benchmark::State& state, std::string const& url)
{
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        std::uint64_t const got = read_by_ranges(url);
        if (got != file_size) {
            state.SkipWithError("the server did not send the whole file");
            return;
        }
        bytes += got;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    std::printf("reference: Debian's nginx (sendfile on) over loopback; target: ours at least 0.8x its bytes per second\n");
    // Both read the file from the page cache: one read before measuring.
    read_by_ranges(fixture().nginx_url);
    benchmark::RegisterBenchmark("ranges_1GiB/ours", [](benchmark::State& state) { measure(state, ours_url()); })->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ranges_1GiB/nginx", [](benchmark::State& state) { measure(state, fixture().nginx_url); })->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}

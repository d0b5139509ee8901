// Throughput and latency of the loopback MCP endpoint against a minimal
// stateless Streamable HTTP server on the official TypeScript SDK, both
// driven by wrk over keep-alive connections in the same run; then the
// stdio relay's added latency per round trip over direct HTTP.
// A plain driver rather than Google Benchmark: wrk does the measuring.
//
// Usage: bench_mcp [seconds per case, default 5]. Needs wrk, node and
// `npm ci` in bench/mcp; everything listens on 127.0.0.1 only.

#include "bridge/app_bridge.h"
#include "protocol/tool_catalog.h"
#include "relay/http_poster.h"
#include "server/mcp_server.h"

#include "test_support/child_process.h"
#include "test_support/stub_bridge.h"
#include "test_support/temp_folder.h"


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;
using namespace tarnwick::mcp;

constexpr std::string_view token = "benchbenchbenchbenchbenchbench0123456789";

// The same one tool the reference server registers.
class EchoCatalog final : public ToolCatalog {
public:
    json::Array list() const override
    {
        auto parsed = json::parse_canonical(
            R"({"annotations":{},"description":"Gives back its arguments.","inputSchema":{"$schema":"http://json-schema.org/draft-07/schema#","properties":{"text":{"type":"string"}},"type":"object"},"name":"echo","title":"Echo"})");
        return json::Array { parsed.value() };
    }
    std::string call_text(AppBridge&, std::string_view, json::Value const&) const override { return json::write(tool_error_result("bench")); }
};

struct WrkFigures {
    double requests_per_second { 0 };
    double p99_ms { 0 };
    bool ok { false };
};

double to_ms(std::string value)
{
    double number = std::atof(value.c_str());
    if (value.ends_with("us"))
        return number / 1000.0;
    if (value.ends_with("ms"))
        return number;
    if (value.ends_with("s"))
        return number * 1000.0;
    return number;
}

WrkFigures run_wrk(std::string const& url, std::string_view method, int connections, int seconds, std::filesystem::path const& work)
{
    auto const script = work / "post.lua";
    {
        std::ofstream lua(script);
        lua << "wrk.method = \"POST\"\n"
            << "wrk.body = '{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"" << method << "\"}'\n"
            << "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
            << "wrk.headers[\"Accept\"] = \"application/json, text/event-stream\"\n"
            << "wrk.headers[\"Authorization\"] = \"Bearer " << token << "\"\n";
    }
    int const threads = std::min(connections, 4);
    std::string const command = "wrk --latency -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d"
        + std::to_string(seconds) + "s -s " + script.string() + " " + url + " 2>&1";
    WrkFigures figures;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return figures;
    char buffer[512];
    bool non_2xx = false;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (line.find("Requests/sec:") != std::string::npos)
            figures.requests_per_second = std::atof(line.substr(line.find(':') + 1).c_str());
        if (line.find("Non-2xx") != std::string::npos || line.find("Socket errors") != std::string::npos)
            non_2xx = true;
        auto const p99 = line.find(" 99%");
        if (p99 != std::string::npos) {
            auto value = line.substr(p99 + 4);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t\r\n") + 1);
            figures.p99_ms = to_ms(value);
        }
    }
    figures.ok = ::pclose(pipe) == 0 && !non_2xx && figures.requests_per_second > 0;
    return figures;
}

struct Latency {
    double mean_us { 0 };
    double p50_us { 0 };
    double p99_us { 0 };
};

Latency summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    Latency latency;
    if (samples.empty())
        return latency;
    double sum = 0;
    for (double s : samples)
        sum += s;
    latency.mean_us = sum / static_cast<double>(samples.size());
    latency.p50_us = samples[samples.size() / 2];
    latency.p99_us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return latency;
}

}

int main(int argc, char** argv)
{
    int const seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto const source = std::filesystem::path(TARNWICK_SOURCE_DIR);
    auto const bench_folder = source / "bench" / "mcp";
    testing::TempFolder work_folder;
    auto const& work = work_folder.path();

    auto server = run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), std::make_shared<EchoCatalog>(), 0 });
    if (!server.ok()) {
        std::fprintf(stderr, "bench_mcp: the endpoint did not start: %s\n", server.error().message.c_str());
        return 1;
    }
    auto const& ours = server.value();

    std::optional<testing::Child> reference;
    std::string reference_url;
    if (std::filesystem::exists(bench_folder / "node_modules" / "@modelcontextprotocol" / "sdk")) {
        reference = testing::Child::start({ "node", (bench_folder / "sdk_server.mjs").string() }, {});
        if (auto port = reference->read_line())
            reference_url = "http://127.0.0.1:" + *port + "/mcp";
    }
    if (reference_url.empty())
        std::fprintf(stderr, "bench_mcp: no reference server (run npm ci in %s); showing ours only\n", bench_folder.c_str());

    std::printf("MCP endpoint over keep-alive HTTP, wrk %ds per case (target: >= 5x the SDK's requests/s, <= 1/3 of its p99)\n", seconds);
    std::printf("%-10s %5s | %12s %10s | %12s %10s | %7s %7s\n", "method", "conns", "ours req/s", "ours p99", "sdk req/s", "sdk p99", "x rps", "p99 /");
    for (std::string_view method : { "ping", "tools/list" }) {
        for (int connections : { 1, 8, 64 }) {
            auto const mine = run_wrk(ours.url(), method, connections, seconds, work);
            WrkFigures theirs;
            if (!reference_url.empty())
                theirs = run_wrk(reference_url, method, connections, seconds, work);
            double const speedup = theirs.requests_per_second > 0 ? mine.requests_per_second / theirs.requests_per_second : 0;
            double const p99_ratio = theirs.p99_ms > 0 ? mine.p99_ms / theirs.p99_ms : 0;
            std::printf("%-10.*s %5d | %12.0f %8.3fms | %12.0f %8.3fms | %6.1fx %7.2f%s%s\n", static_cast<int>(method.size()), method.data(), connections,
                mine.requests_per_second, mine.p99_ms, theirs.requests_per_second, theirs.p99_ms, speedup, p99_ratio, mine.ok ? "" : "  (ours: errors)",
                reference_url.empty() || theirs.ok ? "" : "  (sdk: errors)");
            std::fflush(stdout);
        }
    }
    reference.reset();

    // The relay's added latency: sequential pings through `tarnwick-ossel
    // mcp` against the same pings straight over HTTP with one client.
    constexpr int round_trips = 2000;
    std::string const ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    std::vector<double> direct_samples, relay_samples;
    auto poster = make_http_poster();
    if (poster.ok()) {
        for (int i = 0; i < round_trips + 100; ++i) {
            auto const start = std::chrono::steady_clock::now();
            auto answer = poster.value()->post(ours.url(), std::string(token), ping);
            auto const took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            if (i >= 100 && answer.ok())
                direct_samples.push_back(took);
        }
    }
    // The bench programs sit in <build>/bench, the executable in <build>/bin.
    auto const relay_program = (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "tarnwick-ossel").string();
    {
        std::ofstream(work / "mcp.json") << R"({"url":")" << ours.url() << R"(","token":")" << token << R"("})";
    }
    {
        auto relay = testing::Child::start({ relay_program, "mcp" }, { "TARNWICK_OSSEL_CONFIG_DIR=" + work.string() });
        if (relay.running()) {
            std::string const line = ping + "\n";
            for (int i = 0; i < round_trips + 100; ++i) {
                auto const start = std::chrono::steady_clock::now();
                if (!relay.write(line))
                    break;
                auto answer = relay.read_line();
                auto const took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
                if (!answer)
                    break;
                if (i >= 100)
                    relay_samples.push_back(took);
            }
        }
    }
    auto const direct = summarise(direct_samples);
    auto const relayed = summarise(relay_samples);
    std::printf("\nping round trip, %d sequential requests after 100 warm-up\n", round_trips);
    std::printf("%-22s %10s %10s %10s\n", "path", "mean", "p50", "p99");
    std::printf("%-22s %8.1fus %8.1fus %8.1fus\n", "direct HTTP (libcurl)", direct.mean_us, direct.p50_us, direct.p99_us);
    std::printf("%-22s %8.1fus %8.1fus %8.1fus\n", "through the relay", relayed.mean_us, relayed.p50_us, relayed.p99_us);
    std::printf("%-22s %8.1fus %8.1fus %8.1fus\n", "added by the relay", relayed.mean_us - direct.mean_us, relayed.p50_us - direct.p50_us,
        relayed.p99_us - direct.p99_us);

    return 0;
}

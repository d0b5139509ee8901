// Reading and pretty-writing a large timeline-shaped document: this JSON
// module against nlohmann::ordered_json (which keeps member order as we
// do) and, for reading only, simdjson's DOM parser. Prints the ratios at
// the end of the run.

#include "json/json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

using namespace tarnwick::json;

// About 1 MB: scenes of parts of options, with floats such as 3.25 and
// 0.1, texts with escapes and non-ASCII, integers and booleans.
std::string const& document()
{
    static std::string const text = [] {
        std::mt19937 random(1234);
        char const* words[] = { "caf\xC3\xA9", "night \"cold\"", "line\nbreak", "tab\there", "\xE4\xB8\xAD\xE6\x96\x87", "plain", "path\\to", "\xF0\x9F\x8E\xAC clip" };
        double const durations[] = { 3.25, 0.1, 4.0, 12.5, 0.75, 1.3333333333333333, 7.0, 2.2 };
        Value timeline = Value::object();
        timeline.push("type", "timeline");
        timeline.push("version", 4);
        timeline.push("id", "timeline-0a1b2c3d");
        Value scenes = Value::array();
        for (int s = 0; s < 460; ++s) {
            Value scene = Value::object();
            scene.push("id", "scene-" + std::to_string(s + 1));
            scene.push("title", std::string(words[random() % 8]) + " " + std::to_string(s));
            scene.push("duration", durations[random() % 8]);
            Value parts = Value::array();
            for (int p = 0; p < 3; ++p) {
                Value part = Value::object();
                part.push("id", "part-" + std::to_string(s * 3 + p));
                part.push("name", p == 0 ? "Visuals" : p == 1 ? "Narration" : "Music");
                Value options = Value::array();
                for (int o = 0; o < 2; ++o) {
                    Value option = Value::object();
                    option.push("id", "option-" + std::to_string((s * 3 + p) * 2 + o));
                    option.push("path", "media/part-" + std::to_string(s * 3 + p) + "/take " + words[random() % 8] + ".mp4");
                    option.push("label", words[random() % 8]);
                    option.push("prompt", std::string("A wide shot of ") + words[random() % 8] + ", slow pan, warm light");
                    options.push(std::move(option));
                }
                part.push("options", std::move(options));
                part.push("selectedOptionId", "option-" + std::to_string((s * 3 + p) * 2));
                part.push("trimStart", (random() % 1000) / 1000.0);
                part.push("continues", p == 2);
                parts.push(std::move(part));
            }
            scene.push("parts", std::move(parts));
            scenes.push(std::move(scene));
        }
        timeline.push("scenes", std::move(scenes));
        return write(timeline, Style::Pretty);
    }();
    return text;
}

void set_bytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void parse_ours(benchmark::State& state)
{
    auto const& text = document();
    for (auto _ : state) {
        auto value = parse(text);
        if (!value.ok())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value);
    }
    set_bytes(state);
}

void parse_nlohmann(benchmark::State& state)
{
    auto const& text = document();
    for (auto _ : state) {
        auto value = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    set_bytes(state);
}

void parse_simdjson(benchmark::State& state)
{
    simdjson::padded_string padded(document());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element element;
        if (parser.parse(padded).get(element))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(element);
    }
    set_bytes(state);
}

void write_ours(benchmark::State& state)
{
    Value value = parse(document()).value();
    for (auto _ : state) {
        std::string text = write(value, Style::Pretty);
        benchmark::DoNotOptimize(text);
    }
    set_bytes(state);
}

void write_nlohmann(benchmark::State& state)
{
    auto value = nlohmann::ordered_json::parse(document());
    for (auto _ : state) {
        std::string text = value.dump(2);
        benchmark::DoNotOptimize(text);
    }
    set_bytes(state);
}

BENCHMARK(parse_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_simdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(write_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(write_nlohmann)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (auto const& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const
    {
        auto ratio = [&](char const* reference, char const* ours) {
            auto r = m_times.find(reference);
            auto o = m_times.find(ours);
            if (r == m_times.end() || o == m_times.end() || o->second <= 0)
                return 0.0;
            return r->second / o->second;
        };
        std::printf("\ndocument: %zu bytes\n", document().size());
        std::printf("parse: ours is %.2fx as fast as nlohmann::ordered_json (target >= 3x)\n", ratio("parse_nlohmann", "parse_ours"));
        std::printf("parse: simdjson DOM is %.2fx as fast as ours\n", ratio("parse_ours", "parse_simdjson"));
        std::printf("pretty write: ours is %.2fx as fast as nlohmann::ordered_json (target >= 2x)\n", ratio("write_nlohmann", "write_ours"));
    }

private:
    std::map<std::string, double> m_times;
};

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}

// Export of a 30-scene timeline (pictures and one WAV under every scene)
// against running the very same ffmpeg argument list directly: the export's
// own work (checks, probe, reservation, progress reading, the final rename)
// should add at most 5% to ffmpeg's time.

#include "export/export_with_ffmpeg.h"
#include "export/ffmpeg_args.h"
#include "find_program.h"
#include "process.h"
#include "project/project.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_layout.h"

#include "test_support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

constexpr int scene_count = 30;
constexpr double scene_seconds = 0.5;

struct Fixture {
    // Removed with the fixture when the program ends.
    std::shared_ptr<testing::TempFolder> temp;
    fs::path folder;
    fs::path project;
    std::string ffmpeg;
    Timeline timeline;
};

void run_or_die(std::string const& program, std::vector<std::string> const& arguments)
{
    auto status = platform::run_silently(program, arguments);
    if (!status.ok() || !status.value().success()) {
        std::fprintf(stderr, "could not run %s\n", program.c_str());
        std::exit(1);
    }
}

Fixture& fixture()
{
    static Fixture made = [] {
        Fixture f;
        f.temp = std::make_shared<testing::TempFolder>();
        f.folder = f.temp->path();
        f.project = f.folder / "project";
        fs::create_directories(f.project / "media" / "Video");
        fs::create_directories(f.folder / "config" / "reviews");
        f.ffmpeg = find_program("TARNWICK_OSSEL_FFMPEG", "ffmpeg").value_or("");
        if (f.ffmpeg.empty()) {
            std::fprintf(stderr, "ffmpeg is not installed\n");
            std::exit(1);
        }
        auto media = f.project / "media" / "Video";
        run_or_die(f.ffmpeg, { "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=1", "-frames:v",
            std::to_string(scene_count), (media / "picture-%02d.png").string() });
        run_or_die(f.ffmpeg, { "-y", "-f", "lavfi", "-i",
            "sine=frequency=330:duration=" + std::to_string(scene_count * scene_seconds), (media / "music.wav").string() });

        f.timeline.id = "timeline-bench";
        for (int i = 1; i <= scene_count; ++i) {
            Scene scene;
            scene.id = "scene-" + std::to_string(i);
            scene.duration = scene_seconds;
            char name[32];
            std::snprintf(name, sizeof name, "picture-%02d.png", i);
            Part picture;
            picture.id = "part-p" + std::to_string(i);
            picture.name = "Picture";
            picture.options.push_back(MediaOption { "option-p" + std::to_string(i), std::string("media/Video/") + name });
            picture.selected_option_id = picture.options.front().id;
            scene.parts.push_back(picture);
            Part music;
            music.id = "part-m" + std::to_string(i);
            music.name = "Music";
            if (i == 1) {
                music.options.push_back(MediaOption { "option-m", "media/Video/music.wav" });
                music.selected_option_id = "option-m";
            } else {
                music.continues = true;
            }
            scene.parts.push_back(music);
            f.timeline.scenes.push_back(scene);
        }
        std::ofstream(media / "metadata.json") << write_timeline_json(f.timeline);
        return f;
    }();
    return made;
}

double g_export_seconds = 0;
double g_direct_seconds = 0;
int g_export_runs = 0;
int g_direct_runs = 0;

void export_through_the_app(benchmark::State& state)
{
    auto& f = fixture();
    auto project = load_project(f.project.string(), (f.folder / "config" / "reviews").string());
    if (!project.ok()) {
        state.SkipWithError("project did not open");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::size_t reports = 0;
        auto result = export_with_ffmpeg(project.value(), "media/Video", [&](double) { ++reports; });
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.ok()) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        g_export_seconds += seconds;
        ++g_export_runs;
        state.SetIterationTime(seconds);
        state.counters["reports"] = static_cast<double>(reports);
        fs::remove(f.project / result.value());
    }
}

void ffmpeg_alone(benchmark::State& state)
{
    auto& f = fixture();
    CheckedFiles checked;
    for (auto const& cut : timeline_layout(f.timeline.scenes))
        checked[cut.path] = (f.project / cut.path).string();
    auto built = build_ffmpeg_args(f.timeline.scenes, checked, {}, (f.folder / "graph.txt").string());
    auto arguments = built.args;
    auto output = (f.folder / "direct.mp4").string();
    arguments.push_back(output);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto process = platform::Process::spawn(f.ffmpeg, arguments);
        if (!process.ok()) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        auto read = process.value().read_output({}, {});
        auto status = process.value().wait();
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!read.ok() || !status.ok() || !status.value().success()) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        g_direct_seconds += seconds;
        ++g_direct_runs;
        state.SetIterationTime(seconds);
        fs::remove(output);
    }
}

}

// Alternating the two keeps a slow patch of the machine from landing on one
// side only.
BENCHMARK(ffmpeg_alone)->Name("ffmpeg_alone/30_scenes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(export_through_the_app)->Name("export_with_ffmpeg/30_scenes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ffmpeg_alone)->Name("ffmpeg_alone/30_scenes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(export_through_the_app)->Name("export_with_ffmpeg/30_scenes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ffmpeg_alone)->Name("ffmpeg_alone/30_scenes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(export_through_the_app)->Name("export_with_ffmpeg/30_scenes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_export_runs > 0 && g_direct_runs > 0) {
        double exported = g_export_seconds / g_export_runs;
        double direct = g_direct_seconds / g_direct_runs;
        std::printf("\n%-34s %10s %10s %8s\n", "30 scenes, 15 s of 1080p", "export", "ffmpeg", "ratio");
        std::printf("%-34s %9.0fms %9.0fms %7.3fx  (target <= 1.05x)\n", "mean of runs", exported * 1000,
            direct * 1000, exported / direct);
    }
    return 0;
}

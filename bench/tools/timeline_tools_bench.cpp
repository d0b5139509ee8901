// The agent tools on a disk project: building the tools/list answer, and
// get_timeline, update_scene and add_scenes on long timelines, each beside
// the reference its target names.
//
// Targets: get_timeline on 5,000 scenes at most 2x writing the same
// timeline as JSON (shown against the document writer and against the
// generic value written as pretty JSON, with the share that reading the
// file takes, and again with the file changed on disk before every call,
// so that nothing kept from the last read serves, and right after an
// update_scene, whose save keeps what it wrote), both as the endpoint sends it (the result's text, written
// straight from the records) and as the result value built and written; add_scenes of 1,000 scenes x 3 parts x 2 data-URL
// options in one call makes one save and one undo step (time and peak
// memory reported).

#include "history/timeline_file.h"
#include "history/timeline_history.h"
#include "test_support/stub_bridge.h"
#include "long_timeline.h"
#include "json/json.h"
#include "project/project.h"
#include "medians.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"
#include "tools/catalog.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;
using bench::median_ms;

// The batch call is measured on small projects of its own, before the shared bed exists. After
// that, the registered benchmarks and main's table send tool calls through one bed, whose bridge
// and project are built over a store that counts saves. Calls go out either as finished text or as
// a JSON value, and the same timeline is also written, opened and edited without the tools as a
// reference. Edits stay in the bed's file, so later readings see what earlier ones saved.
constexpr int long_scene_count = 5000;
// With 3 parts of 2 options each, one request carries 1000 x 3 x 2 = 6000 pictures.
constexpr int batch_scene_count = 1000;
constexpr int part_count = 3;
constexpr int option_count = 2;

// A picture of one pixel.
constexpr std::string_view pixel_png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// Counts whole-file writes of timeline documents, passing everything on.
class CountingStore final : public Store {
public:
    explicit CountingStore(StorePtr inner)
        : m_inner(std::move(inner))
    {
    }
    // Counts from the store's making and is never reset, so a figure for one call needs a store of
    // its own.
    int timeline_saves() const { return m_saves; }

    PathKind kind(std::string_view path) const override { return m_inner->kind(path); }
    IoResult<std::vector<StoreEntry>> list(std::string_view folder) const override { return m_inner->list(folder); }
    IoResult<std::string> read(std::string_view path) const override { return m_inner->read(path); }
    IoResult<void> write(std::string_view path, std::string_view bytes) const override
    {
        // Matches on the end of the path, so Batch/metadata.json counts and a media file does not.
        // The count goes up before the write, so a write that fails is counted too.
        if (path.ends_with("metadata.json"))
            ++m_saves;
        return m_inner->write(path, bytes);
    }
    IoResult<void> create_dir_all(std::string_view path) const override { return m_inner->create_dir_all(path); }
    // Passed on uncounted, as copy is: a document put in place by a rename would not show in
    // timeline_saves.
    IoResult<void> rename(std::string_view from, std::string_view to) const override { return m_inner->rename(from, to); }
    IoResult<void> copy(std::string_view from, std::string_view to) const override { return m_inner->copy(from, to); }
    IoResult<void> remove(std::string_view path) const override { return m_inner->remove(path); }
    std::optional<std::int64_t> modified(std::string_view path) const override { return m_inner->modified(path); }
    IoResult<FolderRemoved> remove_empty_folder(std::string_view path) const override { return m_inner->remove_empty_folder(path); }

private:
    StorePtr m_inner;
    // Mutable because write is const in Store, and atomic so that writes from several threads are
    // all counted.
    mutable std::atomic<int> m_saves { 0 };
};

// Puts the long timeline on disk, loads it as a project and swaps in the counting store. Only then
// are the bridge and the project made, so both are built from a state that already holds that
// store.
class Bed {
public:
    Bed()
    {
        std::filesystem::create_directories(m_temp / "work" / "Cut");
        testing::write_whole(m_temp / "work" / "Cut" / "metadata.json", write_timeline_json(m_timeline));
        auto loaded = load_project((m_temp / "work").string(), (m_temp / "config" / "reviews").string());
        if (!loaded.ok())
            std::abort();
        auto& state = loaded.value().state();
        auto counting = std::make_shared<CountingStore>(state.store);
        // Taken before the move below, which leaves counting empty. The pointer does not own the
        // store; the project's state does.
        m_store = counting.get();
        state.store = std::move(counting);
        m_bridge = std::make_unique<testing::StubBridge>(loaded.value());
        m_project = std::make_unique<Project>(std::move(loaded).value());
    }

    Project const& project() const { return *m_project; }
    mcp::AppBridge& bridge() const { return *m_bridge; }
    // The timeline as generated. Edits change the file and not this copy, so the writer figures
    // have the same input throughout.
    Timeline const& timeline() const { return m_timeline; }
    CountingStore const& store() const { return *m_store; }
    std::filesystem::path const& folder() const { return m_temp; }

    // The whole tools/call result as the endpoint sends it.
    std::string sent(std::string_view name, json::Value const& arguments) const
    {
        // The text is what callers time, so nothing here parses it, and the check below looks only
        // at its end.
        auto text = mcp::call_tool_text(name, arguments, *m_bridge);
        // A failure ends so; looking for the mark of success instead would
        // search the whole long text.
        if (text.ends_with(R"("isError":true})")) {
            // The name is copied into a string because a string_view need not end in a null
            // character, which %s requires.
            std::fprintf(stderr, "%s failed: %s\n", std::string(name).c_str(), text.c_str());
            std::abort();
        }
        return text;
    }

    // The whole tools/call result as a value.
    json::Value call(std::string_view name, json::Value const& arguments) const
    {
        auto result = mcp::call_tool(name, arguments, *m_bridge);
        // Relies on the result carrying isError in success as well as failure, since what find
        // returns is used directly.
        if (result.find("isError")->as_bool()) {
            // On a failure the message is the text of the first content item.
            std::fprintf(stderr, "%s failed: %s\n", std::string(name).c_str(),
                result.find("content")->as_array()[0].find("text")->as_string().c_str());
            std::abort();
        }
        return result;
    }

private:
    testing::TempFolder m_folder;
    std::filesystem::path m_temp { m_folder.path() };
    // Built before the constructor's body runs, which writes it to disk. It stays in memory for
    // the life of the bed.
    Timeline m_timeline { bench::long_timeline({ long_scene_count, part_count, option_count }) };
    CountingStore const* m_store { nullptr };
    std::unique_ptr<testing::StubBridge> m_bridge;
    std::unique_ptr<Project> m_project;
};

// Built on the first call and kept until the process ends. Nothing may call this before
// measure_batch has run, or the 5,000 scenes would be part of that call's peak memory.
Bed& bed()
{
    static Bed shared;
    return shared;
}

// For JSON written in this program, so text that does not parse ends the run.
json::Value arguments_of(std::string_view text)
{
    auto parsed = json::parse_canonical(text);
    if (!parsed.ok())
        std::abort();
    return std::move(parsed).value();
}

json::Value const& get_arguments()
{
    // Parsed once, so the get_timeline figures do not include parsing the request on every call.
    static auto const arguments = arguments_of(R"({"timeline":"Cut"})");
    return arguments;
}

// Every call changes the title, so each is a real edit with its undo step.
json::Value update_arguments(int round)
{
    // The raw string leaves the title's quote open and the last piece closes it: round 1 gives
    // {"timeline":"Cut","scene_id":"scene-2500","title":"Odd"}.
    return arguments_of(std::string(R"({"timeline":"Cut","scene_id":"scene-2500","title":")") + (round % 2 ? "Odd" : "Even") + "\"}");
}

// The edit update_scene makes, without the tool around it.
Result<TimelineEdit> plain_edit(int round)
{
    TimelineOp::UpdateScene update;
    update.scene_id = "scene-2500";
    update.title = round % 2 ? "Odd" : "Even";
    // Same project, scene and titles as update_arguments, so the gap between the two figures is
    // what the tool adds around the edit.
    return edit_timeline(bed().project(), "Cut", TimelineOp { std::move(update) });
}

void BM_tools_list(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(mcp::list_tools());
}

void BM_tools_list_written(benchmark::State& state)
{
    for (auto _ : state) {
        json::Value answer = json::Value::object();
        // Adds to BM_tools_list the cost of wrapping the list in an object and writing it as text.
        answer.push("tools", json::Value(mcp::list_tools()));
        benchmark::DoNotOptimize(json::write(answer));
    }
}

void BM_get_timeline(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bed().sent("get_timeline", get_arguments()));
}

void BM_get_timeline_value(benchmark::State& state)
{
    // Times both steps, building the result value and writing it, to set beside BM_get_timeline,
    // which gets the text directly.
    for (auto _ : state)
        benchmark::DoNotOptimize(json::write(bed().call("get_timeline", get_arguments())));
}

void BM_write_timeline_json(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(write_timeline_json(bed().timeline()));
}

void BM_timeline_value_written(benchmark::State& state)
{
    // The value is built anew in each iteration, so the figure holds the conversion from records
    // as well as the writing.
    for (auto _ : state)
        benchmark::DoNotOptimize(json::write(timeline_to_json(bed().timeline()), json::Style::Pretty));
}

void BM_open_timeline(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(open_timeline(*bed().project().state().store, "Cut"));
}

void BM_update_scene(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        // Parsing the arguments is kept off the clock, so that only the tool call is timed.
        state.PauseTiming();
        auto arguments = update_arguments(++round);
        state.ResumeTiming();
        benchmark::DoNotOptimize(bed().call("update_scene", arguments));
    }
}

void BM_edit_timeline(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_edit(++round));
}

BENCHMARK(BM_tools_list)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tools_list_written)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_timeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_timeline_value)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_write_timeline_json)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_timeline_value_written)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_timeline)->Unit(benchmark::kMillisecond);
// This and the plain edit are registered last. Benchmarks run in the order of registration by
// default, so the readings above them see the timeline as it was generated.
BENCHMARK(BM_update_scene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_edit_timeline)->Unit(benchmark::kMillisecond);

// The highest resident size the process has had so far. It never goes down, so a rise between two
// calls shows only memory beyond every earlier peak.
double peak_mib()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB: 204800 becomes 200 MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string batch_text()
{
    std::string text = R"({"timeline":"Batch","scenes":[)";
    for (int s = 0; s < batch_scene_count; ++s) {
        // A comma goes before every scene but the first, and parts and options below follow the
        // same rule.
        text += s ? "," : "";
        // Scene 0 begins {"title":"Scene 0","script":"Said over it.","duration":3,"parts":[ and is
        // closed after its parts.
        text += R"({"title":"Scene )" + std::to_string(s) + R"(","script":"Said over it.","duration":3,"parts":[)";
        for (int p = 0; p < part_count; ++p) {
            text += p ? "," : "";
            text += R"({"name":"Part )" + std::to_string(p) + R"(","options":[)";
            // Each option carries the whole picture as its source, labelled Take 0 or Take 1. The
            // pieces are made strings first, as two literals cannot be joined with +.
            for (int o = 0; o < option_count; ++o)
                text += (o ? "," : "") + std::string(R"({"source":")") + std::string(pixel_png) + R"(","label":"Take )" + std::to_string(o) + "\"}";
            // Closes the options and the part; the same two characters further down close the
            // parts and the scene, then the scenes and the request.
            text += "]}";
        }
        text += "]}";
    }
    return text + "]}";
}

// The time is the median of all rounds and the two peaks come from the first. Saves, undo steps
// and files are those of the last round, each the count for a single call.
struct BatchFigures {
    double milliseconds { 0 };
    double peak_before { 0 };
    double peak_after { 0 };
    std::size_t request_bytes { 0 };
    int saves { 0 };
    std::uint64_t undo_steps { 0 };
    std::size_t files { 0 };
};

// Runs before anything else is built, so the process's peak resident size
// is that of the call. Each round adds to a fresh empty timeline.
BatchFigures measure_batch()
{
    BatchFigures figures;
    // Built once and parsed afresh in each round.
    auto const text = batch_text();
    figures.request_bytes = text.size();
    testing::TempFolder temp;
    auto const root = temp.path() / "work";
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        // Clears the last round's project, media included, so the files counted below come from
        // one call. In the first round there is nothing to remove, which is no error.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Batch");
        testing::write_whole(root / "Batch" / "metadata.json", write_timeline_json(Timeline { "timeline", timeline_version, "timeline-batch", {}, {} }));
        auto loaded = load_project(root.string(), (temp.path() / "config" / "reviews").string());
        if (!loaded.ok())
            std::abort();
        auto& state = loaded.value().state();
        auto counting = std::make_shared<CountingStore>(state.store);
        // Kept for reading the count after the call, as the move below empties counting.
        auto const* store = counting.get();
        state.store = std::move(counting);
        testing::StubBridge bridge(loaded.value());
        // Parsed before the first peak is read and the clock starts, so the figures leave out the
        // cost of parsing the request.
        auto arguments = arguments_of(text);

        // Only the first round can show the call's memory: later rounds run under a peak already
        // reached.
        if (round == 0)
            figures.peak_before = peak_mib();
        auto start = std::chrono::steady_clock::now();
        auto result = mcp::call_tool("add_scenes", arguments, bridge);
        // The clock is read before the result is checked and the files are counted, so neither is
        // in the time.
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (round == 0)
            figures.peak_after = peak_mib();
        if (result.find("isError")->as_bool()) {
            std::fprintf(stderr, "add_scenes failed: %s\n", result.find("content")->as_array()[0].find("text")->as_string().c_str());
            std::abort();
        }
        // The store is new in each round, so this is the number of saves one call made.
        figures.saves = store->timeline_saves();
        figures.undo_steps = history_depth(loaded.value(), "Batch").value().undo;
        figures.files = 0;
        // Walks the subfolders too and counts regular files only, not the folders that hold them.
        for (auto const& entry : std::filesystem::recursive_directory_iterator(root / "Batch" / "media"))
            figures.files += entry.is_regular_file() ? 1 : 0;
    }
    figures.milliseconds = bench::median_of(times);
    return figures;
}

}

int main(int argc, char** argv)
{
    auto const batch = measure_batch();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Builds the bed now if no benchmark that ran has done so, as when a filter left them out.
    auto const& shared = bed();
    // Interleaved, so all see the same cache and disk weather.
    std::vector<double> get, by_value, written, generic, opened, kept, changed, after_update, updated, edited, listed;
    // Two texts of the same timeline, written in turn before each call of
    // the changed figure.
    auto const file_path = shared.folder() / "work" / "Cut" / "metadata.json";
    // The extra newline is whitespace to JSON: the bytes differ while the timeline they hold is
    // the same.
    std::string const texts[2] = { testing::read_whole(file_path), testing::read_whole(file_path) + "\n" };
    int turn = 0;
    auto get_after_change = [&] {
        std::vector<double> times;
        for (int n = 0; n < 9; ++n) {
            // Turn 1 writes the text with the newline, turn 2 the one without, and so on, so each
            // write differs from the one before. The write itself is not timed. It also puts back
            // the timeline as read above, undoing the title edits made since.
            testing::write_whole(file_path, texts[++turn % 2]);
            times.push_back(bench::time_ms([&] { benchmark::DoNotOptimize(shared.sent("get_timeline", get_arguments())); }));
        }
        return bench::median_of(std::move(times));
    };
    // Shared by all the edits below, so the titles go on alternating from one kind of edit to the
    // next.
    int round = 0;
    // An agent's usual turn: an edit, then the timeline read to see it.
    auto get_after_update = [&] {
        std::vector<double> times;
        for (int n = 0; n < 9; ++n) {
            // The edit stays outside the timed part; only the reading that follows it counts.
            benchmark::DoNotOptimize(shared.call("update_scene", update_arguments(++round)));
            times.push_back(bench::time_ms([&] { benchmark::DoNotOptimize(shared.sent("get_timeline", get_arguments())); }));
        }
        return bench::median_of(std::move(times));
    };
    // Each figure gets one median per pass, and the median of the five passes is printed. One slow
    // pass therefore does not decide a figure.
    for (int i = 0; i < 5; ++i) {
        get.push_back(median_ms([&] { benchmark::DoNotOptimize(shared.sent("get_timeline", get_arguments())); }, 9));
        by_value.push_back(median_ms([&] { benchmark::DoNotOptimize(json::write(shared.call("get_timeline", get_arguments()))); }, 9));
        written.push_back(median_ms([&] { benchmark::DoNotOptimize(write_timeline_json(shared.timeline())); }, 9));
        generic.push_back(median_ms([&] { benchmark::DoNotOptimize(json::write(timeline_to_json(shared.timeline()), json::Style::Pretty)); }, 9));
        opened.push_back(median_ms([&] { benchmark::DoNotOptimize(open_timeline(*shared.project().state().store, "Cut")); }, 9));
        // Beside the line above, this opens through the project's state and not its bare store, so
        // it can use what was kept from the last read or save.
        kept.push_back(median_ms([&] { benchmark::DoNotOptimize(open_kept_timeline(shared.project().state(), "Cut")); }, 9));
        changed.push_back(get_after_change());
        after_update.push_back(get_after_update());
        updated.push_back(median_ms([&] { benchmark::DoNotOptimize(shared.call("update_scene", update_arguments(++round))); }, 9));
        edited.push_back(median_ms([&] { benchmark::DoNotOptimize(plain_edit(++round)); }, 9));
        // One call is too short to time well, so a sample is 1000 of them. Milliseconds for 1000
        // calls are microseconds for one: 2.5 ms means 2.5 us each.
        listed.push_back(median_ms([&] {
            for (int n = 0; n < 1000; ++n)
                benchmark::DoNotOptimize(mcp::list_tools());
        },
            5));
    }
    double const g = bench::median_of(get);
    double const b = bench::median_of(by_value);
    double const w = bench::median_of(written);
    double const v = bench::median_of(generic);
    double const o = bench::median_of(opened);
    double const k = bench::median_of(kept);
    double const c = bench::median_of(changed);
    double const u = bench::median_of(after_update);
    // Taken after all the passes, so it is the size of the file as the last edit left it.
    auto const file = std::filesystem::file_size(shared.folder() / "work" / "Cut" / "metadata.json");

    std::printf("\n%d scenes x %d parts x %d options, file %.1f MiB, medians of 5 x 9\n", long_scene_count, part_count, option_count,
        static_cast<double>(file) / (1024.0 * 1024.0));
    std::printf("get_timeline as sent %.2f ms (the file read and compared with the last read %.2f ms of it;"
                " reading it into records afresh takes %.2f ms)\n", g, k, o);
    // The tool's time over the writer's: 30 ms against 20 ms prints 1.50, within the target.
    std::printf("  vs the document writer (write_timeline_json) %.2f ms: ratio %.2f   (target at most 2.00)\n", w, g / w);
    std::printf("  after the file changed on disk (read into records again) %.2f ms: ratio %.2f to the writer\n", c, c / w);
    std::printf("  right after update_scene (its save kept what it wrote) %.2f ms: ratio %.2f to the writer   (target at most 2.00)\n", u, u / w);
    std::printf("  vs the generic value written as pretty JSON %.2f ms: ratio %.2f   (target at most 2.00)\n", v, g / v);
    std::printf("  its result built as a value and written %.2f ms: ratio %.2f to the writer, %.2f to the generic value\n", b, b / w, b / v);
    // An estimate, made by subtracting one median from another: 50 ms as sent with 10 ms for the
    // read leaves 40 ms.
    std::printf("  without the read: %.2f ms as sent, %.2f ms as a value, beside the writer's %.2f ms\n", g - k, b - k, w);
    std::printf("update_scene %.2f ms   vs the plain edit_timeline it makes %.2f ms: ratio %.2f\n", bench::median_of(updated), bench::median_of(edited),
        bench::median_of(updated) / bench::median_of(edited));
    // Printed as microseconds without conversion, because each sample was 1000 calls timed in
    // milliseconds.
    std::printf("tools/list answer built %.1f us per call   (rebuilt on every call)\n", bench::median_of(listed));
    std::printf("\nadd_scenes: %d scenes x %d parts x %d data-URL options in one call, request %.2f MiB (limit 2 MiB)\n",
        batch_scene_count, part_count, option_count, static_cast<double>(batch.request_bytes) / (1024.0 * 1024.0));
    // The cast matches %llu, as std::uint64_t may be a different type of the same width.
    std::printf("  %.0f ms (median of 5), %zu files written, timeline saves %d (target 1), undo steps %llu (target 1)\n",
        batch.milliseconds, batch.files, batch.saves, static_cast<unsigned long long>(batch.undo_steps));
    std::printf("  peak resident size %.1f MiB before the call, %.1f MiB after: +%.1f MiB\n", batch.peak_before, batch.peak_after,
        batch.peak_after - batch.peak_before);
    benchmark::Shutdown();
    return 0;
}

// The update record's two written forms, update.json's text and the value
// update_app shows, for a record with every field and one as a hand-over
// leaves it (no outcome yet, builds with absent fields).

#include "update/update_record.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tarnwick::update;

Record handed_over()
{
    Build from;
    from.commit = "0123456789abcdef0123456789abcdef01234567";
    Candidate to;
    to.commit = "89abcdef0123456789abcdef0123456789abcdef";
    return new_update_record(from, to, "/home/someone/.config/tarnwick-ossel/backups/settings-2026-12-28", 1'800'000'000);
}

Record finished()
{
    Record record = handed_over();
    record.from.branch = "release";
    record.from.run = 4821;
    record.from.built_at = "2026-12-01T10:00:00Z";
    record.to.source = UpdateSource::Ci;
    record.to.branch = "next";
    record.to.run = 4907;
    record.to.url = "https://example.invalid/runs/4907/installer";
    record.to.built_at = "2026-12-27T10:00:00Z";
    record.to.version = "1.8.0";
    record.installer_exit = 1;
    fail_update_record(record, "the installer stopped with exit code 1", 1'800'000'090);
    return record;
}

Record const& sample(benchmark::State const& state)
{
    static Record const records[] = { handed_over(), finished() };
    return records[state.range(0)];
}

void update_record_written(benchmark::State& state)
{
    auto const& record = sample(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(update_record_text(record));
}

void update_record_shown(benchmark::State& state)
{
    auto const& record = sample(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(record_json(record));
}

}

BENCHMARK(update_record_written)->ArgName("full")->Arg(0)->Arg(1);
BENCHMARK(update_record_shown)->ArgName("full")->Arg(0)->Arg(1);

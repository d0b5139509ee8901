// The writers the window's commands and the program's own records reach,
// run in a loop by the real shell (Host, its runtime and command table)
// over a recording window, until the crash test kills this process. The
// agent's writers are killed in the real program; these have no agent tool
// to reach them: recording takes, fs_import copies, the update record and
// the endpoint file, with settings, marks and exports besides.
// Usage: crash_driver CONFIG PROJECT SOURCE SEED
#include "../../support/recording_window.h"
#include "commands/command_table.h"
#include "config/endpoint_file.h"
#include "crash_home.h"
#include "json/json.h"
#include "lib/host.h"
#include "lib/runtime.h"
#include "update/update_record.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <random>
#include <string>

using namespace tarnwick;
using namespace tarnwick::shell;

namespace {

std::string base64(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string json_text(std::string_view text)
{
    return json::write(json::Value(text));
}

// The command's answer, or "error: ..." (a refusal is no fault here: a
// disk may be full; the kill is what is being tried).
std::string call(std::shared_ptr<Host> const& host, std::string_view name, std::string arguments)
{
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answer = promise->get_future();
    bool const handled = invoke_handler(host, name, std::move(arguments), [promise](CommandOutcome outcome) {
        promise->set_value(outcome.ok() ? outcome.value() : "error: " + outcome.error().message);
    });
    if (!handled)
        return "error: not handled";
    return answer.get();
}

}

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: crash_driver CONFIG PROJECT SOURCE SEED\n");
        return 64;
    }
    std::string const config = argv[1];
    std::string const project = argv[2];
    std::string const source = argv[3];
    std::mt19937_64 random(std::stoull(argv[4]));

    Runtime runtime;
    HostConfig host_config;
    host_config.window = std::make_shared<testing::RecordingWindow>();
    host_config.config_folder = config;
    host_config.runtime = &runtime;
    auto host = Host::create(std::move(host_config));

    auto opened = call(host, "project_open", R"({"path":)" + json_text(project) + "}");
    if (opened.starts_with("error: ")) {
        std::fprintf(stderr, "the project did not open: %s\n", opened.c_str());
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string const take = R"({"request":{"request":"addTake","path":"Narration","lineId":"line-1","audio":)" + json_text(base64(crash::take_audio()))
        + R"(,"duration":0.5,"recordedAt":"2026-01-01T00:00:00Z","text":"One","peaks":[0,128,255]}})";
    for (std::uint64_t step = 0;; ++step) {
        bool const flag = random() % 2 == 0;
        switch (random() % 8) {
        case 0:
        case 1:
            (void)call(host, "fs_import", R"({"sources":[)" + json_text(source) + R"(],"folder":"media/Dropped"})");
            break;
        case 2:
            (void)call(host, "project_request", take);
            break;
        case 3:
            (void)call(host, "settings_change", std::string(R"({"change":{"show_archive":)") + (flag ? "true" : "false") + "}}");
            break;
        case 4:
            (void)call(host, "project_mark", R"({"path":)" + json_text(project) + R"(,"pinned":)" + (flag ? "true" : "false") + "}");
            break;
        case 5:
            if (random() % 4 == 0)
                (void)call(host, "export_timeline", R"({"path":"media/Video"})");
            break;
        case 6: {
            update::Record record;
            record.started_at = "2026-01-01T00:00:00Z";
            record.backup = std::string(static_cast<std::size_t>(random() % 20000), 'b');
            record.status = flag ? update::UpdateStatus::Installing : update::UpdateStatus::Failed;
            (void)update::write_update_record(record, config + "/update.json");
            break;
        }
        default:
            (void)config::write_endpoint_file(config, { "http://127.0.0.1:" + std::to_string(1024 + step % 60000) + "/mcp", std::string(64, 'a' + static_cast<char>(step % 6)) });
            break;
        }
    }
}

#include "update/updater_mode.h"

#include "os_error.h"
#include "process.h"
#include "process_wait.h"
#include "program_file.h"
#include "update/update_record.h"
#include "update/utc_time.h"
#include "util/unsigned_decimal.h"
#include "json/json.h"
#include "util/utf8.h"

#include <chrono>
#include <climits>

namespace tarnwick::update {

namespace {

constexpr auto old_process_wait = std::chrono::milliseconds(60000);

constexpr platform::SpawnOptions inherit_all {
    platform::StreamMode::Inherit,
    platform::StreamMode::Inherit,
    platform::StreamMode::Inherit,
    platform::Session::Same,
};

void wait_for_old_process(std::string const& id_text)
{
    if (utf8::lossy(id_text) != id_text)
        return;
    auto id = parse_unsigned_decimal(id_text, UINT32_MAX);
    // An id beyond pid_t names no process there could be.
    if (!id || *id > static_cast<std::uint64_t>(INT_MAX))
        return;
    (void)platform::wait_for_process_end(static_cast<pid_t>(*id), old_process_wait); // ended or not, the installer runs
}

// The installer's exit code, or the system's text for why it did not run.
Expected<std::int32_t, std::string> run_installer(std::string const& installer)
{
    auto executable = platform::make_owner_executable(installer);
    if (!executable.ok())
        return platform::os_error_text(executable.error().code);
    auto process = platform::Process::spawn(installer, { "/S", "/UPDATE" }, inherit_all);
    if (!process.ok())
        return platform::os_error_text(process.error().code);
    auto status = process.value().wait();
    if (!status.ok())
        return platform::os_error_text(status.error().code);
    if (status.value().code)
        return static_cast<std::int32_t>(*status.value().code);
    return 128 + status.value().signal;
}

void record_outcome(std::string const& record_path, Expected<std::int32_t, std::string> const& outcome)
{
    auto record = read_update_record(record_path);
    if (!record)
        return;
    if (outcome.ok()) {
        record->status = UpdateStatus::Installing;
        record->installer_exit = outcome.value();
        record->error.reset();
    } else {
        record->status = UpdateStatus::Failed;
        record->error = "the installer did not start: " + outcome.error();
    }
    record->finished_at = format_utc_seconds(unix_now_seconds());
    (void)write_update_record(*record, record_path); // nobody is left to tell; the next start settles what is there
}

void start_application(std::string const& application)
{
    auto process = platform::Process::spawn(application, {}, inherit_all);
    if (process.ok())
        (void)process.value().detach(); // the new instance runs on its own
}

}

int run_updater(std::vector<std::string> const& arguments)
{
    if (arguments.size() != 4)
        return 2;
    wait_for_old_process(arguments[0]);
    auto outcome = run_installer(arguments[1]);
    record_outcome(arguments[3], outcome);
    start_application(arguments[2]);
    return 0;
}

}

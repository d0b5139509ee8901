#include "update/update_record.h"

#include "atomic_file.h"
#include "file_io.h"
#include "file_system.h"
#include "update/build_identity.h"
#include "update/utc_time.h"
#include "json/decode.h"
#include "json/pretty_writer.h"
#include "util/utf8.h"

namespace tarnwick::update {

json::Result<UpdateStatus> Record::read_status(json::Value const& value)
{
    if (!value.is_string())
        return json::invalid_type(value, "enum UpdateStatus");
    auto const& name = value.as_string();
    if (name == "installing")
        return UpdateStatus::Installing;
    if (name == "installed")
        return UpdateStatus::Installed;
    if (name == "failed")
        return UpdateStatus::Failed;
    return json::unknown_variant(name, { "installing", "installed", "failed" }, value.end());
}

namespace {

json::Result<Record> read_update_record_value(json::Value const& value)
{
    // Only the object form: an update record has no array form.
    if (!value.is_object())
        return json::invalid_type(value, "struct Record");
    return json::decode<Record>(value);
}

std::string settle_error(Record const& record, RunningBuild const& running)
{
    if (!record.installer_exit)
        return "the updater never reported the installer finishing";
    if (*record.installer_exit != 0)
        return "the installer stopped with exit code " + std::to_string(*record.installer_exit);
    return "the app that opened is " + running.commit.value_or("a development build")
        + ", not the build that was installed";
}

}

char const* status_name(UpdateStatus status)
{
    switch (status) {
    case UpdateStatus::Installing:
        return "installing";
    case UpdateStatus::Installed:
        return "installed";
    case UpdateStatus::Failed:
        return "failed";
    }
    return "failed";
}

std::optional<Record> parse_update_record(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return std::nullopt;
    auto record = read_update_record_value(parsed.value());
    if (!record.ok())
        return std::nullopt;
    return std::move(record).value();
}

std::optional<Record> read_update_record(std::string const& path)
{
    auto text = platform::read_file(path);
    if (!text.ok())
        return std::nullopt;
    return parse_update_record(text.value());
}

std::string update_record_text(Record const& record)
{
    std::string text;
    {
        json::PrettyWriter out(text, 512);
        json::write_document(out, record);
    }
    return text;
}

platform::OsResult<void> write_update_record(Record const& record, std::string const& path)
{
    platform::AtomicFileOptions options;
    options.durability = platform::Durability::Flush;
    options.taken = platform::TakenName::Replace;
    options.temporary_name = [name = platform::base_name(partial_sibling_path(path))](std::uint64_t) { return name; };
    return platform::write_file_atomically(path, update_record_text(record), options);
}

std::string partial_sibling_path(std::string const& path)
{
    auto slash = path.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name_start)
        return path + ".json.partial";
    return path.substr(0, dot + 1) + "json.partial";
}

Record new_update_record(Build from, Candidate to, std::string_view backup, std::uint64_t now)
{
    Record record;
    record.from = std::move(from);
    record.to = std::move(to);
    record.started_at = format_utc_seconds(now);
    record.backup = utf8::lossy(backup);
    record.status = UpdateStatus::Installing;
    return record;
}

void fail_update_record(Record& record, std::string message, std::uint64_t now)
{
    record.status = UpdateStatus::Failed;
    record.error = std::move(message);
    record.finished_at = format_utc_seconds(now);
}

void settle_update_record(std::string const& path, RunningBuild const& running, std::uint64_t now)
{
    auto read = read_update_record(path);
    if (!read || read->status != UpdateStatus::Installing)
        return;
    Record record = std::move(*read);
    bool installed
        = running.commit && *running.commit == record.to.commit && record.installer_exit && *record.installer_exit == 0;
    record.status = installed ? UpdateStatus::Installed : UpdateStatus::Failed;
    if (!installed && !record.error)
        record.error = settle_error(record, running);
    if (!record.finished_at)
        record.finished_at = format_utc_seconds(now);
    (void)write_update_record(record, path); // the start goes on whatever happens to the record
}

json::Value record_json(Record const& record)
{
    return shown_value(record);
}

}

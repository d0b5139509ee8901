// The self-updater's records from outside: the first byte picks the
// reader, the rest is its text. update.json (any file left in the
// configuration folder), a build or candidate record, the release
// service's latest.json, and RFC 3339 times. What is read must write out
// and read back equal, written text must be stable, and a refusal of the
// manifest must say why in valid UTF-8.

#include "json/json.h"
#include "json/pretty_writer.h"
#include "json/record_write.h"
#include "update/build_records.h"
#include "update/find_build.h"
#include "update/update_record.h"
#include "update/utc_time.h"
#include "util/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick;
using namespace tarnwick::update;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void update_json(std::string_view text)
{
    auto record = parse_update_record(text);
    if (!record)
        return;
    auto const written = update_record_text(*record);
    auto again = parse_update_record(written);
    require(again && *again == *record);
    require(update_record_text(*again) == written);
    auto shown = json::parse(json::write(record_json(*record)));
    require(shown.ok() && shown.value().is_object());
}

template<typename T, typename Read, typename Write>
void build_record(json::Value const& value, Read read, Write write)
{
    auto record = read(value);
    if (!record.ok()) {
        require(!record.error().text().empty());
        return;
    }
    std::string written;
    {
        json::PrettyWriter out(written, 256);
        write(out, record.value());
    }
    auto parsed = json::parse(written);
    require(parsed.ok());
    auto again = read(parsed.value());
    require(again.ok() && again.value() == record.value());
}

void builds(std::string_view text)
{
    auto value = json::parse(text);
    if (!value.ok())
        return;
    build_record<Build>(value.value(), read_build, json::write_document<Build>);
    build_record<Candidate>(value.value(), read_candidate, json::write_document<Candidate>);
}

void manifest(std::string_view text)
{
    std::string const base = "https://ossel.tarnwick.dev/updates";
    auto found = release_build_from_manifest(text, base, base + "/releases/latest.json");
    if (!found.ok()) {
        require(!found.error().message.empty());
        require(utf8::is_valid(found.error().message));
        return;
    }
    auto const& build = std::get<ReleaseInstaller>(found.value().installer).platform_build;
    require(build.asset == installer_name);
    require(build.size >= 1 && build.size <= largest_installer);
    require(build.sha256.size() == 64);
    require(found.value().candidate.source == UpdateSource::Release);
}

void times(std::string_view text)
{
    auto seconds = parse_rfc3339_seconds(text);
    if (!seconds || *seconds < 0 || *seconds > 253402300799)
        return;
    auto const formatted = format_utc_seconds(static_cast<std::uint64_t>(*seconds));
    require(formatted.size() == 20);
    require(parse_rfc3339_seconds(formatted) == seconds);
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string_view const text(reinterpret_cast<char const*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        update_json(text);
        break;
    case 1:
        builds(text);
        break;
    case 2:
        manifest(text);
        break;
    default:
        times(text);
        break;
    }
    return 0;
}

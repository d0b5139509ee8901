/*
 * Finds the configuration folder, replaces files in it atomically and reads the settings back.
 * Writing goes through the platform layer: the folder is made first, then a uniquely named sibling
 * is written and takes the target's place. Reading checks the encoding, then blankness, then the
 * JSON and its outermost type, and stops at the first that settles the result. Failed system calls
 * come back as FileError values carrying the system's text, and no state is kept between calls.
 */
#include "config/config_files.h"

#include "util/utf8.h"
#include "util/white_space.h"

#include "atomic_file.h"
#include "file_io.h"
#include "file_system.h"
#include "folders.h"
#include "os_error.h"
#include "private_files.h"
#include "random.h"
#include "this_process.h"

#include <cerrno>
#include <cstdlib>

namespace tarnwick::config {

namespace {

FileError os_failure(platform::OsError error)
{
    return FileError { platform::os_error_text(error.code) };
}

}

std::filesystem::path config_dir()
{
    if (char const* chosen = std::getenv("TARNWICK_OSSEL_CONFIG_DIR"); chosen && *chosen)
        return std::filesystem::path(chosen);
    std::string base = platform::config_home();
    if (base.empty())
        base = platform::temp_folder();
    return std::filesystem::path(base) / std::string(application_identifier);
}

// For "/c/settings.json" and the id "812.ab" the result is ".settings.json.812.ab".
std::string temporary_file_name(std::filesystem::path const& target, std::string_view id)
{
    auto name = target.filename().string();
    // A path such as "/c/" has an empty last part, and "." or ".." names a folder, so none of them
    // can serve as a name.
    if (name.empty() || name == "." || name == "..")
        name = "file";
    std::string result = ".";
    result += utf8::lossy(name);
    result += '.';
    result += id;
    return result;
}

Expected<void, FileError> write_file_atomic(std::filesystem::path const& target, std::string_view contents, FileAccess access)
{
    // A bare "settings.json" has an empty parent, which could not be created as a folder; "."
    // stands in, and the file is later placed as "./settings.json".
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    if (auto created = platform::create_private_directories(folder.string()); !created.ok())
        return os_failure(created.error());

    platform::AtomicFileOptions options;
    // The content must reach the disk before the rename; otherwise a power cut could leave the
    // final name on an empty or partial file.
    options.durability = platform::Durability::Flush;
    // A taken name belongs to someone else: fail and leave it alone.
    options.taken = platform::TakenName::Fail;
    // The process id lets a later start tell what a killed writer left.
    options.temporary_name = [&target](std::uint64_t) {
        // The attempt number is ignored, since the random part already makes a new name on every
        // call.
        return temporary_file_name(target, std::to_string(platform::current_process_id()) + "." + platform::random_uuid_hex());
    };
    options.permissions = platform::FilePermissions {};
    // When the old mode cannot be read, as for a new file, the default set above stays. Private
    // access skips the lookup, so a target once widened to 0644 does not pass that mode on.
    if (access == FileAccess::KeepOrPrivate) {
        if (auto existing = platform::permissions_of(target.string()); existing.ok())
            options.permissions = existing.value();
    }
    // A bare name is replaced in the current folder, its sibling beside it.
    auto const placed = target.has_parent_path() ? target : folder / target;
    auto written = platform::write_file_atomically(placed.string(), contents, options);
    if (!written.ok())
        return os_failure(written.error());
    return {};
}

Expected<std::optional<json::Value>, FileError> read_settings_file(std::filesystem::path const& config_folder)
{
    auto path = config_folder / "settings.json";
    auto text = platform::read_file(path.string());
    if (!text.ok()) {
        // Only a missing file counts as absent. A file that exists but may not be read is an
        // error, so a caller cannot take it for a first start.
        if (text.error().code == ENOENT)
            return std::optional<json::Value> {};
        return os_failure(text.error());
    }
    if (!utf8::is_valid(text.value()))
        return FileError { "stream did not contain valid UTF-8" };
    // A file holding just a line feed would fail in the parser, so it is settled here, as present
    // but empty.
    if (trim_white_space(text.value()).empty())
        return std::optional<json::Value> { json::Value::object() };
    auto parsed = json::parse_canonical(text.value());
    if (!parsed.ok())
        return FileError { path.string() + " is not valid JSON (" + parsed.error().text() + "); fix or delete it" };
    // Texts such as [1] or null are valid JSON and get past the parser, but hold no named
    // settings.
    if (!parsed.value().is_object())
        return FileError { path.string() + " is not a JSON object; fix or delete it" };
    return std::optional<json::Value> { std::move(parsed.value()) };
}

}

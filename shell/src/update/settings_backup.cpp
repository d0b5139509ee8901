#include "update/settings_backup.h"

#include "config/config_files.h"
#include "file_system.h"
#include "os_error.h"
#include "private_files.h"
#include "store/folder_copy.h"
#include "update/utc_time.h"
#include "json/json.h"
#include "util/utf8.h"

#include <algorithm>
#include <vector>

namespace tarnwick::update {

namespace {

constexpr std::size_t kept_backups = 5;

struct SplitPath {
    // Empty when the path has no folder around it.
    std::string parent;
    // Empty when the path has no last component.
    std::string name;
};

// Lexically, so "/x/cfg/" and "/x/cfg/." name "cfg" in "/x" (never a
// backup inside the folder it copies), "/" and "" have no parent, and a
// bare "cfg" lies in the working folder.
SplitPath split_config_path(std::string path)
{
    for (;;) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path.size() > 2 && path.ends_with("/."))
            path.resize(path.size() - 2);
        else if (path == ".")
            path.clear();
        else
            break;
    }
    if (path.empty() || path == "/")
        return {};
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (name == "..")
        name.clear();
    return { std::move(parent), std::move(name) };
}

bool exists(std::string const& path)
{
    return platform::followed_metadata(path).ok();
}

std::string digits_of(std::string const& text)
{
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    return digits;
}

}

UpdateResult<std::string> backup_settings(std::string const& config, std::uint64_t now)
{
    auto split = split_config_path(config);
    if (split.parent.empty())
        return UpdateError { "the settings folder has no folder around it" };
    std::string name = split.name.empty() ? std::string(config::application_identifier) : utf8::lossy(split.name);
    std::string const prefix = name + ".backup-update-";

    std::string digits = digits_of(format_utc_seconds(now));
    std::string date = digits.substr(0, std::min<std::size_t>(8, digits.size()));
    std::string time = digits.size() > 8 ? digits.substr(8) : std::string();
    std::string const stem = platform::join_path(split.parent, prefix + date + "-" + time);
    std::string backup = stem;
    for (std::uint32_t counter = 2; exists(backup); ++counter)
        backup = stem + "-" + std::to_string(counter);

    // The backup holds the settings and the endpoint's token: only its
    // owner may look inside, as with the configuration folder itself.
    auto made = platform::create_private_directories(backup);
    auto config_info = platform::followed_metadata(config);
    if (config_info.ok() && config_info.value().type == platform::FileType::Folder) {
        if (!made.ok())
            return UpdateError { "cannot back the settings up to " + backup + ": "
                + platform::os_error_text(made.error().code) };
        auto copied = copy_folder_recursive(config, backup);
        if (!copied.ok())
            return UpdateError { "cannot back the settings up to " + backup + ": " + copied.error().message() };
    } else if (!made.ok()) {
        return UpdateError { platform::os_error_text(made.error().code) };
    }

    auto listed = platform::list_directory(split.parent);
    if (!listed.ok())
        return UpdateError { platform::os_error_text(listed.error().code) };
    std::vector<platform::DirEntry> backups;
    for (auto& entry : listed.value()) {
        if (utf8::lossy(entry.name).starts_with(prefix))
            backups.push_back(std::move(entry));
    }
    if (backups.size() <= kept_backups)
        return backup;
    std::sort(backups.begin(), backups.end(),
        [](platform::DirEntry const& a, platform::DirEntry const& b) { return a.name < b.name; });
    for (std::size_t i = 0; i + kept_backups < backups.size(); ++i) {
        auto path = platform::join_path(split.parent, backups[i].name);
        // Files and links keep their place: only backup folders go.
        if (path == backup || backups[i].type != platform::FileType::Folder)
            continue;
        (void)platform::remove_tree(path); // a backup that cannot go stays, and the update goes on
    }
    return backup;
}

}

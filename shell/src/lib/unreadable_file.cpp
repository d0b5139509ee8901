#include "lib/unreadable_file.h"

#include "file_system.h"

#include <cstdio>
#include <string>

namespace tarnwick::shell {

void keep_unreadable_file(std::filesystem::path const& config_folder, std::string_view file_name)
{
    std::string const name(file_name);
    std::string const kept = name + ".unreadable";
    auto const from = (config_folder / name).string();
    auto const to = (config_folder / kept).string();
    if (!platform::rename_replacing(from, to).ok())
        return;
    std::string const line = "tarnwick-ossel: " + name + " could not be read, so it starts afresh; its old bytes are kept in " + to + "\n";
    std::fputs(line.c_str(), stderr);
}

}

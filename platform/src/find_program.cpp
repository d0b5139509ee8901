#include "find_program.h"

#include "program_file.h"

#include <cstdlib>

namespace tarnwick {

namespace {

std::vector<ProgramPlace> const& built_in_places()
{
    static std::vector<ProgramPlace> const places {
        { "LOCALAPPDATA", "Microsoft\\WinGet\\Links" },
        { "ProgramData", "chocolatey\\bin" },
        { "USERPROFILE", "scoop\\shims" },
    };
    return places;
}

std::optional<std::string> process_environment(std::string const& name)
{
    char const* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

SearchPathStyle native_search_path_style()
{
    return platform::search_path_separator == ';' ? SearchPathStyle::Windows : SearchPathStyle::Posix;
}

std::string join_file(std::string const& folder, std::string const& file_name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + file_name;
    return folder + "/" + file_name;
}

}

std::vector<std::string> split_search_path(std::string_view text, SearchPathStyle style)
{
    char separator = style == SearchPathStyle::Windows ? ';' : ':';
    std::vector<std::string> folders;
    while (true) {
        auto end = text.find(separator);
        auto entry = text.substr(0, end);
        std::string folder;
        for (char c : entry) {
            if (style == SearchPathStyle::Windows && c == '"')
                continue;
            folder += c;
        }
        if (!folder.empty())
            folders.push_back(std::move(folder));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return folders;
}

std::optional<std::string> find_program_in(EnvironmentLookup const& environment, std::string_view override_variable,
    std::string_view program, std::vector<ProgramPlace> const& extra_places, ProgramPlaces places)
{
    auto override_value = environment(std::string(override_variable));
    if (override_value && !override_value->empty())
        return override_value;

    std::vector<std::string> folders;
    if (auto path = environment("PATH"))
        folders = split_search_path(*path, native_search_path_style());
    auto add_places = [&](std::vector<ProgramPlace> const& places) {
        for (auto const& place : places) {
            auto base = environment(place.variable);
            // An empty value would make the place relative to the working
            // folder; the environment counts a variable only when not empty.
            if (!base || base->empty())
                continue;
            folders.push_back(platform::join_sub_folder(*base, place.sub_folder));
        }
    };
    if (places == ProgramPlaces::Searched) {
        add_places(built_in_places());
        add_places(extra_places);
    }

    std::string file_name = platform::program_file_name(program);
    for (auto const& folder : folders) {
        auto candidate = join_file(folder, file_name);
        if (platform::is_program_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> find_program(std::string_view override_variable, std::string_view program,
    std::vector<ProgramPlace> const& extra_places)
{
    return find_program_in(process_environment, override_variable, program, extra_places,
        platform::searches_windows_program_places ? ProgramPlaces::Searched : ProgramPlaces::Skipped);
}

}

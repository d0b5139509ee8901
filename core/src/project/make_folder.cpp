#include "project/make_folder.h"

#include "paths/paths.h"
#include "project/folder_listing.h"
#include "project/outside_archive.h"
#include "project/project.h"
#include "store/store_names.h"
#include "util/white_space.h"

namespace tarnwick {

// A new folder may not land in the archive at all: unlike rewriting an
// archived file in place, its first part may not be ".archive" in any case.
Result<std::string> make_folder(ProjectState& state, std::string_view parent, std::string_view name)
{
    if (auto usable = check_name(name); !usable.ok())
        return CoreError(usable.error());
    auto folder = resolve_folder(state, parent);
    if (!folder.ok())
        return folder.error();
    auto trimmed = trim_white_space(name);
    if (auto allowed = check_outside_archive(join_rel(folder.value(), trimmed)); !allowed.ok())
        return allowed.error();
    auto path = join_rel(folder.value(), unique_name(*state.store, folder.value(), trimmed));
    if (auto made = state.store->create_dir_all(path); !made.ok())
        return io_error_to_core(made.error());
    return path;
}

}

#include "batch/new_media_file.h"

#include "file_io.h"
#include "paths/paths.h"
#include "store/link_guard.h"
#include "store/os_io_error.h"
#include "store/store_names.h"
#include "this_process.h"
#include "util/white_space.h"

#include <atomic>

namespace tarnwick {

std::string import_staging_name()
{
    static std::atomic<std::uint64_t> counter { 0 };
    return ".tarnwick-" + std::to_string(platform::current_process_id()) + "."
        + std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + ".import";
}

namespace {

// The content is first made whole under a hidden name of its own, then
// moved to its free name with the store's rename, which refuses a target
// that exists: that refusal is what makes the name ours.
template<typename Fill>
Result<std::string> place_new_file(Project const& project, std::string_view folder, std::string_view file_name,
    Fill const& fill)
{
    auto const& store = *project.state().store;
    auto first = free_path_in_folder(store, folder, file_name);
    if (!first.ok())
        return first.error();
    auto target = std::move(first).value();
    auto target_folder = parent_rel(target);
    // The trimmed name free_path_in_folder started from; a clash takes the
    // next free numbered form of it.
    auto base_name = std::string(trim_white_space(file_name));

    auto staged = join_rel(target_folder, import_staging_name());
    auto filled = fill(store, staged);
    if (!filled.ok()) {
        (void)store.remove(staged);
        return filled.error();
    }
    // Each clash means another writer took the name meanwhile; a store that
    // calls a name free and then refuses it as taken would loop forever.
    constexpr int max_clashes = 1000;
    for (int clashes = 0;; ++clashes) {
        auto moved = store.rename(staged, target);
        if (moved.ok())
            return target;
        if (moved.error().kind != IoErrorKind::AlreadyExists || clashes == max_clashes) {
            (void)store.remove(staged);
            return io_error_to_core(moved.error());
        }
        target = join_rel(target_folder, unique_name(store, target_folder, base_name));
    }
}

}

Result<std::string> write_new_file(Project const& project, std::string_view folder, std::string_view file_name,
    std::string_view bytes)
{
    return place_new_file(project, folder, file_name, [&](Store const& store, std::string const& staged) -> Result<void> {
        auto written = store.write(staged, bytes);
        if (!written.ok())
            return io_error_to_core(written.error());
        return {};
    });
}

Result<std::string> copy_new_file(Project const& project, std::string_view folder, std::string_view file_name,
    std::string const& source)
{
    return place_new_file(project, folder, file_name, [&](Store const&, std::string const& staged) -> Result<void> {
        auto absolute = resolve_in_root(project.root(), staged, FollowLink::Yes);
        if (!absolute.ok())
            return io_error_to_core(absolute.error());
        auto copied = platform::copy_file(source, absolute.value());
        if (!copied.ok())
            return io_error_to_core(io_error_from(copied.error()));
        return {};
    });
}

}

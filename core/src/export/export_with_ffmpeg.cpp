#include "export/export_with_ffmpeg.h"

#include "export/audio_probe.h"
#include "export/ffmpeg_args.h"
#include "find_program.h"
#include "export/reserve_export_path.h"
#include "atomic_file.h"
#include "file_system.h"
#include "folders.h"
#include "history/timeline_file.h"
#include "paths/paths.h"
#include "private_files.h"
#include "random.h"
#include "this_process.h"
#include "store/disk_store.h"
#include "timeline/timeline_layout.h"

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// Files that exist only for one export; whatever is still listed when the
// export ends is removed (failures to remove are of no use to the caller).
class Leftovers {
public:
    Leftovers() = default;
    Leftovers(Leftovers const&) = delete;
    Leftovers& operator=(Leftovers const&) = delete;
    ~Leftovers()
    {
        for (auto const& path : m_paths)
            (void)platform::remove_file(path);
    }

    void add(std::string path) { m_paths.push_back(std::move(path)); }

private:
    std::vector<std::string> m_paths;
};

ExportResult<CheckedFiles> check_played_files(std::string_view root, Store const& store, std::vector<Cut> const& cuts)
{
    CheckedFiles checked;
    for (auto const& cut : cuts) {
        auto normalized = normalize_rel_path(cut.path);
        if (!normalized.ok())
            return ExportError::core(CoreError::path(normalized.error()));
        if (store.kind(normalized.value()) == PathKind::Missing)
            return ExportError::core(CoreError::missing(normalized.value()));
        auto absolute = resolve_in_root(root, normalized.value(), FollowLink::Yes);
        if (!absolute.ok())
            return ExportError::core(io_error_to_core(absolute.error()));
        checked[cut.path] = std::move(absolute).value();
    }
    return checked;
}

// ffmpeg renders into a hidden sibling, which takes the export's free name
// only once the film is whole. ffmpeg picks the container by the last
// extension, so the hidden name still ends in ".mp4"; it holds this
// process's id, so that a later open removes what a crash left
// (store/leftovers.h).
platform::AtomicFileOptions render_options(std::string const& output)
{
    platform::AtomicFileOptions options;
    options.durability = platform::Durability::NoFlush;
    options.taken = platform::TakenName::Fail;
    options.temporary_name = [name = platform::base_name(output)](std::uint64_t) {
        return "." + name + "." + std::to_string(platform::current_process_id()) + "." + platform::random_uuid_hex()
            + ".partial.mp4";
    };
    return options;
}

}

ExportResult<std::string> export_timeline(std::string_view root, Store const& store, std::string_view folder_key,
    Timeline const& timeline, ExportProgressCallback const& progress)
{
    auto const& scenes = timeline.scenes;
    double total = timeline_total(scenes);
    if (scenes.empty() || !(total > 0))
        return ExportError::empty_timeline();

    auto checked = check_played_files(root, store, timeline_layout(scenes));
    if (!checked.ok())
        return checked.error();

    auto ffmpeg = find_program("TARNWICK_OSSEL_FFMPEG", "ffmpeg");
    if (!ffmpeg)
        return ExportError::ffmpeg_missing();

    auto shown = shown_videos(scenes);
    auto with_sound = probe_audio_streams(*ffmpeg, checked.value(), std::set<std::string>(shown.begin(), shown.end()));

    auto reserved = free_export_path(root, store, folder_key);
    if (!reserved.ok())
        return reserved.error();
    Leftovers leftovers;

    auto render = platform::AtomicFile::create(reserved.value().absolute_path, render_options(reserved.value().absolute_path));
    if (!render.ok())
        return ExportError::ffmpeg_failed(platform::os_error_text(render.error().code));

    auto script_path = platform::join_path(platform::temp_folder(),
        "tarnwick-filter-" + platform::random_uuid_hex() + ".txt");
    auto built = build_ffmpeg_args(scenes, checked.value(), with_sound, script_path);
    if (built.filter_script) {
        auto written = platform::write_new_file_synced(script_path, *built.filter_script, platform::FilePermissions {});
        leftovers.add(script_path);
        if (!written.ok())
            return ExportError::ffmpeg_failed(platform::os_error_text(written.error().code));
    }
    auto arguments = std::move(built.args);
    arguments.push_back(render.value().temporary_path());

    auto rendered = run_render(*ffmpeg, arguments, total, progress);
    if (!rendered.ok())
        return rendered.error();

    // Another export may have taken the name while this one rendered.
    for (int attempt = 1;; ++attempt) {
        auto placed = render.value().commit_without_replacing();
        if (placed.ok())
            break;
        if (placed.error().code != EEXIST)
            return ExportError::ffmpeg_failed(platform::os_error_text(placed.error().code));
        if (attempt == max_export_name_attempts)
            return no_free_export_name(folder_key);
        reserved = free_export_path(root, store, folder_key);
        if (!reserved.ok())
            return reserved.error();
        render.value().retarget(reserved.value().absolute_path);
    }

    if (progress)
        progress(1.0);
    return std::move(reserved.value().project_path);
}

ExportResult<std::string> export_with_ffmpeg(Project const& project, std::string_view timeline_path,
    ExportProgressCallback const& progress)
{
    auto const& store = *project.state().store;
    auto key = timeline_folder(store, timeline_path);
    if (!key.ok())
        return ExportError::core(key.error());
    auto timeline = load_timeline_at(store, key.value());
    if (!timeline.ok())
        return ExportError::core(timeline.error());
    return export_timeline(project.root(), store, key.value(), timeline.value(), progress);
}

}

/*
 * Defines the failure value that project-model calls return, and the Result alias that carries it.
 * CoreKinds holds a plain struct per failure and the Variant that lists them; CoreError inherits
 * those names through ErrorVariant and adds conversions from nested errors and a factory per
 * alternative. A new failure touches several places together: its struct, the Variant list, a
 * factory, and an overload of CoreMessage in core_error.cpp, which picks the wording by the
 * alternative held.
 */
#pragma once

// The error of every project-model operation. Its message is what the person
// sees in the window and what the agent reads in a tool answer, so every text
// here is fixed wording.
//
// Construct at call sites with the factories (`CoreError::missing(path)`) or
// from a variant struct (`CoreError { CoreError::Missing { path } }`); a
// PathError or one of the document errors converts implicitly.

#include "error/document_errors.h"
#include "error/error_variant.h"
#include "error/io_error.h"
#include "error/path_error.h"
#include "error/timeline_limits.h"
#include "util/expected.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tarnwick {

// Separate from CoreError because ErrorVariant needs a complete Variant before CoreError can
// derive from it; the inheritance is also what lets callers write CoreError::Missing. The structs
// are aggregates, so braces fill them in declaration order and reordering fields changes what
// existing initialisers mean. Each has a defaulted equality, which the comparison of the whole
// variant depends on: two errors are equal only when both the alternative and its fields match.
struct CoreKinds {
    // Keeps the PathError whole instead of flattening it to text, so code can still examine it
    // after the conversion to CoreError.
    struct Path {
        PathError error;
        friend bool operator==(Path const&, Path const&) = default;
    };
    struct Missing {
        std::string path;
        friend bool operator==(Missing const&, Missing const&) = default;
    };
    struct Exists {
        std::string path;
        friend bool operator==(Exists const&, Exists const&) = default;
    };
    struct NotFolder {
        std::string path;
        friend bool operator==(NotFolder const&, NotFolder const&) = default;
    };
    // Carries the path of the thing that is not a timeline, whereas TimelineLoadError::NotTimeline
    // has no field and speaks only of "this folder's metadata.json".
    struct NotTimeline {
        std::string path;
        friend bool operator==(NotTimeline const&, NotTimeline const&) = default;
    };
    struct NotRecording {
        std::string path;
        friend bool operator==(NotRecording const&, NotRecording const&) = default;
    };
    // Has no fields because its message is fixed, so any two of these compare equal. The same goes
    // for the other empty alternatives.
    struct ProjectRoot {
        friend bool operator==(ProjectRoot const&, ProjectRoot const&) = default;
    };
    struct ArchiveRoot {
        friend bool operator==(ArchiveRoot const&, ArchiveRoot const&) = default;
    };
    // `name` is the offending first path part as spelled.
    struct ArchiveReserved {
        std::string name;
        friend bool operator==(ArchiveReserved const&, ArchiveReserved const&) = default;
    };
    struct AlreadyArchived {
        std::string path;
        friend bool operator==(AlreadyArchived const&, AlreadyArchived const&) = default;
    };
    struct NotArchived {
        std::string path;
        friend bool operator==(NotArchived const&, NotArchived const&) = default;
    };
    struct IntoItself {
        friend bool operator==(IntoItself const&, IntoItself const&) = default;
    };
    // `detail` is the JSON reader's message.
    struct BadJson {
        std::string path;
        std::string detail;
        friend bool operator==(BadJson const&, BadJson const&) = default;
    };
    struct PinnedAndDone {
        friend bool operator==(PinnedAndDone const&, PinnedAndDone const&) = default;
    };
    struct NoReview {
        std::string path;
        friend bool operator==(NoReview const&, NoReview const&) = default;
    };
    struct NothingToUndo {
        friend bool operator==(NothingToUndo const&, NothingToUndo const&) = default;
    };
    struct NothingToRedo {
        friend bool operator==(NothingToRedo const&, NothingToRedo const&) = default;
    };
    struct NotText {
        std::string path;
        friend bool operator==(NotText const&, NotText const&) = default;
    };
    struct TimelineOwnFile {
        std::string path;
        friend bool operator==(TimelineOwnFile const&, TimelineOwnFile const&) = default;
    };
    struct RecordingOwnFile {
        std::string path;
        friend bool operator==(RecordingOwnFile const&, RecordingOwnFile const&) = default;
    };
    // `line` is the line's id, `file` where the take's file is kept.
    struct TakeOrphaned {
        std::string line;
        std::string file;
        friend bool operator==(TakeOrphaned const&, TakeOrphaned const&) = default;
    };
    // The message names the path first, then size, then limit.
    struct TooLarge {
        // The message prints this and the limit as byte counts, in full digits without a unit
        // conversion.
        std::uint64_t size { 0 };
        std::uint64_t limit { 0 };
        std::string path;
        friend bool operator==(TooLarge const&, TooLarge const&) = default;
    };
    // The four document errors stay nested: the alternative of the CoreError tells whether loading
    // or editing a timeline or recording failed, and the alternative inside error tells why.
    struct TimelineLoadFailed {
        TimelineLoadError error;
        friend bool operator==(TimelineLoadFailed const&, TimelineLoadFailed const&) = default;
    };
    struct TimelineEditFailed {
        TimelineEditError error;
        friend bool operator==(TimelineEditFailed const&, TimelineEditFailed const&) = default;
    };
    struct RecordingLoadFailed {
        RecordingLoadError error;
        friend bool operator==(RecordingLoadFailed const&, RecordingLoadFailed const&) = default;
    };
    struct RecordingEditFailed {
        RecordingEditError error;
        friend bool operator==(RecordingEditFailed const&, RecordingEditFailed const&) = default;
    };
    // The text of an IoError, shown unchanged.
    struct Io {
        std::string text;
        friend bool operator==(Io const&, Io const&) = default;
    };

    // The variant index is the variant number (0 to 26).
    using Variant = std::variant<Path, Missing, Exists, NotFolder, NotTimeline, NotRecording,
        ProjectRoot, ArchiveRoot, ArchiveReserved, AlreadyArchived, NotArchived, IntoItself,
        BadJson, PinnedAndDone, NoReview, NothingToUndo, NothingToRedo, NotText,
        TimelineOwnFile, RecordingOwnFile, TakeOrphaned, TooLarge, TimelineLoadFailed,
        TimelineEditFailed, RecordingLoadFailed, RecordingEditFailed, Io>;
};

// Adds no data of its own, so value() exposes the entire state. There is no default constructor:
// an error holds a definite alternative from the start, and code that declares one before knowing
// the failure does not compile.
class CoreError : public ErrorVariant<CoreKinds> {
public:
    using ErrorVariant::ErrorVariant;

    // Each of these five converting constructors fixes one alternative, so the static type of the
    // nested error alone decides the tag. The argument is taken by value and moved on, which
    // spares a copy when a temporary is passed.
    CoreError(PathError error)
        : ErrorVariant(Path { std::move(error) })
    {
    }
    CoreError(TimelineLoadError error)
        : ErrorVariant(TimelineLoadFailed { std::move(error) })
    {
    }
    CoreError(TimelineEditError error)
        : ErrorVariant(TimelineEditFailed { std::move(error) })
    {
    }
    CoreError(RecordingLoadError error)
        : ErrorVariant(RecordingLoadFailed { std::move(error) })
    {
    }
    CoreError(RecordingEditError error)
        : ErrorVariant(RecordingEditFailed { std::move(error) })
    {
    }

    // The factories return a plain alternative struct, which the inherited constructor template
    // turns into a CoreError on return. This one gives the same value as the conversion from
    // PathError but names the kind at the call site.
    static CoreError path(PathError error) { return Path { std::move(error) }; }
    // The view is copied into a string owned by the error, so the error may outlive the caller's
    // buffer. The other factories that take text do the same.
    static CoreError missing(std::string_view path) { return Missing { std::string(path) }; }
    static CoreError exists(std::string_view path) { return Exists { std::string(path) }; }
    static CoreError not_folder(std::string_view path) { return NotFolder { std::string(path) }; }
    static CoreError not_timeline(std::string_view path) { return NotTimeline { std::string(path) }; }
    static CoreError not_recording(std::string_view path) { return NotRecording { std::string(path) }; }
    static CoreError project_root() { return ProjectRoot {}; }
    static CoreError archive_root() { return ArchiveRoot {}; }
    // Takes a single path part, where its neighbours take a whole path.
    static CoreError archive_reserved(std::string_view name) { return ArchiveReserved { std::string(name) }; }
    static CoreError already_archived(std::string_view path) { return AlreadyArchived { std::string(path) }; }
    static CoreError not_archived(std::string_view path) { return NotArchived { std::string(path) }; }
    static CoreError into_itself() { return IntoItself {}; }
    // Both parameters have the same type, so swapped arguments compile and give a message that
    // quotes the reader's detail as the file.
    static CoreError bad_json(std::string_view path, std::string_view detail)
    {
        return BadJson { std::string(path), std::string(detail) };
    }
    static CoreError pinned_and_done() { return PinnedAndDone {}; }
    static CoreError no_review(std::string_view path) { return NoReview { std::string(path) }; }
    static CoreError nothing_to_undo() { return NothingToUndo {}; }
    static CoreError nothing_to_redo() { return NothingToRedo {}; }
    static CoreError not_text(std::string_view path) { return NotText { std::string(path) }; }
    static CoreError timeline_own_file(std::string_view path) { return TimelineOwnFile { std::string(path) }; }
    static CoreError recording_own_file(std::string_view path) { return RecordingOwnFile { std::string(path) }; }
    // The line id comes first and the file second; the compiler cannot notice a swap.
    static CoreError take_orphaned(std::string_view line, std::string_view file)
    {
        return TakeOrphaned { std::string(line), std::string(file) };
    }
    // Size comes before limit although both have the same type, and the path is last, as in the
    // struct. For example, too_large(3000, 2000, "notes.txt") reports 3000 bytes against a limit
    // of 2000.
    static CoreError too_large(std::uint64_t size, std::uint64_t limit, std::string_view path)
    {
        return TooLarge { size, limit, std::string(path) };
    }
    static CoreError timeline_load_failed(TimelineLoadError error) { return TimelineLoadFailed { std::move(error) }; }
    static CoreError timeline_edit_failed(TimelineEditError error) { return TimelineEditFailed { std::move(error) }; }
    static CoreError recording_load_failed(RecordingLoadError error) { return RecordingLoadFailed { std::move(error) }; }
    static CoreError recording_edit_failed(RecordingEditError error) { return RecordingEditFailed { std::move(error) }; }
    // Expects finished wording, since message() adds neither a path nor a prefix to it.
    static CoreError io(std::string_view text) { return Io { std::string(text) }; }

    // The message as a person reads it; nothing is added around it.
    std::string message() const;
};

// Keeps including sources from instantiating the out-of-line members themselves; they link to the
// ones instantiated in core_error.cpp.
extern template class ErrorVariant<CoreKinds>;

// Holds either a T or the CoreError that prevented it. Result<void> serves steps with nothing to
// give back, such as the fill callbacks in new_media_file.cpp, which return {} on success. Callers
// there test ok() before they touch value() or error().
template<typename T>
using Result = Expected<T, CoreError>;

// Appends the message of `error` to `sink`.
void core_error_display(CoreError const& error, std::string& sink);

// An IoError leaving a project-model operation keeps only its text.
[[nodiscard]] CoreError io_error_to_core(IoError const& error);

}

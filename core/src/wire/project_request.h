/*
 * Holds data and compile-time descriptions only; nothing here carries a request out. Each request
 * is a struct of its own whose static fields() ties the member names of the message to struct
 * members, and Kind gathers the structs in one variant. Requests that need just a path inherit
 * their list from PathOnly, while the two edit requests hand their nested op to a separate
 * decoder. A new request needs both its struct and an entry in Kind.
 */
#pragma once

// One request of the front end on the open project, as the project_request
// command receives it. Each request carries its wire form: the TAG that
// names it, its NAME in messages and its fields in declared order, the
// order missing ones are reported in (json/record.h reads them). The
// alternatives stand in the order the unknown-variant message lists them.

#include "json/record.h"
#include "recording/apply_recording_op.h"
#include "recording/recording_op.h"
#include "timeline/timeline_op.h"
#include "timeline/timeline_op_decode.h"
#include "wire/recording_op_decode.h"

#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {

struct ProjectRequest {
    // The requests that name one path and nothing else.
    struct PathOnly {
        std::string path;

        // The derived requests inherit this list, so each adds just its TAG and NAME. The member
        // pointer names the base, and such a pointer works on objects of the derived structs too.
        // PathOnly itself has no TAG and no entry in Kind, so it is not a request.
        static constexpr auto fields()
        {
            return json::fields(json::field("path", json::Presence::Required, &PathOnly::path));
        }
    };

    // Carries the same data as the other path-only requests, so the type is all that tells them
    // apart once the message is read. Code that handles Kind must choose by alternative, not by
    // content.
    struct List : PathOnly {
        // The front end sends this exact spelling, so changing it changes the wire form; renaming
        // the struct does not.
        static constexpr std::string_view TAG = "list";
        static constexpr std::string_view NAME = "List";
    };
    struct CreateFolder {
        std::string parent;
        std::string name;

        static constexpr std::string_view TAG = "createFolder";
        static constexpr std::string_view NAME = "CreateFolder";
        static constexpr auto fields()
        {
            using json::Presence;
            // The order matters here: a message with neither member is reported as lacking parent,
            // not name. Swapping the two lines would change that message.
            return json::fields(json::field("parent", Presence::Required, &CreateFolder::parent),
                json::field("name", Presence::Required, &CreateFolder::name));
        }
    };
    struct Rename {
        std::string path;
        std::string name;

        static constexpr std::string_view TAG = "rename";
        static constexpr std::string_view NAME = "Rename";
        static constexpr auto fields()
        {
            using json::Presence;
            // The string is the name in the message and the pointer is where the value lands, so a
            // struct member can be renamed without changing the wire form as long as the string
            // stays.
            return json::fields(json::field("path", Presence::Required, &Rename::path),
                json::field("name", Presence::Required, &Rename::name));
        }
    };
    struct Move {
        std::string path;
        std::string folder;

        static constexpr std::string_view TAG = "move";
        static constexpr std::string_view NAME = "Move";
        static constexpr auto fields()
        {
            using json::Presence;
            // Required is about the member being there. This list sets no rule for what the two
            // texts contain, so whoever handles the request has to judge them.
            return json::fields(json::field("path", Presence::Required, &Move::path),
                json::field("folder", Presence::Required, &Move::folder));
        }
    };
    struct Duplicate : PathOnly {
        static constexpr std::string_view TAG = "duplicate";
        static constexpr std::string_view NAME = "Duplicate";
    };
    struct Archive : PathOnly {
        static constexpr std::string_view TAG = "archive";
        static constexpr std::string_view NAME = "Archive";
    };
    struct Restore : PathOnly {
        static constexpr std::string_view TAG = "restore";
        static constexpr std::string_view NAME = "Restore";
    };
    struct DeletePermanently : PathOnly {
        static constexpr std::string_view TAG = "deletePermanently";
        static constexpr std::string_view NAME = "DeletePermanently";
    };
    struct EmptyArchive {
        static constexpr std::string_view TAG = "emptyArchive";
        static constexpr std::string_view NAME = "EmptyArchive";
        // The empty list is still needed: it gives this request the same shape as the others, so
        // code that asks an alternative for its TAG, NAME and fields() needs no special case.
        static constexpr auto fields() { return json::fields(); }
    };
    struct Count : PathOnly {
        static constexpr std::string_view TAG = "count";
        static constexpr std::string_view NAME = "Count";
    };
    struct ReadText : PathOnly {
        static constexpr std::string_view TAG = "readText";
        static constexpr std::string_view NAME = "ReadText";
    };
    struct ReadReview : PathOnly {
        static constexpr std::string_view TAG = "readReview";
        static constexpr std::string_view NAME = "ReadReview";
    };
    struct KeepChanges : PathOnly {
        static constexpr std::string_view TAG = "keepChanges";
        static constexpr std::string_view NAME = "KeepChanges";
    };
    struct RevertChanges : PathOnly {
        static constexpr std::string_view TAG = "revertChanges";
        static constexpr std::string_view NAME = "RevertChanges";
    };
    struct LoadTimeline : PathOnly {
        static constexpr std::string_view TAG = "loadTimeline";
        static constexpr std::string_view NAME = "LoadTimeline";
    };
    // One request covers every timeline edit: the path says which timeline, and the op says what
    // to do to it. A new kind of edit therefore belongs in TimelineOp and its decoder, and Kind
    // stays as it is.
    struct EditTimeline {
        std::string path;
        TimelineOp op;

        static constexpr std::string_view TAG = "editTimeline";
        static constexpr std::string_view NAME = "EditTimeline";
        static constexpr auto fields()
        {
            using json::Presence;
            // The extra argument names the function that reads op, because an operation has its
            // own set of forms. The path is listed first, so a message with neither member is
            // reported as lacking path.
            return json::fields(json::field("path", Presence::Required, &EditTimeline::path),
                json::field("op", Presence::Required, &EditTimeline::op, decode_timeline_op));
        }
    };
    struct UndoTimeline : PathOnly {
        static constexpr std::string_view TAG = "undoTimeline";
        static constexpr std::string_view NAME = "UndoTimeline";
    };
    struct RedoTimeline : PathOnly {
        static constexpr std::string_view TAG = "redoTimeline";
        static constexpr std::string_view NAME = "RedoTimeline";
    };
    struct TimelineHistory : PathOnly {
        static constexpr std::string_view TAG = "timelineHistory";
        static constexpr std::string_view NAME = "TimelineHistory";
    };
    struct LoadRecording : PathOnly {
        static constexpr std::string_view TAG = "loadRecording";
        static constexpr std::string_view NAME = "LoadRecording";
    };
    // Built like EditTimeline, but with the operation type and decoder of recordings; the two op
    // types are separate and cannot be swapped.
    struct EditRecording {
        std::string path;
        RecordingOp op;

        static constexpr std::string_view TAG = "editRecording";
        static constexpr std::string_view NAME = "EditRecording";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("path", Presence::Required, &EditRecording::path),
                json::field("op", Presence::Required, &EditRecording::op, decode_recording_op));
        }
    };
    struct AddTake {
        std::string path;
        // The wire name is lineId: message members are in camel case, while struct members use
        // underscores, and fields() is the one place that joins the two spellings.
        std::string line_id;
        // The take's WAV file as base64 text; the handler decodes it.
        std::string audio;
        // duration, recorded_at, text and peaks, read from the same members
        // once the request's own are all there; `path` stays empty until
        // the handler has written the file. So addTake has no array form.
        TakeInput take;

        static constexpr std::string_view TAG = "addTake";
        static constexpr std::string_view NAME = "AddTake";
        static constexpr auto fields()
        {
            using json::Presence;
            // The flattened take has to stay last to keep the reporting order: a message that
            // lacks both audio and the take's duration is reported as lacking audio. The path here
            // is the request's own and is separate from the path inside take.
            return json::fields(json::field("path", Presence::Required, &AddTake::path),
                json::field("lineId", Presence::Required, &AddTake::line_id),
                json::field("audio", Presence::Required, &AddTake::audio),
                json::flattened(&AddTake::take));
        }
    };
    // Has no members, so the tag alone is the whole request.
    struct Pages {
        static constexpr std::string_view TAG = "pages";
        static constexpr std::string_view NAME = "Pages";
        static constexpr auto fields() { return json::fields(); }
    };
    struct SeePage : PathOnly {
        static constexpr std::string_view TAG = "seePage";
        static constexpr std::string_view NAME = "SeePage";
    };
    struct Search {
        std::string query;
        // Both flags start as false, so a search covers hidden or archived items only when the
        // message asks for it.
        bool include_hidden { false };
        bool include_archive { false };

        static constexpr std::string_view TAG = "search";
        static constexpr std::string_view NAME = "Search";
        static constexpr auto fields()
        {
            using json::Presence;
            // Only query must be present: a message with just query "intro" is complete and leaves
            // both flags false, whereas one with just the flags is refused for lacking query.
            return json::fields(json::field("query", Presence::Required, &Search::query),
                json::field("includeHidden", Presence::Defaulted, &Search::include_hidden),
                json::field("includeArchive", Presence::Defaulted, &Search::include_archive));
        }
    };

    using Kind = std::variant<List, CreateFolder, Rename, Move, Duplicate, Archive, Restore, DeletePermanently,
        EmptyArchive, Count, ReadText, ReadReview, KeepChanges, RevertChanges, LoadTimeline, EditTimeline,
        UndoTimeline, RedoTimeline, TimelineHistory, LoadRecording, EditRecording, AddTake, Pages, SeePage, Search>;

    // A default-constructed ProjectRequest holds a List with an empty path, because a variant
    // starts with its first alternative. Reordering Kind would change that, and also the index of
    // each alternative.
    Kind kind;
};

}

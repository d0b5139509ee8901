#pragma once

// One request of the front end on the open project, as the project_request
// command receives it. The alternatives stand in the order of the
// dispatcher's table; `kind.index()` is that order.

#include "recording/apply_recording_op.h"
#include "recording/recording_op.h"
#include "timeline/timeline_op.h"

#include <string>
#include <variant>

namespace tarnwick {

struct ProjectRequest {
    struct List {
        std::string path;
    };
    struct CreateFolder {
        std::string parent;
        std::string name;
    };
    struct Rename {
        std::string path;
        std::string name;
    };
    struct Move {
        std::string path;
        std::string folder;
    };
    struct Duplicate {
        std::string path;
    };
    struct Archive {
        std::string path;
    };
    struct Restore {
        std::string path;
    };
    struct DeletePermanently {
        std::string path;
    };
    struct EmptyArchive { };
    struct Count {
        std::string path;
    };
    struct ReadText {
        std::string path;
    };
    struct ReadReview {
        std::string path;
    };
    struct KeepChanges {
        std::string path;
    };
    struct RevertChanges {
        std::string path;
    };
    struct LoadTimeline {
        std::string path;
    };
    struct EditTimeline {
        std::string path;
        TimelineOp op;
    };
    struct UndoTimeline {
        std::string path;
    };
    struct RedoTimeline {
        std::string path;
    };
    struct TimelineHistory {
        std::string path;
    };
    struct LoadRecording {
        std::string path;
    };
    struct EditRecording {
        std::string path;
        RecordingOp op;
    };
    struct AddTake {
        std::string path;
        std::string line_id;
        // The take's WAV file as base64 text; the handler decodes it.
        std::string audio;
        // duration, recorded_at, text and peaks; `path` stays empty until the
        // handler has written the file.
        TakeInput take;
    };
    struct Pages { };
    struct SeePage {
        std::string path;
    };
    struct Search {
        std::string query;
        bool include_hidden { false };
        bool include_archive { false };
    };

    using Kind = std::variant<List, CreateFolder, Rename, Move, Duplicate, Archive, Restore, DeletePermanently,
        EmptyArchive, Count, ReadText, ReadReview, KeepChanges, RevertChanges, LoadTimeline, EditTimeline,
        UndoTimeline, RedoTimeline, TimelineHistory, LoadRecording, EditRecording, AddTake, Pages, SeePage, Search>;

    Kind kind;
};

}

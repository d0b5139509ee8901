/*
 * Turns a CoreError into the text shown for it. message() starts from an empty string and hands it
 * to core_error_display, which visits the held alternative with CoreMessage; the overload for that
 * alternative appends its wording to the caller's string. Errors that wrap another error pass on
 * that error's own message() without a prefix. io_error_to_core works in the other direction and
 * builds a CoreError from an IoError.
 */
#include "error/core_error.h"

#include "error/error_variant_members.h"
#include "error/fill_template.h"

namespace tarnwick {

// Pairs with the extern template line in core_error.h. It needs error_variant_members.h included
// above, because the copy, move and destructor definitions are there; without this line, code that
// uses CoreError would not link.
template class ErrorVariant<CoreKinds>;

namespace {

// Has one overload per alternative of CoreKinds::Variant and no generic fallback, so an
// alternative added without a message here stops std::visit from compiling. The overloads append
// to sink and none clears it; being a reference, it can be written through from const call
// operators.
struct CoreMessage {
    std::string& sink;

    void operator()(CoreError::Path const& e) const { sink += e.error.message(); }
    void operator()(CoreError::Missing const& e) const { fill_template(sink, "\"{}\" does not exist", { e.path }); }
    void operator()(CoreError::Exists const& e) const { fill_template(sink, "\"{}\" already exists", { e.path }); }
    void operator()(CoreError::NotFolder const& e) const { fill_template(sink, "\"{}\" is not a folder", { e.path }); }
    void operator()(CoreError::NotTimeline const& e) const
    {
        fill_template(sink, "\"{}\" is not a timeline", { e.path });
    }
    void operator()(CoreError::NotRecording const& e) const
    {
        fill_template(sink, "\"{}\" is not a recording", { e.path });
    }
    void operator()(CoreError::ProjectRoot const&) const
    {
        sink += "the project folder itself cannot be changed that way";
    }
    void operator()(CoreError::ArchiveRoot const&) const
    {
        sink += "the archive folder itself cannot be renamed, moved or archived";
    }
    void operator()(CoreError::ArchiveReserved const& e) const
    {
        fill_template(sink,
            "\"{}\" is reserved for the project's archive; choose another name (archiving something puts it there)",
            { e.name });
    }
    void operator()(CoreError::AlreadyArchived const& e) const
    {
        fill_template(sink, "\"{}\" is already in the archive", { e.path });
    }
    void operator()(CoreError::NotArchived const& e) const
    {
        fill_template(sink, "only archived files and folders can be deleted permanently; archive \"{}\" first",
            { e.path });
    }
    void operator()(CoreError::IntoItself const&) const { sink += "a folder cannot be moved into itself"; }
    void operator()(CoreError::BadJson const& e) const
    {
        // A "{}" inside the detail or the path is copied as plain text, because fill_template
        // searches only the pattern for placeholders.
        fill_template(sink,
            "\"{}\" is not valid JSON ({}), so it was left as it is; fix it with write_text_file first",
            { e.path, e.detail });
    }
    void operator()(CoreError::PinnedAndDone const&) const
    {
        sink += "a project is pinned or done, not both: pinning it marks it not done, and marking it done unpins it";
    }
    void operator()(CoreError::NoReview const& e) const
    {
        fill_template(sink, "\"{}\" has no agent changes to review", { e.path });
    }
    void operator()(CoreError::NothingToUndo const&) const { sink += "there is nothing to undo on this timeline"; }
    void operator()(CoreError::NothingToRedo const&) const { sink += "there is nothing to redo on this timeline"; }
    void operator()(CoreError::NotText const& e) const
    {
        fill_template(sink, "\"{}\" is not a text file, so it was left as it is", { e.path });
    }
    void operator()(CoreError::TimelineOwnFile const& e) const
    {
        fill_template(sink, "\"{}\" is a timeline's own file; change the timeline with its tools instead", { e.path });
    }
    void operator()(CoreError::RecordingOwnFile const& e) const
    {
        fill_template(sink, "\"{}\" is a recording's own file; change the recording with its tools instead",
            { e.path });
    }
    void operator()(CoreError::TakeOrphaned const& e) const
    {
        fill_template(sink,
            "line \"{}\" was taken out of the recording while it was being read, so this take is on no line. Its "
            "file is kept, as {}",
            { e.line, e.file });
    }
    void operator()(CoreError::TooLarge const& e) const
    {
        // The strings made by decimal() are temporaries that live until the end of this statement,
        // which keeps the views into them valid during the call. A 3000-byte file with a limit of
        // 2000 reads "is 3000 bytes, more than the 2000".
        fill_template(sink, "\"{}\" is {} bytes, more than the {} a text file can be read at",
            { e.path, decimal(e.size), decimal(e.limit) });
    }
    void operator()(CoreError::TimelineLoadFailed const& e) const { sink += e.error.message(); }
    void operator()(CoreError::TimelineEditFailed const& e) const { sink += e.error.message(); }
    void operator()(CoreError::RecordingLoadFailed const& e) const { sink += e.error.message(); }
    void operator()(CoreError::RecordingEditFailed const& e) const { sink += e.error.message(); }
    void operator()(CoreError::Io const& e) const { sink += e.text; }
};

}

std::string CoreError::message() const
{
    std::string text;
    core_error_display(*this, text);
    return text;
}

void core_error_display(CoreError const& error, std::string& sink)
{
    std::visit(CoreMessage { sink }, error.value());
}

// The error's kind is lost here, so code that branches on it must do so before converting, as the
// rename loop in new_media_file.cpp does with AlreadyExists.
CoreError io_error_to_core(IoError const& error)
{
    return CoreError::io(error.text);
}

}

#include "export/export_error.h"

#include "error/error_variant_members.h"

namespace tarnwick {

template class ErrorVariant<ExportKinds>;

namespace {

struct MessageOf {
    std::string operator()(ExportError::FfmpegMissing const&) const
    {
        // This build runs on Linux, where ffmpeg comes from the distribution.
        return "exporting needs ffmpeg, which was not found. Install it with your distribution's package manager "
               "(`sudo apt install ffmpeg` on Debian and Ubuntu, `sudo pacman -S ffmpeg` on Arch) and export again";
    }
    std::string operator()(ExportError::EmptyTimeline const&) const
    {
        return "the timeline is empty, so there is nothing to export";
    }
    std::string operator()(ExportError::Core const& core) const { return core.error.message(); }
    std::string operator()(ExportError::FfmpegFailed const& failed) const
    {
        return "ffmpeg could not export the timeline: " + failed.detail;
    }
};

}

std::string ExportError::message() const
{
    return std::visit(MessageOf {}, value());
}

}

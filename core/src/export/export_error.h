#pragma once

// What an export fails with. The callers show or answer `message()` as it
// is, so every text here is fixed wording.

#include "error/core_error.h"
#include "error/error_variant.h"
#include "util/expected.h"

#include <string>
#include <utility>
#include <variant>

namespace tarnwick {

struct ExportKinds {
    struct FfmpegMissing {
        friend bool operator==(FfmpegMissing const&, FfmpegMissing const&) = default;
    };
    struct EmptyTimeline {
        friend bool operator==(EmptyTimeline const&, EmptyTimeline const&) = default;
    };
    struct Core {
        CoreError error;
        friend bool operator==(Core const&, Core const&) = default;
    };
    // `detail` follows the fixed lead-in of the message.
    struct FfmpegFailed {
        std::string detail;
        friend bool operator==(FfmpegFailed const&, FfmpegFailed const&) = default;
    };

    // The variant index is the variant number (0 to 3).
    using Variant = std::variant<FfmpegMissing, EmptyTimeline, Core, FfmpegFailed>;
};

class ExportError : public ErrorVariant<ExportKinds> {
public:
    using ErrorVariant::ErrorVariant;

    ExportError(CoreError error)
        : ErrorVariant(Core { std::move(error) })
    {
    }

    static ExportError ffmpeg_missing() { return FfmpegMissing {}; }
    static ExportError empty_timeline() { return EmptyTimeline {}; }
    static ExportError core(CoreError error) { return Core { std::move(error) }; }
    static ExportError ffmpeg_failed(std::string detail) { return FfmpegFailed { std::move(detail) }; }

    // The message as a person reads it; nothing is added around it.
    std::string message() const;
};

extern template class ErrorVariant<ExportKinds>;

template<typename T>
using ExportResult = Expected<T, ExportError>;

}

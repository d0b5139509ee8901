#pragma once

// What an export fails with. The callers show or answer `message()` as it
// is, so every text here is fixed wording.

#include "error/core_error.h"
#include "util/expected.h"

#include <string>
#include <utility>
#include <variant>

namespace tarnwick {

class ExportError {
public:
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

    // Only for holders that need a value before one is set (a successful
    // ExportResult<void> keeps one); it reads as FfmpegMissing.
    ExportError() = default;
    ExportError(FfmpegMissing value)
        : m_value(value)
    {
    }
    ExportError(EmptyTimeline value)
        : m_value(value)
    {
    }
    ExportError(Core value)
        : m_value(std::move(value))
    {
    }
    ExportError(FfmpegFailed value)
        : m_value(std::move(value))
    {
    }
    ExportError(CoreError error)
        : m_value(Core { std::move(error) })
    {
    }

    static ExportError ffmpeg_missing() { return FfmpegMissing {}; }
    static ExportError empty_timeline() { return EmptyTimeline {}; }
    static ExportError core(CoreError error) { return Core { std::move(error) }; }
    static ExportError ffmpeg_failed(std::string detail) { return FfmpegFailed { std::move(detail) }; }

    Variant const& value() const { return m_value; }
    std::size_t index() const { return m_value.index(); }
    template<typename V>
    bool is() const { return std::holds_alternative<V>(m_value); }
    template<typename V>
    V const* get_if() const { return std::get_if<V>(&m_value); }

    // The message as a person reads it; nothing is added around it.
    std::string message() const;
    friend bool operator==(ExportError const&, ExportError const&) = default;

private:
    Variant m_value;
};

template<typename T>
using ExportResult = Expected<T, ExportError>;

}

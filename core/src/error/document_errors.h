#pragma once

// Failures of loading and editing timelines and recordings. Each is carried
// inside a CoreError and shows only its own message.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

class TimelineLoadError {
public:
    struct NotTimeline {
        friend bool operator==(NotTimeline const&, NotTimeline const&) = default;
    };
    struct MadeInOldApp {
        friend bool operator==(MadeInOldApp const&, MadeInOldApp const&) = default;
    };
    struct TooNew {
        std::uint64_t version { 0 };
        friend bool operator==(TooNew const&, TooNew const&) = default;
    };
    struct Unreadable {
        std::string detail;
        friend bool operator==(Unreadable const&, Unreadable const&) = default;
    };
    using Variant = std::variant<NotTimeline, MadeInOldApp, TooNew, Unreadable>;

    // Only so that a value-or-error of nothing can hold one; every real
    // error is made from one of the variants.
    TimelineLoadError() = default;
    // Out of line: GCC 12 reports false "may be used uninitialized" errors
    // when it inlines the copy of the variant into callers.
    TimelineLoadError(TimelineLoadError const&);
    TimelineLoadError(TimelineLoadError&&) noexcept;
    TimelineLoadError& operator=(TimelineLoadError const&);
    TimelineLoadError& operator=(TimelineLoadError&&) noexcept;
    ~TimelineLoadError();
    template<typename V>
        requires std::is_constructible_v<Variant, V&&>
    TimelineLoadError(V&& value)
        : m_value(std::forward<V>(value))
    {
    }

    Variant const& value() const { return m_value; }
    template<typename V>
    bool is() const { return std::holds_alternative<V>(m_value); }
    template<typename V>
    V const* get_if() const { return std::get_if<V>(&m_value); }

    std::string message() const;
    friend bool operator==(TimelineLoadError const&, TimelineLoadError const&) = default;

private:
    Variant m_value;
};

class TimelineEditError {
public:
    struct NoScene {
        std::string scene_id;
        friend bool operator==(NoScene const&, NoScene const&) = default;
    };
    struct NoPart {
        std::string part_id;
        friend bool operator==(NoPart const&, NoPart const&) = default;
    };
    struct NoOption {
        std::string part_id;
        std::string option_id;
        friend bool operator==(NoOption const&, NoOption const&) = default;
    };
    // Says "at least MIN_SCENE_SECONDS seconds" (timeline_limits.h).
    struct TooShort {
        friend bool operator==(TooShort const&, TooShort const&) = default;
    };
    struct NotFinite {
        std::string field;
        friend bool operator==(NotFinite const&, NotFinite const&) = default;
    };
    struct NoOptions {
        std::string part_id;
        friend bool operator==(NoOptions const&, NoOptions const&) = default;
    };
    struct PartNeedsName {
        friend bool operator==(PartNeedsName const&, PartNeedsName const&) = default;
    };
    using Variant = std::variant<NoScene, NoPart, NoOption, TooShort, NotFinite, NoOptions, PartNeedsName>;

    // Only so that a value-or-error of nothing can hold one; every real
    // error is made from one of the variants.
    TimelineEditError() = default;
    // Out of line: GCC 12 reports false "may be used uninitialized" errors
    // when it inlines the copy of the variant into callers.
    TimelineEditError(TimelineEditError const&);
    TimelineEditError(TimelineEditError&&) noexcept;
    TimelineEditError& operator=(TimelineEditError const&);
    TimelineEditError& operator=(TimelineEditError&&) noexcept;
    ~TimelineEditError();
    template<typename V>
        requires std::is_constructible_v<Variant, V&&>
    TimelineEditError(V&& value)
        : m_value(std::forward<V>(value))
    {
    }

    Variant const& value() const { return m_value; }
    template<typename V>
    bool is() const { return std::holds_alternative<V>(m_value); }
    template<typename V>
    V const* get_if() const { return std::get_if<V>(&m_value); }

    std::string message() const;
    friend bool operator==(TimelineEditError const&, TimelineEditError const&) = default;

private:
    Variant m_value;
};

class RecordingLoadError {
public:
    struct Invalid {
        std::string detail;
        friend bool operator==(Invalid const&, Invalid const&) = default;
    };
    struct NotRecording {
        friend bool operator==(NotRecording const&, NotRecording const&) = default;
    };
    struct TooNew {
        std::uint64_t version { 0 };
        friend bool operator==(TooNew const&, TooNew const&) = default;
    };
    using Variant = std::variant<Invalid, NotRecording, TooNew>;

    // Only so that a value-or-error of nothing can hold one; every real
    // error is made from one of the variants.
    RecordingLoadError() = default;
    // Out of line: GCC 12 reports false "may be used uninitialized" errors
    // when it inlines the copy of the variant into callers.
    RecordingLoadError(RecordingLoadError const&);
    RecordingLoadError(RecordingLoadError&&) noexcept;
    RecordingLoadError& operator=(RecordingLoadError const&);
    RecordingLoadError& operator=(RecordingLoadError&&) noexcept;
    ~RecordingLoadError();
    template<typename V>
        requires std::is_constructible_v<Variant, V&&>
    RecordingLoadError(V&& value)
        : m_value(std::forward<V>(value))
    {
    }

    Variant const& value() const { return m_value; }
    template<typename V>
    bool is() const { return std::holds_alternative<V>(m_value); }
    template<typename V>
    V const* get_if() const { return std::get_if<V>(&m_value); }

    std::string message() const;
    friend bool operator==(RecordingLoadError const&, RecordingLoadError const&) = default;

private:
    Variant m_value;
};

class RecordingEditError {
public:
    struct NoLine {
        std::string line_id;
        friend bool operator==(NoLine const&, NoLine const&) = default;
    };
    struct NoTake {
        std::string take_id;
        friend bool operator==(NoTake const&, NoTake const&) = default;
    };
    struct LineNeedsWords {
        friend bool operator==(LineNeedsWords const&, LineNeedsWords const&) = default;
    };
    // `count` is the ready-made count text: "a take", or "{n} takes".
    struct LineHasTakes {
        std::string line_id;
        std::string count;
        friend bool operator==(LineHasTakes const&, LineHasTakes const&) = default;
    };
    struct TakeTooShort {
        friend bool operator==(TakeTooShort const&, TakeTooShort const&) = default;
    };
    using Variant = std::variant<NoLine, NoTake, LineNeedsWords, LineHasTakes, TakeTooShort>;

    // Only so that a value-or-error of nothing can hold one; every real
    // error is made from one of the variants.
    RecordingEditError() = default;
    // Out of line: GCC 12 reports false "may be used uninitialized" errors
    // when it inlines the copy of the variant into callers.
    RecordingEditError(RecordingEditError const&);
    RecordingEditError(RecordingEditError&&) noexcept;
    RecordingEditError& operator=(RecordingEditError const&);
    RecordingEditError& operator=(RecordingEditError&&) noexcept;
    ~RecordingEditError();
    template<typename V>
        requires std::is_constructible_v<Variant, V&&>
    RecordingEditError(V&& value)
        : m_value(std::forward<V>(value))
    {
    }

    Variant const& value() const { return m_value; }
    template<typename V>
    bool is() const { return std::holds_alternative<V>(m_value); }
    template<typename V>
    V const* get_if() const { return std::get_if<V>(&m_value); }

    std::string message() const;
    friend bool operator==(RecordingEditError const&, RecordingEditError const&) = default;

private:
    Variant m_value;
};

}

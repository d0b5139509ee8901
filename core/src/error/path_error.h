#pragma once

// Why a requested path or a new name was refused.

#include "error/error_variant.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tarnwick {

struct PathKinds {
    struct LeavesProject {
        std::string path;
        friend bool operator==(LeavesProject const&, LeavesProject const&) = default;
    };
    struct AbsolutePath {
        std::string path;
        friend bool operator==(AbsolutePath const&, AbsolutePath const&) = default;
    };
    struct EmptyName {
        friend bool operator==(EmptyName const&, EmptyName const&) = default;
    };
    struct BadName {
        std::string name;
        friend bool operator==(BadName const&, BadName const&) = default;
    };
    using Variant = std::variant<LeavesProject, AbsolutePath, EmptyName, BadName>;
};

class PathError : public ErrorVariant<PathKinds> {
public:
    using ErrorVariant::ErrorVariant;

    static PathError leaves_project(std::string_view path) { return LeavesProject { std::string(path) }; }
    static PathError absolute_path(std::string_view path) { return AbsolutePath { std::string(path) }; }
    static PathError empty_name() { return EmptyName {}; }
    static PathError bad_name(std::string_view name) { return BadName { std::string(name) }; }

    std::string message() const;
};

extern template class ErrorVariant<PathKinds>;

}

#include "error/path_error.h"

#include "error/error_variant_members.h"
#include "error/fill_template.h"

namespace tarnwick {

template class ErrorVariant<PathKinds>;

namespace {

struct PathMessage {
    std::string operator()(PathError::LeavesProject const& e) const
    {
        return filled("\"{}\" leaves the project folder", { e.path });
    }
    std::string operator()(PathError::AbsolutePath const& e) const
    {
        return filled("\"{}\" is an absolute path; use a path relative to the project folder", { e.path });
    }
    std::string operator()(PathError::EmptyName const&) const { return "a name cannot be empty"; }
    std::string operator()(PathError::BadName const& e) const
    {
        return filled("\"{}\" is not a usable name: it cannot contain / or \\, or be . or ..", { e.name });
    }
};

}

std::string PathError::message() const
{
    return std::visit(PathMessage {}, value());
}

}

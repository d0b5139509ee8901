#pragma once

// Environment variables changed for one scope: every variable set through
// the scope gets its old value (or its absence) back when the scope ends,
// in the reverse order of the changes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    // The same as set(name, value) on an empty scope.
    ScopedEnvironment(std::string const& name, std::optional<std::string> const& value);
    ~ScopedEnvironment();
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

    // Sets the variable to `value`, or removes it for std::nullopt.
    void set(std::string const& name, std::optional<std::string> const& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}

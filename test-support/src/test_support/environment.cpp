#include "test_support/environment.h"

#include <cstdlib>

namespace tarnwick::testing {

namespace {

void apply(std::string const& name, std::optional<std::string> const& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}

ScopedEnvironment::ScopedEnvironment(std::string const& name, std::optional<std::string> const& value)
{
    set(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        apply(it->first, it->second);
}

void ScopedEnvironment::set(std::string const& name, std::optional<std::string> const& value)
{
    char const* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
}

}

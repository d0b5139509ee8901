#pragma once

#include "../support/fake_github.h"
#include "../support/update_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarnwick::update::testing {

// Debian's gh, pointed at a fake GitHub API of this test.
class RealGh : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_PEER(program_exists(gh_program), "Debian's gh");
        m_github = std::make_unique<FakeGitHub>(m_folder.path());
        ASSERT_TRUE(m_github->ok());
        for (auto const& [name, value] : m_github->gh_environment())
            m_environment.push_back(std::make_unique<ScopedEnvironment>(name, value));
    }

    FakeGitHub& github()
    {
        return *m_github;
    }
    std::string folder(std::string const& name) const
    {
        return m_folder.folder(name);
    }

private:
    TempFolder m_folder;
    std::unique_ptr<FakeGitHub> m_github;
    std::vector<std::unique_ptr<ScopedEnvironment>> m_environment;
};

}

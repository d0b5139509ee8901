#pragma once

// A real project folder on disk, driven through the same JSON entry the
// window uses, so each answer is checked in its wire form.

#include "../project/project_fixture.h"
#include "project/folder_listing.h"
#include "project/saved_file.h"
#include "requests/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {

inline constexpr std::string_view empty_timeline_json = R"({"type":"timeline","version":4,"id":"t","scenes":[]})";

class RequestFixture : public ProjectFixture {
protected:
    // The compact JSON answer; a refusal fails the test.
    std::string answer(std::string const& request)
    {
        auto answered = handle_request(project(), request);
        EXPECT_TRUE(answered.ok()) << request << ": " << (answered.ok() ? "" : answered.error().message);
        return answered.ok() ? answered.value() : std::string();
    }

    // The refusal's message; an answer fails the test.
    std::string refusal(std::string const& request)
    {
        auto answered = handle_request(project(), request);
        EXPECT_FALSE(answered.ok()) << request << " answered " << (answered.ok() ? answered.value() : "");
        return answered.ok() ? std::string() : answered.error().message;
    }

    bool exists(std::string const& path) const
    {
        return std::filesystem::exists(std::filesystem::symlink_status(project_dir() / path));
    }

    // Every path under the project folder, '/'-separated, sorted; the
    // project's own data folder left out.
    std::vector<std::string> tree() const
    {
        std::vector<std::string> paths;
        for (auto const& item : std::filesystem::recursive_directory_iterator(project_dir())) {
            auto relative = item.path().lexically_relative(project_dir()).generic_string();
            if (relative == "tarnwick" || relative.starts_with("tarnwick/"))
                continue;
            paths.push_back(relative);
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    void set_review(std::string const& path, std::string const& baseline)
    {
        auto guard = lock_saved(*state().reviews);
        set_baseline(guard, path, baseline);
    }
};

}

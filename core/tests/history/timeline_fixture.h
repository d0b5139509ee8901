#pragma once

// A real project folder in a temporary folder with one timeline in it, and
// a store wrapper that can be told to fail writes or to run something in
// the middle of one.

#include "project/project.h"
#include "store/store.h"
#include "timeline/timeline.h"
#include "timeline/timeline_json.h"

#include "test_support/files.h"
#include "test_support/forwarding_store.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarnwick::testing {

// Delegates to a real store. Writes fail with EIO while `fail_writes` is
// set; `before_write` runs once, before the next write goes through.
class HookedStore final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    mutable bool fail_writes { false };
    mutable std::function<void(std::string_view)> before_write;

    IoResult<void> write(std::string_view path, std::string_view bytes) const override
    {
        if (before_write) {
            auto hook = std::move(before_write);
            before_write = nullptr;
            hook(path);
        }
        if (fail_writes)
            return IoError::from_os(EIO, "Input/output error");
        return ForwardingStore::write(path, bytes);
    }
};

// One scene with one part offering two options, the first selected.
inline Timeline sample_timeline()
{
    Timeline timeline;
    timeline.id = "timeline-1";
    Scene scene;
    scene.id = "scene-1";
    scene.title = "Opening";
    scene.duration = 3;
    Part part;
    part.id = "part-1";
    part.name = "Visual";
    part.options.push_back({ "option-1", "a.png", std::nullopt, std::nullopt, std::nullopt, {} });
    part.options.push_back({ "option-2", "b.png", std::string("B"), std::nullopt, std::nullopt, {} });
    part.selected_option_id = "option-1";
    scene.parts.push_back(std::move(part));
    timeline.scenes.push_back(std::move(scene));
    return timeline;
}

// "work" (the project, with the timeline in media/Video) and "config" in a
// temporary folder; removed afterwards.
class TimelineProject : public ::testing::Test {
protected:
    static constexpr char const* timeline_key = "media/Video";

    void SetUp() override
    {
        std::filesystem::create_directories(root());
        write_whole(timeline_file(), write_timeline_json(sample_timeline()));
        auto loaded = load_project(root().string(), (temp() / "config" / "reviews").string());
        ASSERT_TRUE(loaded.ok()) << loaded.error().text;
        m_project = std::make_unique<Project>(std::move(loaded).value());
        m_store = std::make_shared<HookedStore>(m_project->state().store);
        m_project->state().store = m_store;
    }

    void TearDown() override { m_project.reset(); }

    std::filesystem::path root() const { return temp() / "work"; }
    std::filesystem::path temp() const { return m_temp.path(); }
    std::filesystem::path timeline_file() const { return root() / timeline_key / "metadata.json"; }
    std::string timeline_bytes() const { return read_whole(timeline_file()); }
    Project const& project() const { return *m_project; }
    HookedStore& store() const { return *m_store; }

private:
    TempFolder m_temp;
    std::unique_ptr<Project> m_project;
    std::shared_ptr<HookedStore> m_store;
};

}

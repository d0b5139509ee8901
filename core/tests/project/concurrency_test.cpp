// Several threads writing, keeping, reverting and listing at once on one
// project: every baseline change must land in the side file, and no
// combination of the locks may deadlock.

#include "project/folder_listing.h"
#include "project/project_write.h"
#include "project/saved_file.h"
#include "project/saved_json.h"
#include "project/text_files.h"
#include "project/walk_files.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

namespace tarnwick {
namespace {

class Concurrency : public testing::ProjectFixture { };

// What the keepChanges request does with the reviews holder.
void keep_changes(ProjectState& state, std::string const& path)
{
    auto guard = lock_saved(*state.reviews);
    ASSERT_EQ(guard.baselines().count(path), 1u) << path;
    remove_baseline(guard, path);
}

// What the revertChanges request does: the baseline text goes back, under
// the reviews lock.
std::string revert_changes(ProjectState& state, std::string const& path)
{
    auto guard = lock_reviews(state);
    auto baseline = guard.baselines().at(path);
    EXPECT_TRUE(write_project_file(state, path, baseline).ok());
    remove_baseline(guard, path);
    return baseline;
}

TEST_F(Concurrency, WritersAndReviewersLoseNothing)
{
    constexpr int writer_count = 8;
    constexpr int round_count = 40;
    for (int t = 0; t < writer_count; ++t)
        put("pages/f" + std::to_string(t) + ".md", "orig-" + std::to_string(t));

    std::atomic<bool> stop { false };
    std::vector<std::string> expected_baseline(writer_count);
    auto work = std::async(std::launch::async, [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < writer_count; ++t) {
            threads.emplace_back([&, t] {
                auto path = "pages/f" + std::to_string(t) + ".md";
                std::string current = "orig-" + std::to_string(t);
                for (int i = 0; i < round_count; ++i) {
                    auto text = std::to_string(t) + "-" + std::to_string(i);
                    auto written = agent_write_text(state(), path, text);
                    ASSERT_TRUE(written.ok());
                    EXPECT_TRUE(written.value().in_review);
                    if (i % 2 == 0) {
                        keep_changes(state(), path);
                        current = text;
                    } else {
                        current = revert_changes(state(), path);
                    }
                }
                auto written = agent_write_text(state(), path, "final-" + std::to_string(t));
                ASSERT_TRUE(written.ok());
                expected_baseline[static_cast<std::size_t>(t)] = current;
            });
        }
        std::thread lister([&] {
            while (!stop) {
                EXPECT_TRUE(list_folder(state(), "pages").ok());
                EXPECT_TRUE(walk_files(state(), "", unlimited_levels, IncludeHidden::No, IncludeArchive::No).ok());
                auto guard = lock_saved(*state().seen);
                update_baselines(guard, { { "pages/f0.md", "seen" } });
            }
        });
        for (auto& thread : threads)
            thread.join();
        stop = true;
        lister.join();
    });
    ASSERT_EQ(work.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "the writers deadlocked";
    work.get();

    Baselines expected;
    for (int t = 0; t < writer_count; ++t)
        expected.emplace("pages/f" + std::to_string(t) + ".md", expected_baseline[static_cast<std::size_t>(t)]);
    auto on_disk = parse_saved(testing::read_whole(reviews_file()));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ(on_disk->baselines, expected);
    EXPECT_EQ(lock_saved(*state().reviews).baselines(), expected);
    for (int t = 0; t < writer_count; ++t)
        EXPECT_EQ(get("pages/f" + std::to_string(t) + ".md"), "final-" + std::to_string(t));
}

// Checks, as each page is replaced, that the side file on disk already
// holds the page's baseline whenever the page had a text of its own: a
// crash at that moment must leave the person's text to get back.
class BaselineFirstStore final : public testing::ForwardingStore {
public:
    BaselineFirstStore(StorePtr inner, std::filesystem::path side_file)
        : ForwardingStore(std::move(inner))
        , m_side_file(std::move(side_file))
    {
    }

    IoResult<void> write(std::string_view path, std::string_view bytes) const override
    {
        auto old = inner().read(path);
        if (old.ok() && old.value() != bytes) {
            auto saved = parse_saved(testing::read_whole(m_side_file));
            if (!saved || !saved->baselines.contains(path))
                ++unguarded;
        }
        return ForwardingStore::write(path, bytes);
    }

    mutable std::atomic<int> unguarded { 0 };

private:
    std::filesystem::path m_side_file;
};

// Many agents writing their own pages at once, some new, some rewritten,
// some brought back to their first text, some kept: the side file must end
// holding exactly the baselines a model of each agent's writes gives, and
// hold each one before its page is replaced.
TEST_F(Concurrency, ManyWritersEndWithTheModelsBaselines)
{
    constexpr int writer_count = 16;
    constexpr int page_count = 6;
    constexpr int round_count = 60;
    auto page = [](int t, int p) { return "agents/w" + std::to_string(t) + "/p" + std::to_string(p) + ".md"; };
    // Even pages exist before the agents start; odd ones are new.
    for (int t = 0; t < writer_count; ++t) {
        for (int p = 0; p < page_count; p += 2)
            put(page(t, p), "first " + page(t, p));
    }

    auto checking = std::make_shared<BaselineFirstStore>(state().store, reviews_file());
    state().store = checking;
    std::vector<Baselines> models(writer_count);
    std::atomic<bool> stop { false };
    auto work = std::async(std::launch::async, [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < writer_count; ++t) {
            threads.emplace_back([&, t] {
                auto& model = models[static_cast<std::size_t>(t)];
                std::map<std::string, std::string> files;
                for (int p = 0; p < page_count; p += 2)
                    files[page(t, p)] = "first " + page(t, p);
                std::uint32_t random = 2654435761u * static_cast<std::uint32_t>(t + 1);
                for (int i = 0; i < round_count; ++i) {
                    random = random * 1664525u + 1013904223u;
                    auto path = page(t, static_cast<int>(random >> 8) % page_count);
                    auto choice = (random >> 16) % 4;
                    if (choice == 3 && model.contains(path)) {
                        keep_changes(state(), path);
                        model.erase(path);
                        continue;
                    }
                    // Now and then the text the page had before the agent.
                    auto text = choice == 2 && files.contains(path) && model.contains(path)
                        ? model.at(path)
                        : "text " + std::to_string(i) + " of " + path;
                    auto written = agent_write_text(state(), path, text);
                    ASSERT_TRUE(written.ok()) << written.error().message();
                    if (auto it = model.find(path); it != model.end()) {
                        if (it->second == text)
                            model.erase(it);
                    } else if (auto old = files.find(path); old != files.end() && old->second != text) {
                        model.emplace(path, old->second);
                    }
                    files[path] = text;
                    EXPECT_EQ(written.value().in_review, model.contains(path)) << path;
                }
            });
        }
        std::thread reader([&] {
            while (!stop) {
                EXPECT_TRUE(read_review_baseline(state(), page(0, 0)).ok());
                EXPECT_TRUE(list_folder(state(), "agents/w1").ok());
            }
        });
        for (auto& thread : threads)
            thread.join();
        stop = true;
        reader.join();
    });
    ASSERT_EQ(work.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "the writers deadlocked";
    work.get();

    Baselines expected;
    for (auto const& model : models)
        expected.insert(model.begin(), model.end());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(checking->unguarded.load(), 0) << "pages replaced before their baseline was in the side file";
    EXPECT_EQ(lock_saved(*state().reviews).baselines(), expected);
    auto on_disk = parse_saved(testing::read_whole(reviews_file()));
    ASSERT_TRUE(on_disk.has_value());
    EXPECT_EQ(on_disk->baselines, expected);
}

}
}

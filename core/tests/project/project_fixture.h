#pragma once

// Shared helpers of the project tests: a real temporary folder with a
// project and a configuration folder inside, and a store wrapper that
// counts what passes through it.

#include "project/project.h"
#include "store/store.h"

#include "test_support/files.h"
#include "test_support/forwarding_store.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace tarnwick::testing {

// A project folder "work" and a configuration folder "config" in a
// temporary folder, opened with load_project.
class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(project_dir());
        open();
    }

    void open()
    {
        auto loaded = load_project(project_dir().string(), reviews_dir().string());
        ASSERT_TRUE(loaded.ok()) << loaded.error().text;
        m_project = std::make_unique<Project>(std::move(loaded).value());
    }

    std::filesystem::path project_dir() const { return m_temp.path() / "work"; }
    std::filesystem::path config_dir() const { return m_temp.path() / "config"; }
    std::filesystem::path reviews_dir() const { return config_dir() / "reviews"; }
    std::filesystem::path reviews_file() const { return reviews_dir() / side_file_name(m_project->root()); }
    std::filesystem::path seen_file() const { return config_dir() / "seen" / side_file_name(m_project->root()); }

    ProjectState& state() { return m_project->state(); }
    Project const& project() const { return *m_project; }

    void put(std::string const& path, std::string_view bytes) { write_whole(project_dir() / path, bytes); }
    std::string get(std::string const& path) const { return read_whole(project_dir() / path); }

    TempFolder m_temp;
    std::unique_ptr<Project> m_project;
};

// Passes every call through to another store, counting reads, the bytes
// they answered and writes, and failing writes, or the listing of given
// folders, on request.
class CountingStore final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    IoResult<std::vector<StoreEntry>> list(std::string_view folder) const override
    {
        if (refused_lists.contains(std::string(folder)))
            return IoError::from_os(5, "Input/output error in " + std::string(folder));
        return ForwardingStore::list(folder);
    }
    IoResult<std::string> read(std::string_view path) const override
    {
        ++reads;
        auto bytes = ForwardingStore::read(path);
        if (bytes.ok())
            bytes_read += bytes.value().size();
        return bytes;
    }
    IoResult<void> write(std::string_view path, std::string_view bytes) const override
    {
        ++writes;
        if (fail_writes)
            return IoError::from_os(28, "No space left on device");
        return ForwardingStore::write(path, bytes);
    }
    IoResult<void> remove(std::string_view path) const override
    {
        ++removes;
        return ForwardingStore::remove(path);
    }

    mutable std::atomic<int> reads { 0 };
    mutable std::atomic<std::size_t> bytes_read { 0 };
    mutable std::atomic<int> writes { 0 };
    mutable std::atomic<int> removes { 0 };
    std::atomic<bool> fail_writes { false };
    // Set before the store is used.
    std::set<std::string> refused_lists;
};

// While alive, the process may not grow any file past `bytes`: the disk
// then refuses a write part-way, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old_limit);
        rlimit limit = m_old_limit;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old_limit);
        std::signal(SIGXFSZ, m_old_handler);
    }
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

private:
    rlimit m_old_limit {};
    void (*m_old_handler)(int) { nullptr };
};

// Checks a JSON file with python3's json module: `check` is a Python
// expression over `data` that must be true.
inline bool python_json_check(std::filesystem::path const& file, std::string const& check)
{
    std::string command = "python3 -c 'import json,sys; data = json.load(open(sys.argv[1], encoding=\"utf-8\")); "
                          "sys.exit(0 if ("
        + check + ") else 1)' '" + file.string() + "'";
    return std::system(command.c_str()) == 0;
}

}

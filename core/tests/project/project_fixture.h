#pragma once

// Shared helpers of the project tests: a real temporary folder with a
// project and a configuration folder inside, and a store wrapper that
// counts what passes through it.

#include "project/project.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace tarnwick::testing {

inline std::string read_whole(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_whole(std::filesystem::path const& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-project-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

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
class CountingStore final : public Store {
public:
    explicit CountingStore(StorePtr inner)
        : m_inner(std::move(inner))
    {
    }

    PathKind kind(std::string_view path) const override { return m_inner->kind(path); }
    IoResult<std::vector<StoreEntry>> list(std::string_view folder) const override
    {
        if (refused_lists.contains(std::string(folder)))
            return IoError::from_os(5, "Input/output error in " + std::string(folder));
        return m_inner->list(folder);
    }
    IoResult<std::string> read(std::string_view path) const override
    {
        ++reads;
        auto bytes = m_inner->read(path);
        if (bytes.ok())
            bytes_read += bytes.value().size();
        return bytes;
    }
    IoResult<void> write(std::string_view path, std::string_view bytes) const override
    {
        ++writes;
        if (fail_writes)
            return IoError::from_os(28, "No space left on device");
        return m_inner->write(path, bytes);
    }
    IoResult<void> create_dir_all(std::string_view path) const override { return m_inner->create_dir_all(path); }
    IoResult<void> rename(std::string_view from, std::string_view to) const override { return m_inner->rename(from, to); }
    IoResult<void> copy(std::string_view from, std::string_view to) const override { return m_inner->copy(from, to); }
    IoResult<void> remove(std::string_view path) const override
    {
        ++removes;
        return m_inner->remove(path);
    }
    std::optional<std::int64_t> modified(std::string_view path) const override { return m_inner->modified(path); }

    mutable std::atomic<int> reads { 0 };
    mutable std::atomic<std::size_t> bytes_read { 0 };
    mutable std::atomic<int> writes { 0 };
    mutable std::atomic<int> removes { 0 };
    std::atomic<bool> fail_writes { false };
    // Set before the store is used.
    std::set<std::string> refused_lists;

private:
    StorePtr m_inner;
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

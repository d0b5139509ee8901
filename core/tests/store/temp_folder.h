/*
 * Gives a test a real directory on disk to work in, with helpers that fill and inspect it by
 * relative name. The constructor creates the directory and keeps its resolved path, which every
 * helper joins names onto, and the destructor removes the tree at that path.
 */
#pragma once

// A fresh folder under the system's temporary folder, removed (links as
// links) when the test ends.

#include "file_io.h"
#include "file_system.h"
#include "folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tarnwick::testing {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = platform::temp_folder() + "/tarnwick-store-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so afterwards pattern holds the name
        // of the created folder.
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << "mkdtemp failed";
        // Canonical, so that paths compare with the store's root.
        m_path = platform::final_path(pattern).value();
    }
    ~TempFolder() { (void)platform::remove_tree(m_path); }
    // A copy would remove the same tree a second time, or while the other object still uses it.
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::string const& path() const { return m_path; }
    std::string operator/(std::string const& relative) const { return m_path + "/" + relative; }

    void make_file(std::string const& relative, std::string const& content) const
    {
        auto path = *this / relative;
        // Parents come first, so a nested name such as "x/y.txt" works in a new folder.
        ASSERT_TRUE(platform::create_directories(platform::parent_path(path)).ok()) << path;
        ASSERT_TRUE(platform::write_file(path, content, platform::CreateMode::Truncate).ok()) << path;
    }
    void make_folder(std::string const& relative) const
    {
        ASSERT_TRUE(platform::create_directories(*this / relative).ok()) << relative;
    }
    void make_link(std::string const& relative, std::string const& target) const
    {
        // The target is stored as given: it need not exist, and a relative one resolves from the
        // link's own folder.
        ASSERT_EQ(::symlink(target.c_str(), (*this / relative).c_str()), 0) << relative;
    }
    std::string content(std::string const& relative) const
    {
        auto read = platform::read_file(*this / relative);
        return read.ok() ? read.value() : "<unreadable>";
    }
    bool is_link(std::string const& relative) const
    {
        auto info = platform::own_metadata(*this / relative);
        return info.ok() && info.value().type == platform::FileType::Link;
    }
    // Any failure to get the metadata counts as absent.
    bool exists(std::string const& relative) const { return platform::own_metadata(*this / relative).ok(); }

private:
    std::string m_path;
};

}

#include "file_system.h"
#include "private_files.h"
#include "program_file.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {
namespace {

class PrivateFolder : public ::testing::Test {
protected:
    std::string path(std::string const& name) const
    {
        return m_root / name;
    }

private:
    tarnwick::testing::TempFolder m_root;
};

unsigned mode_of(std::string const& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(PrivateFolder, PrivateFolderIsNewAndOnlyTheOwners)
{
    auto const folder = path("work");
    mode_t old_mask = ::umask(0);
    auto made = create_private_directory(folder);
    ::umask(old_mask);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(mode_of(folder), 0700u);

    // Whatever is already at the name is never taken over.
    auto again = create_private_directory(folder);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, EEXIST);
    std::filesystem::create_symlink(folder, path("link"));
    auto through_link = create_private_directory(path("link"));
    ASSERT_FALSE(through_link.ok());
    EXPECT_EQ(through_link.error().code, EEXIST);
    std::filesystem::create_symlink(path("nowhere"), path("dangling"));
    EXPECT_FALSE(create_private_directory(path("dangling")).ok());
    EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
}

TEST_F(PrivateFolder, OwnerExecuteBitIsAdded)
{
    auto const file = path("setup.exe");
    std::ofstream(file) << "#!/bin/sh\n";
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(make_owner_executable(file).ok());
    EXPECT_EQ(mode_of(file), 0740u);
    auto missing = make_owner_executable(path("missing"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);
}

}
}

#include "../support/update_support.h"
#include "update/settings_backup.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::update {
namespace {

using testing::read_whole;
using testing::TempFolder;
using testing::write_whole;

constexpr std::uint64_t now = 1735787045; // 2025-01-02T03:04:05Z
constexpr std::string_view stamp = "20250102-030405";

std::vector<std::string> names_in(std::string const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned mode_of(std::string const& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class SettingsBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(config() + "/reviews");
        write_whole(config() + "/settings.json", "{\"show_archive\": true}\n");
        write_whole(config() + "/mcp-token", "secret");
        ::chmod((config() + "/mcp-token").c_str(), 0600);
        write_whole(config() + "/reviews/0123456789abcdef.json", "{}");
        std::filesystem::create_symlink(m_folder / "outside.json", config() + "/linked.json");
        write_whole(m_folder / "outside.json", "through the link");
    }

    std::string config() const
    {
        return m_folder / "cfg";
    }
    std::string beside(std::string const& name) const
    {
        return m_folder / name;
    }
    std::string backup_name(std::string_view suffix = "") const
    {
        return "cfg.backup-update-" + std::string(stamp) + std::string(suffix);
    }

    TempFolder m_folder;
};

TEST_F(SettingsBackup, CopiesTheWholeFolderBesideIt)
{
    auto made = backup_settings(config(), now);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(made.value(), beside(backup_name()));
    auto const& backup = made.value();
    EXPECT_EQ(read_whole(backup + "/settings.json"), "{\"show_archive\": true}\n");
    EXPECT_EQ(read_whole(backup + "/reviews/0123456789abcdef.json"), "{}");
    // A link inside is copied as what it leads to.
    EXPECT_FALSE(std::filesystem::is_symlink(backup + "/linked.json"));
    EXPECT_EQ(read_whole(backup + "/linked.json"), "through the link");
    // Only the owner may look inside; the token keeps its own mode.
    EXPECT_EQ(mode_of(backup), 0700u);
    EXPECT_EQ(mode_of(backup + "/mcp-token"), 0600u);
}

TEST_F(SettingsBackup, TheRunningProgramsSocketIsLeftOut)
{
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string const socket_path = config() + "/instance.sock";
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);

    auto made = backup_settings(config(), now);
    ::close(listener);
    ASSERT_TRUE(made.ok()) << made.error().message;
    EXPECT_EQ(names_in(made.value()), (std::vector<std::string> { "linked.json", "mcp-token", "reviews", "settings.json" }));
}

TEST_F(SettingsBackup, TrailingSeparatorsNeverPutTheBackupInside)
{
    for (std::string written : { config() + "/", config() + "//", config() + "/." }) {
        auto made = backup_settings(written, now);
        ASSERT_TRUE(made.ok()) << written;
        EXPECT_EQ(std::filesystem::path(made.value()).parent_path(), std::filesystem::path(m_folder.path())) << written;
        EXPECT_TRUE(std::filesystem::path(made.value()).filename().string().starts_with("cfg.backup-update-"))
            << written;
    }
    EXPECT_EQ(names_in(config()),
        (std::vector<std::string> { "linked.json", "mcp-token", "reviews", "settings.json" }));
}

TEST_F(SettingsBackup, NoFolderAroundIt)
{
    for (std::string written : { "/", "//", "" }) {
        auto made = backup_settings(written, now);
        ASSERT_FALSE(made.ok()) << written;
        EXPECT_EQ(made.error().message, "the settings folder has no folder around it") << written;
    }
}

TEST_F(SettingsBackup, SameSecondGetsACounter)
{
    EXPECT_EQ(backup_settings(config(), now).value(), beside(backup_name()));
    EXPECT_EQ(backup_settings(config(), now).value(), beside(backup_name("-2")));
    EXPECT_EQ(backup_settings(config(), now).value(), beside(backup_name("-3")));
}

TEST_F(SettingsBackup, KeepsTheFiveThatSortLast)
{
    std::vector<std::string> earlier;
    for (int day = 1; day <= 7; ++day) {
        earlier.push_back("cfg.backup-update-2024120" + std::to_string(day) + "-000000");
        std::filesystem::create_directory(beside(earlier.back()));
    }
    std::filesystem::create_directory(beside("other.backup-update-20240101-000000"));
    ASSERT_TRUE(backup_settings(config(), now).ok());
    EXPECT_EQ(names_in(m_folder.path()),
        (std::vector<std::string> { "cfg", earlier[3], earlier[4], earlier[5], earlier[6], backup_name(),
            "other.backup-update-20240101-000000", "outside.json" }));
}

TEST_F(SettingsBackup, FiveEntriesWithTheNewOneRemoveNothing)
{
    for (int day = 1; day <= 4; ++day)
        std::filesystem::create_directory(beside("cfg.backup-update-2024120" + std::to_string(day) + "-000000"));
    ASSERT_TRUE(backup_settings(config(), now).ok());
    EXPECT_EQ(names_in(m_folder.path()).size(), 5u + 2u);
}

TEST_F(SettingsBackup, FilesAndCountersAsBytes)
{
    // A file with the prefix takes a place but is never removed; counters
    // sort as text (10 before 2); a folder someone named so counts too.
    write_whole(beside("cfg.backup-update-20240101-000000"), "a file");
    std::filesystem::create_directory(beside("cfg.backup-update-20241201-000000-10"));
    std::filesystem::create_directory(beside("cfg.backup-update-20241201-000000-2"));
    std::filesystem::create_directory(beside("cfg.backup-update-mine"));
    std::filesystem::create_directory(beside("cfg.backup-update-20241202-000000"));
    std::filesystem::create_directory(beside("cfg.backup-update-20241203-000000"));
    ASSERT_TRUE(backup_settings(config(), now).ok());
    auto names = names_in(m_folder.path());
    auto has = [&](std::string const& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_TRUE(has("cfg.backup-update-20240101-000000")) << "files stay";
    EXPECT_FALSE(has("cfg.backup-update-20241201-000000-10"));
    EXPECT_TRUE(has("cfg.backup-update-20241201-000000-2"));
    EXPECT_TRUE(has("cfg.backup-update-mine"));
    EXPECT_TRUE(has(backup_name()));
}

TEST_F(SettingsBackup, ClockSetBackKeepsTheNewBackup)
{
    for (int day = 1; day <= 7; ++day)
        std::filesystem::create_directory(beside("cfg.backup-update-2030010" + std::to_string(day) + "-000000"));
    auto made = backup_settings(config(), now);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(std::filesystem::exists(made.value()));
    // The new one sorts first and stays, beside the five newest.
    EXPECT_EQ(names_in(m_folder.path()).size(), 6u + 2u);
}

TEST_F(SettingsBackup, MissingConfigurationFolderGivesAnEmptyBackup)
{
    std::filesystem::remove_all(config());
    auto made = backup_settings(config(), now);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(std::filesystem::is_directory(made.value()));
    EXPECT_TRUE(std::filesystem::is_empty(made.value()));
}

TEST_F(SettingsBackup, FolderReachedThroughALink)
{
    std::filesystem::create_directory_symlink(config(), beside("cfg-link"));
    auto made = backup_settings(beside("cfg-link"), now);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value(), beside("cfg-link.backup-update-" + std::string(stamp)));
    EXPECT_EQ(read_whole(made.value() + "/settings.json"), "{\"show_archive\": true}\n");
}

TEST_F(SettingsBackup, CopyThatFailsNamesTheBackup)
{
    // A pipe has no content a copy could take.
    ASSERT_EQ(::mkfifo((config() + "/pipe").c_str(), 0600), 0);
    for (int day = 1; day <= 7; ++day)
        std::filesystem::create_directory(beside("cfg.backup-update-2024120" + std::to_string(day) + "-000000"));
    auto made = backup_settings(config(), now);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().message,
        "cannot back the settings up to " + beside(backup_name()) + ": Invalid argument (os error 22)");
    // Nothing is undone and nothing older is removed.
    EXPECT_EQ(names_in(m_folder.path()).size(), 8u + 2u);
}

}
}

#include "test_support/temp_folder.h"

#include "test_support/files.h"
#include "test_support/set_up.h"

#include "folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tarnwick::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::string pattern = platform::temp_folder() + "/tarnwick-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        set_up_failed("no temporary folder in " + platform::temp_folder() + ": " + std::strerror(errno));
    std::error_code error;
    m_path = fs::canonical(pattern, error);
    if (error)
        set_up_failed("no canonical path for " + pattern + ": " + error.message());
}

TempFolder::~TempFolder()
{
    remove_all_forcibly(m_path);
}

std::string TempFolder::operator/(std::string_view relative) const
{
    return (m_path / relative).string();
}

void TempFolder::make_file(std::string_view relative, std::string_view content) const
{
    write_whole(m_path / relative, content);
}

void TempFolder::make_folder(std::string_view relative) const
{
    std::error_code error;
    fs::create_directories(m_path / relative, error);
    if (error)
        set_up_failed("cannot make the folder " + *this / relative + ": " + error.message());
}

void TempFolder::make_link(std::string_view relative, std::string const& target) const
{
    std::error_code error;
    fs::create_symlink(target, m_path / relative, error);
    if (error)
        set_up_failed("cannot make the link " + *this / relative + ": " + error.message());
}

void TempFolder::remove(std::string_view relative) const
{
    remove_all_forcibly(m_path / relative);
}

std::string TempFolder::content(std::string_view relative) const
{
    return read_whole(m_path / relative);
}

bool TempFolder::is_link(std::string_view relative) const
{
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(m_path / relative, error));
}

bool TempFolder::exists(std::string_view relative) const
{
    std::error_code error;
    return fs::exists(fs::symlink_status(m_path / relative, error));
}

void remove_all_forcibly(fs::path const& path)
{
    if (path.empty())
        return;
    std::error_code error;
    auto own = fs::symlink_status(path, error);
    if (fs::is_directory(own)) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        // Each folder is opened only after it was met as an entry, so its
        // rights are back by then.
        for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
            error.clear();
        }
    }
    fs::remove_all(path, error);
}

}

#pragma once

// A fresh folder under the system's temporary folder, known by its
// canonical path (so it compares with what a store or realpath answers),
// removed with everything in it when its holder goes: links as links,
// never followed, and folders a test made unreadable or unwritable too.
// Set-up steps that fail end the program (test_support/set_up.h).

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    // The path of `relative` inside the folder, as text.
    std::string operator/(std::string_view relative) const;

    // Writes `content` as the whole file, making missing folders on the way.
    void make_file(std::string_view relative, std::string_view content) const;
    void make_folder(std::string_view relative) const;
    // A symbolic link at `relative` holding `target` as it is.
    void make_link(std::string_view relative, std::string const& target) const;
    // Removes what is at `relative` (a folder with all it holds); nothing
    // there is fine.
    void remove(std::string_view relative) const;

    // The whole file, or "<unreadable>", so a missing file never passes for
    // an empty one.
    std::string content(std::string_view relative) const;
    bool is_link(std::string_view relative) const;
    // Anything at all at `relative`, a broken link included.
    bool exists(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

// Removes `path` and everything below it, restoring the owner's rights on
// folders first; errors are ignored (what cannot be removed stays).
void remove_all_forcibly(std::filesystem::path const& path);

}

#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tarnwick::mcp::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-mcp-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        m_path = made ? std::filesystem::path(made) : std::filesystem::path();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

    void write(std::string const& name, std::string_view text) const
    {
        std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
        out << text;
    }

    void remove(std::string const& name) const
    {
        std::error_code ignored;
        std::filesystem::remove(m_path / name, ignored);
    }

private:
    std::filesystem::path m_path;
};

}

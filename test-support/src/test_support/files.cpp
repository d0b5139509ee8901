#include "test_support/files.h"

#include "test_support/set_up.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tarnwick::testing {

std::string read_whole(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<unreadable>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_whole(std::filesystem::path const& path, std::string_view bytes)
{
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        set_up_failed("cannot make the folder " + path.parent_path().string() + ": " + error.message());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        set_up_failed("cannot write " + path.string());
}

}

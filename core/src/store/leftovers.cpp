#include "store/leftovers.h"

#include "file_system.h"
#include "this_process.h"

#include <charconv>
#include <vector>

namespace tarnwick {

namespace {

constexpr std::string_view store_suffix = ".tmp";
constexpr std::string_view import_prefix = ".tarnwick-";
constexpr std::string_view import_suffix = ".import";
constexpr std::string_view export_suffix = ".partial.mp4";

bool all_of(std::string_view text, bool (*wanted)(char))
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!wanted(c))
            return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

std::optional<pid_t> process_id(std::string_view digits)
{
    if (!all_of(digits, is_digit))
        return std::nullopt;
    pid_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size() || id <= 0)
        return std::nullopt;
    return id;
}

// "{stem}.{pid}.{token}" with a non-empty stem: the pid, when the token is
// what `token_rule` wants.
std::optional<pid_t> owner_before_token(std::string_view rest, bool (*token_rule)(char), std::size_t token_size)
{
    auto token_dot = rest.rfind('.');
    if (token_dot == std::string_view::npos)
        return std::nullopt;
    auto token = rest.substr(token_dot + 1);
    if (!all_of(token, token_rule) || (token_size != 0 && token.size() != token_size))
        return std::nullopt;
    auto head = rest.substr(0, token_dot);
    auto pid_dot = head.rfind('.');
    if (pid_dot == std::string_view::npos || pid_dot == 0)
        return std::nullopt;
    return process_id(head.substr(pid_dot + 1));
}

}

std::optional<pid_t> leftover_owner(std::string_view name)
{
    if (!name.starts_with('.'))
        return std::nullopt;
    if (name.starts_with(import_prefix) && name.ends_with(import_suffix)) {
        auto middle = name.substr(import_prefix.size(), name.size() - import_prefix.size() - import_suffix.size());
        auto dot = middle.find('.');
        if (dot == std::string_view::npos || !all_of(middle.substr(dot + 1), is_digit))
            return std::nullopt;
        return process_id(middle.substr(0, dot));
    }
    if (name.ends_with(export_suffix))
        return owner_before_token(name.substr(1, name.size() - 1 - export_suffix.size()), is_lower_hex, 32);
    if (name.ends_with(store_suffix))
        return owner_before_token(name.substr(1, name.size() - 1 - store_suffix.size()), is_digit, 0);
    return owner_before_token(name.substr(1), is_lower_hex, 32);
}

std::size_t remove_leftovers(std::string const& folder)
{
    auto const own = platform::current_process_id();
    std::size_t removed = 0;
    std::vector<std::string> pending { folder };
    while (!pending.empty()) {
        auto current = std::move(pending.back());
        pending.pop_back();
        auto listed = platform::list_directory_without_links(current);
        if (!listed.ok())
            continue;
        for (auto const& entry : listed.value()) {
            auto path = platform::join_path(current, entry.name);
            auto owner = leftover_owner(entry.name);
            bool const gone = owner && *owner != own && !platform::process_exists(*owner);
            if (entry.type == platform::FileType::Folder) {
                // Only a folder being imported is made under such a name.
                if (gone && entry.name.ends_with(import_suffix)) {
                    if (platform::remove_tree(path).ok())
                        ++removed;
                    continue;
                }
                pending.push_back(std::move(path));
                continue;
            }
            if (entry.type == platform::FileType::File && gone && platform::remove_file(path).ok())
                ++removed;
        }
    }
    return removed;
}

}

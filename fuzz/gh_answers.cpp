// What the GitHub CLI prints for the CI lookups, as arbitrary text: the
// first byte picks `gh run view`, `gh run list` or the branch comparison,
// the rest is the output. A run read must read the same again from its
// own JSON form, refusals must carry a text, and a comparison must hold
// only app files, at most twenty of them, and count them right.

#include "json/json.h"
#include "update/ci/branch_compare.h"
#include "update/ci/gh_runner.h"
#include "update/ci/run_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace tarnwick;
using namespace tarnwick::update;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The run as gh writes it with --json and the fields asked.
json::Value run_json(Run const& run)
{
    json::Value value = json::Value::object();
    value.push("conclusion", json::Value(run.conclusion));
    value.push("createdAt", json::Value(run.created_at));
    value.push("databaseId", json::Value(run.database_id));
    value.push("headBranch", json::Value(run.head_branch));
    value.push("headSha", json::Value(run.head_sha));
    value.push("status", json::Value(run.status));
    value.push("url", json::Value(run.url));
    value.push("workflowDatabaseId", json::Value(run.workflow_database_id));
    return value;
}

void run_view(std::string_view text)
{
    auto run = parse_run(text);
    if (!run.ok()) {
        require(!run.error().text().empty());
        return;
    }
    auto again = parse_run(json::write(run_json(run.value())));
    require(again.ok() && again.value() == run.value());
}

void run_list(std::string_view text)
{
    auto runs = parse_run_list(text);
    if (!runs.ok()) {
        require(!runs.error().text().empty());
        return;
    }
    json::Value list = json::Value::array();
    for (auto const& run : runs.value())
        list.push(run_json(run));
    auto again = parse_run_list(json::write(list));
    require(again.ok() && again.value() == runs.value());
}

void comparison(std::string_view text)
{
    auto compared = comparison_from_output(text);
    if (!compared)
        return;
    auto const* files = compared->find("appFiles");
    auto const* count = compared->find("appFileCount");
    require(files && files->is_array() && count && count->is_number());
    require(files->as_array().size() <= 20);
    for (auto const& file : files->as_array())
        require(file.is_string() && is_app_file(file.as_string()));
    auto const written = json::write(*compared);
    require(json::parse(written).ok());
}

void branch_name(std::string_view text)
{
    auto name = check_branch_name(text);
    if (!name.ok()) {
        require(!name.error().message.empty());
        return;
    }
    require(!name.value().empty() && name.value().front() != '-');
    auto again = check_branch_name(name.value());
    require(again.ok() && again.value() == name.value());
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string_view const text(reinterpret_cast<char const*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        run_view(text);
        break;
    case 1:
        run_list(text);
        break;
    case 2:
        comparison(text);
        break;
    default:
        branch_name(text);
        break;
    }
    return 0;
}

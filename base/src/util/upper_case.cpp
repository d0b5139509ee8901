#include "util/upper_case.h"

#include "util/upper_case_table.h"
#include "util/utf8.h"

#include <algorithm>

namespace tarnwick {

std::string upper_case_first(std::string_view text)
{
    if (text.empty())
        return {};
    auto first = utf8::decode(text, 0);
    if (first.length == 0)
        return std::string(text);
    auto const* begin = upper_case_entries;
    auto const* end = upper_case_entries + upper_case_entry_count;
    auto const* found = std::lower_bound(begin, end, first.code_point,
        [](UpperCaseEntry const& entry, char32_t code_point) { return entry.code_point < code_point; });
    if (found == end || found->code_point != first.code_point)
        return std::string(text);
    std::string result = found->upper;
    result.append(text.substr(first.length));
    return result;
}

}

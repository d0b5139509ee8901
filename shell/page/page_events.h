#pragma once

// The names of the events the page hears, one constant per row of the page
// table.

#include <string_view>

namespace tarnwick::page_event {

#define PAGE_EVENT(identifier, name, sender) inline constexpr std::string_view identifier = name;
#include "page_table.def"

}

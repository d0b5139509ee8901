#pragma once

// The shared core's routines that the front end runs itself, behind one
// text entry: the routine's name and its arguments as a JSON array, the
// answer as {"ok": value} or {"error": message}. The WebAssembly module
// exports this entry, and the native tests run the same table of cases
// through it, so both builds answer alike.

#include <string>
#include <string_view>

namespace tarnwick::wasm {

// Routines: "media_kind_of" [path]; "resolve_page_link" [folder, link];
// "parse_page" [text, folder]; "timeline_layout" [timeline];
// "apply_timeline_op" [timeline, op]. An unknown name, arguments that are
// not an array of the right values, or a failed edit answer an error.
[[nodiscard]] std::string call_core(std::string_view name, std::string_view args_json);

}

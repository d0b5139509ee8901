// What the front end calls of the shared core. Every function takes and
// answers text; failures come back as {"error": message} so the front end
// shows the same messages the rest of the program does.
#include "core_calls.h"
#include "json/json.h"
#include "paths/paths.h"

#include <emscripten/bind.h>

#include <string>

using namespace tarnwick;

namespace {

std::string error_answer(std::string const& message)
{
    json::Value answer = json::Value::object();
    answer.push("error", json::Value(message));
    return json::write(answer);
}

std::string ok_answer(json::Value value)
{
    json::Value answer = json::Value::object();
    answer.push("ok", std::move(value));
    return json::write(answer);
}

// Reads JSON text and writes it back in the pretty form.
std::string json_pretty(std::string const& text)
{
    auto value = json::parse(text);
    if (!value.ok())
        return error_answer(value.error().text());
    return ok_answer(json::Value(json::write(value.value(), json::Style::Pretty)));
}

// The project path form of a requested path, or the refusal's message.
std::string normalize_path(std::string const& requested)
{
    auto path = normalize_rel_path(requested);
    if (!path.ok())
        return error_answer(path.error().message());
    return ok_answer(json::Value(path.value()));
}

// Whether a new file or folder may have this name.
std::string check_new_name(std::string const& name)
{
    auto checked = check_name(name);
    if (!checked.ok())
        return error_answer(checked.error().message());
    return ok_answer(json::Value(true));
}

// The shared routines of core_calls.h.
std::string call_core(std::string const& name, std::string const& args_json)
{
    return wasm::call_core(name, args_json);
}

}

EMSCRIPTEN_BINDINGS(tarnwick_core)
{
    emscripten::function("jsonPretty", &json_pretty);
    emscripten::function("normalizePath", &normalize_path);
    emscripten::function("checkName", &check_new_name);
    emscripten::function("callCore", &call_core);
}

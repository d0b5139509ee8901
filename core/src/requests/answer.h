#pragma once

// Turning what a service answers into a request's JSON answer. Private to
// the request handlers.

#include "error/core_error.h"
#include "json/json.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace tarnwick {

// `to_json(value)`, or the service's error unchanged.
template<typename T, typename ToJson>
[[nodiscard]] Result<json::Value> answer(Result<T> const& result, ToJson to_json)
{
    if (!result.ok())
        return result.error();
    return to_json(result.value());
}

// The value itself (a text, a number; an absent optional and nothing as
// null), or the service's error unchanged.
template<typename T>
[[nodiscard]] Result<json::Value> answer(Result<T> result)
{
    if (!result.ok())
        return std::move(result).error();
    if constexpr (std::is_void_v<T>) {
        return json::Value();
    } else {
        auto value = std::move(result).value();
        if constexpr (requires { value.has_value(); *value; }) {
            if (!value)
                return json::Value();
            return json::Value(std::move(*value));
        } else {
            return json::Value(std::move(value));
        }
    }
}

}

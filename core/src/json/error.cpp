/*
 * Renders an error as text, with line and column only when known.
 */
#include "json/json.h"

#include <string>

namespace tarnwick::json {

std::string Error::text() const
{
    if (!position.known())
        return message;
    return message + " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

}

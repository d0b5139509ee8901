#pragma once

// An error told by its text alone: the sentence the caller shows or
// answers as it stands. The places that fail this way name it for their
// own use (a request without an answer, a file not written, a stream that
// broke), but it is one type.

#include <string>

namespace tarnwick {

struct TextError {
    std::string message;
    friend bool operator==(TextError const&, TextError const&) = default;
};

}

#pragma once

#include "error/text_error.h"

namespace tarnwick::config {

// A failed file operation; `message` is shown to the person after the
// caller's own lead-in ("… couldn't save its settings: " + message).
using FileError = TextError;

}

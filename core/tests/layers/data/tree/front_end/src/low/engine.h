#pragma once

#include "low/low.h"
#include <string>
#include <thread>
#include <unicode/ustring.h>
#include "file_io.h"

#pragma once

// A comment is no include: #include "high/high.h"
#include "low/low.h"

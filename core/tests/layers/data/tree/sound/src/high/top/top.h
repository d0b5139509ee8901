#pragma once

#include "high/bottom/bottom.h"
#include "high/top/top.h"
#include "low/low.h"

#pragma once

#include "high/top/top.h"

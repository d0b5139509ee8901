#pragma once
#include "util/a.h"
#include "json/c.h"

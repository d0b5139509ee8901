#pragma once

#include "high/bottom/bottom.h"

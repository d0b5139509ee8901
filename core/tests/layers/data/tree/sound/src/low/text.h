#pragma once

#include "low/low.h"
#include <string>
// #include <thread>

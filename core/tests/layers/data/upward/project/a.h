#pragma once
#include "history/b.h"

#include "recording/b.h"

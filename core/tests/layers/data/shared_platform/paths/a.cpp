#include "file_io.h"

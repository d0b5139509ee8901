#pragma once
#include "json/b.h"
#include "file_io.h"
#include <filesystem>

#pragma once

// One ffmpeg render run: progress read from its standard output as it
// arrives, standard error kept for the failure's detail.

#include "export/export_error.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// Called with each progress fraction (0 to 1) on the exporting thread.
using ExportProgressCallback = std::function<void(double fraction)>;

// Runs ffmpeg with `arguments` (input from the null device) until it ends,
// reporting the "-progress pipe:1" lines of a film of `total_seconds`.
// Fails with FfmpegFailed: the system's text when ffmpeg cannot be started
// or waited for, else the last four lines of its standard error or, when
// it wrote none, its exit status.
[[nodiscard]] ExportResult<void> run_render(std::string const& ffmpeg, std::vector<std::string> const& arguments,
    double total_seconds, ExportProgressCallback const& progress);

}

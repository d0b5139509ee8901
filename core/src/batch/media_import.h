#pragma once

// Turning a media source (a project file, a file elsewhere, a web address
// or a data address) into a file inside the project.

#include "error/core_error.h"
#include "project/project.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

struct ImportedSource {
    // The project path the option should hold.
    std::string path;
    // True when this call wrote a new file; false when a file already in
    // the project is used where it lies.
    bool created { false };

    friend bool operator==(ImportedSource const&, ImportedSource const&) = default;
};

// A project file (a relative path, or an absolute one inside the root) is
// answered as it is; anything else becomes a new file in `folder` under
// `file_name` or the source's own name, numbered when taken. Never
// replaces a file and cleans nothing up on failure.
// Fails with CoreError::Io ("downloading {address} failed: {reason}", "the
// data URL is not valid base64: {reason}", a link refusal, a write or copy
// fault), CoreError::Path for a refused relative path, CoreError::Missing
// for a source that is not an existing regular file, and the errors of
// free_path_in_folder.
[[nodiscard]] Result<ImportedSource> import_media_source(Project const& project, std::string_view source,
    std::string_view folder, std::optional<std::string_view> file_name);

}

#pragma once

// The running build's identity and the JSON forms in which builds appear in
// the update tool's answers (generic objects: keys in byte order, absent
// values as null, no key left out).

#include "update/build_records.h"
#include "update/build_settings.h"
#include "json/json.h"

namespace tarnwick::update {

// From the identity settings: each trimmed of Unicode white space, absent
// when nothing is left; the run also absent when it is not an unsigned
// 64-bit decimal number (one leading "+" allowed).
[[nodiscard]] RunningBuild running_build_from(BuildSettings const& settings);

// The identity this executable was built with. Read afresh on every call.
[[nodiscard]] RunningBuild running_build();

// {"branch", "builtAt", "commit", "run"}
[[nodiscard]] json::Value build_json(Build const& build);
// {"branch", "builtAt", "commit", "run", "source", "url", "version"}
[[nodiscard]] json::Value candidate_json(Candidate const& candidate);

}

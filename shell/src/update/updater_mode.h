#pragma once

// The `apply-update` mode: the last step of an installation, run from the
// updater copy of the executable in a process of its own once the
// application has handed over.

#include <string>
#include <vector>

namespace tarnwick::update {

// `arguments` are those after "apply-update": the old process's id, the
// installer, the application to start again, the update record. With any
// other count than four it does nothing and answers 2. Otherwise: waits up
// to a minute for the old process to end (a pidfd, so an exited process not
// yet reaped counts as ended), gives the installer its owner's execute bit
// and runs it with "/S" and "/UPDATE" (a signal ending it counts as exit
// code 128 plus the signal), records the outcome in the record when the
// record can be read, starts the application again whatever happened, and
// answers 0. Nothing is printed; the record is the only report.
[[nodiscard]] int run_updater(std::vector<std::string> const& arguments);

}

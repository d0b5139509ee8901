#pragma once

// One program per configuration folder, as desktop programs are: a later
// start with the same folder asks the running one to bring its window to
// the front and ends with 0, leaving its endpoint and mcp.json alone.
// Programs with different configuration folders run side by side; no
// session bus is needed.

#include "single_instance.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick::shell {

struct InstanceStart {
    // This start runs the program; none when the folder could not be
    // claimed for a reason of its own (it cannot be made, say), and the
    // program runs regardless, as it did before there was a claim.
    std::unique_ptr<platform::InstanceClaim> claim;
    // This start ends at once with this code: 0 when the running program
    // came forward, 1 when one holds the folder but never answers.
    std::optional<int> exit_code;
};

// Claims the folder (creating it), or asks the program holding it to come
// forward. A holder that no longer answers (its event loop ended and it is
// finishing its exit work, as the old program does while an update hands
// over to the new one) is waited for, and the folder claimed once it has
// gone.
[[nodiscard]] InstanceStart claim_instance(std::filesystem::path const& config_folder);

// Main thread: hears the requests of later starts on the main loop and
// hands each one's startup notification id (maybe empty) to `raise`, which
// answers whether the window comes forward; a start that hears no answer
// waits for this program to end. Stops hearing them when dropped.
class RaiseRequests {
public:
    RaiseRequests(platform::InstanceClaim& claim, std::function<bool(std::string)> raise);
    RaiseRequests(RaiseRequests const&) = delete;
    RaiseRequests& operator=(RaiseRequests const&) = delete;
    ~RaiseRequests();

    struct Listener;

private:
    platform::InstanceClaim& m_claim;
    std::shared_ptr<Listener> m_listener;
};

}

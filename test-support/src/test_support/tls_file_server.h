#pragma once

// A real HTTPS peer for tests: `openssl s_server -HTTP` on 127.0.0.1,
// serving the answers put into it, with a certificate for 127.0.0.1 signed
// by a test certificate authority made afresh for each server (so nothing
// secret or expiring is kept in the tree). Clients trust it only through
// ca_bundle().

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::testing {

class TlsFileServer {
public:
    TlsFileServer();

    // False when the openssl program is missing or would not start; the
    // test then skips (TARNWICK_SKIP_WITHOUT_PEER) with why_not().
    bool available() const { return m_port != 0; }
    std::string const& why_not() const { return m_why_not; }

    // Answers "/{name}" with `status` and `body`; `headers` are further
    // header lines, each ending in "\r\n".
    void put(std::string_view name, int status, std::string_view body, std::string_view headers = {}) const;
    std::string url(std::string_view path) const;
    // The PEM file of the test certificate authority.
    std::string ca_bundle() const;

private:
    TempFolder m_folder;
    std::optional<Child> m_server;
    unsigned m_port { 0 };
    std::string m_why_not;
};

}

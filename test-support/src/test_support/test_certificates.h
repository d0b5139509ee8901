#pragma once

// A certificate authority made afresh for one test (so nothing secret or
// expiring is kept in the tree) and a server certificate it signed for
// 127.0.0.1 and localhost, through the openssl program. Clients trust the
// server through ca() only.

#include <filesystem>
#include <string>

namespace tarnwick::testing {

class TestCertificates {
public:
    // Writes the authority, the server's certificate and its key into
    // `folder`, which must exist.
    explicit TestCertificates(std::filesystem::path const& folder);

    // False when openssl is missing or failed; why_not() says what it
    // printed. A test then skips (TARNWICK_SKIP_WITHOUT_PEER).
    bool ok() const { return m_why_not.empty(); }
    std::string const& why_not() const { return m_why_not; }

    // The authority's certificate: the bundle a client trusts.
    std::string const& ca() const { return m_ca; }
    std::string const& certificate() const { return m_certificate; }
    std::string const& key() const { return m_key; }

private:
    std::string m_ca;
    std::string m_certificate;
    std::string m_key;
    std::string m_why_not;
};

}

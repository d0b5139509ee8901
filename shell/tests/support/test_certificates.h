#pragma once

// A certificate authority made for one test, and a server certificate it
// signed for localhost and 127.0.0.1, through the openssl command.

#include "files_and_programs.h"

#include <string>

namespace tarnwick::update::testing {

class TestCertificates {
public:
    explicit TestCertificates(std::string const& folder)
        : m_ca(folder + "/ca.pem")
        , m_certificate(folder + "/server.pem")
        , m_key(folder + "/server.key")
    {
        std::string const ca_key = folder + "/ca.key";
        std::string const request = folder + "/server.csr";
        std::string const extensions = folder + "/server.ext";
        write_whole(extensions, "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        m_ok = run_program("openssl",
                   { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", m_ca, "-days", "2",
                       "-subj", "/CN=Tarnwick Ossel test CA" })
                    .code
                == 0
            && run_program("openssl",
                   { "req", "-newkey", "rsa:2048", "-nodes", "-keyout", m_key, "-out", request, "-subj",
                       "/CN=localhost" })
                    .code
                == 0
            && run_program("openssl",
                   { "x509", "-req", "-in", request, "-CA", m_ca, "-CAkey", ca_key, "-CAcreateserial", "-out",
                       m_certificate, "-days", "2", "-extfile", extensions })
                    .code
                == 0;
    }

    bool ok() const
    {
        return m_ok;
    }
    // The authority's certificate: the bundle a client trusts.
    std::string const& ca() const
    {
        return m_ca;
    }
    std::string const& certificate() const
    {
        return m_certificate;
    }
    std::string const& key() const
    {
        return m_key;
    }

private:
    std::string m_ca;
    std::string m_certificate;
    std::string m_key;
    bool m_ok { false };
};

}

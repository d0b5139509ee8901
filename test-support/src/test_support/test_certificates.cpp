#include "test_support/test_certificates.h"

#include "test_support/child_process.h"
#include "test_support/files.h"

namespace tarnwick::testing {

TestCertificates::TestCertificates(std::filesystem::path const& folder)
    : m_ca((folder / "ca.pem").string())
    , m_certificate((folder / "server.pem").string())
    , m_key((folder / "server.key").string())
{
    write_whole(folder / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    std::string const make_certificates = "cd " + shell_quote(folder.string())
        + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
          " -subj '/CN=Tarnwick Ossel test CA' -keyout ca.key -out ca.pem"
          " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
          " -subj '/CN=127.0.0.1' -keyout server.key -out server.csr"
          " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
          " -extfile server.ext -out server.pem";
    auto [output, status] = run_command("(" + make_certificates + ") 2>&1");
    if (status != 0)
        m_why_not = "openssl could not make a test certificate (install the Debian package openssl): " + output;
}

}

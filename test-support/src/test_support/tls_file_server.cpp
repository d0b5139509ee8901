#include "test_support/tls_file_server.h"

#include "test_support/test_certificates.h"

#include <cstdlib>

namespace tarnwick::testing {

namespace {

constexpr std::string_view accept_line = "ACCEPT 127.0.0.1:";

}

TlsFileServer::TlsFileServer()
{
    m_folder.make_folder("www");
    TestCertificates const certificates(m_folder.path());
    if (!certificates.ok()) {
        m_why_not = certificates.why_not();
        return;
    }
    auto const at = shell_quote(m_folder.path().string());
    m_server = Child::start({ "/bin/sh", "-c",
                                "cd " + at + "/www && exec openssl s_server -accept 127.0.0.1:0 -cert ../server.pem"
                                    " -key ../server.key -HTTP 2>/dev/null" },
        {});
    while (m_server->running()) {
        auto line = m_server->read_line();
        if (!line)
            break;
        if (line->starts_with(accept_line)) {
            m_port = static_cast<unsigned>(std::strtoul(line->c_str() + accept_line.size(), nullptr, 10));
            return;
        }
    }
    m_why_not = "openssl s_server did not start";
}

void TlsFileServer::put(std::string_view name, int status, std::string_view body, std::string_view headers) const
{
    // s_server sends the file as it is: the whole answer, head and body.
    m_folder.make_file("www/" + std::string(name),
        "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"
            + std::string(headers) + "\r\n" + std::string(body));
}

std::string TlsFileServer::url(std::string_view path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::string TlsFileServer::ca_bundle() const
{
    return m_folder / "ca.pem";
}

}

#pragma once

// Debian's nginx on 127.0.0.1 for tests and benchmarks: one process in the
// foreground with its configuration, logs and temporary files in a folder
// of the test's, serving `root` over TLS on one port and plain HTTP on
// another, with the test's extra locations.

#include "process.h"
#include "test_certificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace tarnwick::update::testing {

inline unsigned short free_loopback_port()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool accepts_connections(unsigned short port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

inline constexpr char const* nginx_program = "/usr/sbin/nginx";

class NginxServer {
public:
    // `locations` is placed in the server block as it is; {HTTP_PORT} in it
    // stands for the plain port.
    NginxServer(std::string const& folder, TestCertificates const& certificates, std::string const& root,
        std::string locations = {})
        : m_secure_port(free_loopback_port())
        , m_plain_port(free_loopback_port())
    {
        std::string const plain = std::to_string(m_plain_port);
        for (auto at = locations.find("{HTTP_PORT}"); at != std::string::npos; at = locations.find("{HTTP_PORT}"))
            locations.replace(at, 11, plain);
        std::string const config = folder + "/nginx.conf";
        write_whole(config,
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + folder
                + "/nginx.pid;\n"
                  "events { worker_connections 256; }\n"
                  "http {\n"
                  "  access_log off;\n"
                  "  client_body_temp_path "
                + folder
                + "/body;\n"
                  "  proxy_temp_path "
                + folder
                + "/proxy;\n"
                  "  fastcgi_temp_path "
                + folder
                + "/fastcgi;\n"
                  "  uwsgi_temp_path "
                + folder
                + "/uwsgi;\n"
                  "  scgi_temp_path "
                + folder
                + "/scgi;\n"
                  "  default_type application/octet-stream;\n"
                  "  sendfile on;\n"
                  "  server {\n"
                  "    listen 127.0.0.1:"
                + std::to_string(m_secure_port)
                + " ssl;\n"
                  "    listen 127.0.0.1:"
                + plain
                + ";\n"
                  "    ssl_certificate "
                + certificates.certificate()
                + ";\n"
                  "    ssl_certificate_key "
                + certificates.key()
                + ";\n"
                  "    root "
                + root + ";\n" + locations
                + "\n"
                  "  }\n"
                  "}\n");
        auto started
            = platform::Process::spawn(nginx_program, { "-p", folder, "-e", folder + "/error.log", "-c", config },
                platform::SpawnOptions { platform::StreamMode::Null, platform::StreamMode::Null,
                    platform::StreamMode::Null });
        if (!started.ok())
            return;
        m_process.emplace(std::move(started).value());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (accepts_connections(m_secure_port) && accepts_connections(m_plain_port)) {
                m_ok = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool ok() const
    {
        return m_ok;
    }
    pid_t pid() const
    {
        return m_process ? m_process->id() : -1;
    }
    std::string secure_url() const
    {
        return "https://127.0.0.1:" + std::to_string(m_secure_port);
    }
    std::string plain_url() const
    {
        return "http://127.0.0.1:" + std::to_string(m_plain_port);
    }

private:
    unsigned short m_secure_port;
    unsigned short m_plain_port;
    // Killed and reaped when the server goes.
    std::optional<platform::Process> m_process;
    bool m_ok { false };
};

}

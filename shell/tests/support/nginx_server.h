#pragma once

// Debian's nginx on 127.0.0.1 for tests and benchmarks: one process in the
// foreground with its configuration, logs and temporary files in a folder
// of the test's, serving `root` over TLS on one port and plain HTTP on
// another, with the test's extra locations.

#include "process.h"
#include "files_and_programs.h"
#include "test_support/test_certificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace tarnwick::update::testing {

using tarnwick::testing::TestCertificates;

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

// The body of a plain GET of `path` on 127.0.0.1:`port`, or empty.
inline std::string plain_get(unsigned short port, std::string const& path)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

inline constexpr char const* nginx_program = "/usr/sbin/nginx";

class NginxServer {
public:
    // `locations` is placed in the server block as it is; {HTTP_PORT} in it
    // stands for the plain port.
    NginxServer(std::string const& folder, TestCertificates const& certificates, std::string const& root,
        std::string const& locations = {})
    {
        // A port picked as free may be taken by another test before nginx
        // binds it; then another server would answer. Only an answer with
        // this server's own token counts, and a taken port means new ports.
        std::string const token
            = std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) {
            m_process.reset();
            m_secure_port = free_loopback_port();
            m_plain_port = free_loopback_port();
            std::string const plain = std::to_string(m_plain_port);
            std::string placed = locations;
            for (auto at = placed.find("{HTTP_PORT}"); at != std::string::npos; at = placed.find("{HTTP_PORT}"))
                placed.replace(at, 11, plain);
            std::string const config = folder + "/nginx.conf";
            write_whole(config,
                "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + folder
                    + "/nginx.pid;\n"
                      "events { worker_connections 256; }\n"
                      "http {\n"
                      "  access_log off;\n"
                      "  client_body_temp_path "
                    + folder + "/body;\n  proxy_temp_path " + folder + "/proxy;\n  fastcgi_temp_path " + folder
                    + "/fastcgi;\n  uwsgi_temp_path " + folder + "/uwsgi;\n  scgi_temp_path " + folder
                    + "/scgi;\n"
                      "  default_type application/octet-stream;\n"
                      "  sendfile on;\n"
                      "  server {\n"
                      "    listen 127.0.0.1:"
                    + std::to_string(m_secure_port) + " ssl;\n    listen 127.0.0.1:" + plain + ";\n    ssl_certificate "
                    + certificates.certificate() + ";\n    ssl_certificate_key " + certificates.key() + ";\n    root "
                    + root + ";\n    location = /tarnwick-nginx-check { return 200 \"" + token + "\"; }\n" + placed
                    + "\n  }\n}\n");
            auto started
                = platform::Process::spawn(nginx_program, { "-p", folder, "-e", folder + "/error.log", "-c", config },
                    platform::SpawnOptions { platform::StreamMode::Null, platform::StreamMode::Null,
                        platform::StreamMode::Null });
            if (!started.ok())
                return;
            m_process.emplace(std::move(started).value());
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline) {
                if (plain_get(m_plain_port, "/tarnwick-nginx-check") == token) {
                    m_ok = true;
                    break;
                }
                if (read_whole(folder + "/error.log").find("Address already in use") != std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!m_ok && attempt < 4)
                std::filesystem::remove(folder + "/error.log");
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
    unsigned short m_secure_port { 0 };
    unsigned short m_plain_port { 0 };
    // Killed and reaped when the server goes.
    std::optional<platform::Process> m_process;
    bool m_ok { false };
};

}

/*
 * Gives each test a release server of its own to ask. SetUp makes the certificates, then the site
 * folder, then the server that needs both. Tests write files below site(), ask for them through
 * url() and use clients from trusting(), which accept the certificates made here. The temporary
 * folder is the first member, so it is destroyed after the objects that were given its path.
 */
#pragma once

#include "../support/nginx_server.h"
#include "../support/update_support.h"
#include "update/http_agent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarnwick::update::testing {

// Debian's nginx over TLS on loopback as the release service: the site
// folder holds /releases/, and a few locations answer otherwise.
class ReleaseService : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_PEER(program_exists(nginx_program), "Debian's nginx");
        m_certificates = std::make_unique<TestCertificates>(m_folder.path());
        ASSERT_TRUE(m_certificates->ok());
        std::filesystem::create_directories(site("releases"));
        // Ends in a slash, as the alias for /slow/ needs: nginx puts this text in place of the
        // location's prefix, so /slow/releases/latest.json reads the same file as
        // /releases/latest.json.
        std::string const root = site("");
        m_nginx = std::make_unique<NginxServer>(m_folder.path(), *m_certificates, root,
            "    location /slow/ { alias " + root
                + "; limit_rate 4k; }\n"
                  "    location = /moved/releases/latest.json { return 302 /releases/latest.json; }\n"
                  "    location = /insecure/releases/latest.json { return 302 "
                  "http://127.0.0.1:{HTTP_PORT}/releases/latest.json; }\n"
                  "    location /broken/ { return 500; }\n"
                  "    location = /empty/releases/latest.json { return 204; }\n"
                  "    location = /agent { return 200 \"$http_user_agent\"; }\n");
        ASSERT_TRUE(m_nginx->ok()) << read_whole(m_folder / "error.log");
    }

    std::string site(std::string const& name) const
    {
        return m_folder / ("site/" + name);
    }
    std::string url(std::string const& path) const
    {
        return m_nginx->secure_url() + path;
    }
    std::string plain_url(std::string const& path) const
    {
        return m_nginx->plain_url() + path;
    }
    std::string const& ca() const
    {
        return m_certificates->ca();
    }

    // Clients that trust the test CA, with the time-out asked for or a
    // shorter one.
    HttpAgentMaker trusting(std::optional<std::uint64_t> timeout = std::nullopt) const
    {
        std::string bundle = ca();
        // The bundle path is captured by value because the maker is called after this method has
        // returned.
        return [bundle, timeout](std::uint64_t asked) { return HttpAgent(timeout.value_or(asked), bundle, platform::Redirects::FollowSecure); };
    }

    std::string folder(std::string const& name) const
    {
        return m_folder.folder(name);
    }

private:
    TempFolder m_folder;
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<NginxServer> m_nginx;
};

}

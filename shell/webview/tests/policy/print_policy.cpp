// Prints the page's content-security policy for a media origin given as
// the only argument, so the front end's browser suites serve the page
// under the very policy the window sends.
#include "window/app_context.h"

#include <cstdio>
#include <span>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tarnwick-page-policy MEDIA_ORIGIN\n", stderr);
        return 2;
    }
    std::string const policy = tarnwick::webview::content_security_policy(argv[1], std::span<std::string_view const> {});
    std::puts(policy.c_str());
    return 0;
}

// open_link: a web link of a page opens in the person's browser; no other
// kind of link opens from here.

#include "commands/command_call.h"
#include "page/page_links.h"

namespace tarnwick::shell {

CommandTask open_link(CommandCall call)
{
    auto url = text_argument(call, "url");
    if (!url.ok())
        co_return url.error();
    auto scheme = link_scheme(url.value());
    if (!scheme || (*scheme != "http" && *scheme != "https"))
        co_return refusal("only web links open from here");
    // Handed on exactly as the page gave it: not trimmed, not re-encoded.
    auto opened = call.window->open_url(url.value());
    if (!opened.empty())
        co_return refusal(std::move(opened));
    co_return null_answer();
}

}

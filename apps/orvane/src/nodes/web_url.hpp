// A URL read the way a browser reads what is typed into its address bar (the WHATWG URL rules),
// for the URLs of the special schemes http, https, ws and wss, the only ones a node is ever
// served on. Reading one strips leading and trailing spaces and control characters, drops tabs
// and line breaks, takes a backslash for a slash, does without the two slashes after the scheme,
// drops an empty user name and password, decodes a percent-encoded host and writes it in lower
// case, drops the scheme's default port and resolves the "." and ".." segments of the path.
//
// Narrower than the rules in two points: a host outside ASCII, raw or percent-encoded, is not
// mapped through IDNA (`ascii_host` is false, the other parts as read); and a URL of any other
// scheme is only told apart as such (`special` false), not read further.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct WebUrl {
    std::string scheme;    // in lower case
    bool special = true;   // http, https, ws or wss; nothing below is read otherwise
    std::string username;  // percent-encoded as the rules write it; empty for none
    std::string password;
    std::string host;      // in lower case; an IPv4 address in dotted decimal, IPv6 in brackets
    bool ascii_host = true;
    std::optional<int> port;  // none for the scheme's default port
    std::string path;         // "/" at least
    std::optional<std::string> query;     // without the "?"
    std::optional<std::string> fragment;  // without the "#"

    // The URL as the rules write it out ("https://host/").
    std::string serialized() const;
};

// The URL, or none when the text is no absolute URL by the rules.
std::optional<WebUrl> parse_web_url(std::string_view text);

}  // namespace orvane

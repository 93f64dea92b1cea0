// The proxy variables (https_proxy, HTTPS_PROXY, all_proxy, no_proxy, ...): any text a user's
// environment holds. The input is cut at NUL bytes into a proxy setting, a no_proxy list and a
// destination host.
//
// What the connection code relies on: a setting either gives a scheme and a host or is refused
// as written (nothing silently goes direct); user information never stays in the proxy's text,
// which may be logged, and comes back as the Basic credentials of exactly that user and password;
// a plain proxy's text reads back as the same proxy; a no_proxy list excludes a destination by
// its entries alone, one entry at a time, without regard to ASCII case; the lookup of a
// destination takes the first variable set, in lower case before upper case, and no_proxy first.
#include <openssl/evp.h>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <map>

#include "fuzz_support.hpp"
#include "orvane/platform/system_proxy.hpp"

namespace {

using namespace orvane;
using platform::ProxyRoute;

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string decode_base64(std::string_view text) {
    std::string out(3 * (text.size() / 4) + 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    // EVP_DecodeBlock keeps the padding's zero bytes.
    std::size_t padding = 0;
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
    out.resize(out.size() >= padding ? out.size() - padding : 0);
    return out;
}

bool plain_host(std::string_view host) {
    if (host.empty()) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':';
        if (!ok) return false;
    }
    return true;
}

void check_setting(std::string_view setting) {
    const ProxyRoute route = platform::parse_proxy_setting(setting);
    if (route.scheme.empty()) {
        fuzz::check(route.host.empty() && !route.port && !route.authorization, "a refused setting carries nothing");
        return;
    }
    for (const char c : route.scheme) fuzz::check(!(c >= 'A' && c <= 'Z'), "the scheme is in lower case");

    // The user information the setting carries, read independently.
    std::string text(setting);
    while (!text.empty() && std::string_view(" \t\r\n\f\v").find(text.front()) != std::string_view::npos) text.erase(0, 1);
    while (!text.empty() && std::string_view(" \t\r\n\f\v").find(text.back()) != std::string_view::npos) text.pop_back();
    if (text.find("://") == std::string::npos) text = "http://" + text;
    const auto url = boost::urls::parse_uri(text);
    fuzz::check(url.has_value() && url->has_authority(), "a route comes from a setting with an authority");
    if (url->has_userinfo()) {
        fuzz::check(route.authorization.has_value() && route.authorization->starts_with("Basic "),
                    "user information becomes Basic credentials");
        fuzz::check(decode_base64(std::string_view(*route.authorization).substr(6)) ==
                        std::string(url->user()) + ":" + std::string(url->password()),
                    "the credentials are the setting's user and password, decoded");
    } else {
        fuzz::check(!route.authorization, "no credentials without user information");
    }
    // The proxy's text is made of the scheme, the host and the port alone.
    const bool ipv6 = route.host.find(':') != std::string::npos;
    const std::string bare = route.scheme + "://" + (ipv6 ? "[" + route.host + "]" : route.host) +
                             (route.port ? ":" + std::to_string(*route.port) : std::string());
    fuzz::check(route.uri == bare, "the proxy's text holds no user information");
    // A plain name or an IPv6 address, as written (a percent-encoded host can decode to anything,
    // which no proxy is called: "%3127.0.0.1x" decodes to a name that reads back as an address).
    const auto written_host = url->encoded_host();
    const std::string_view host_as_written(written_host.data(), written_host.size());
    const bool plain = url->host_type() == boost::urls::host_type::ipv6 ||
                       (plain_host(host_as_written) && plain_host(route.host) &&
                        route.host.find(':') == std::string::npos);
    if (plain) {
        ProxyRoute again = platform::parse_proxy_setting(route.uri);
        ProxyRoute expected = route;
        expected.authorization.reset();
        fuzz::check(again == expected, "a plain proxy's text reads back as the same proxy");
    }
}

void check_no_proxy(std::string_view list, std::string_view host, std::uint16_t port) {
    const bool matches = platform::no_proxy_matches(list, host, port);
    fuzz::check(platform::no_proxy_matches(upper(list), upper(host), port) == matches, "ASCII case changes nothing");
    // Entries are independent: a list excludes what any of its entries excludes.
    fuzz::check(platform::no_proxy_matches(std::string(list) + ",*", host, port), "an added * excludes everything");
    fuzz::check(!matches || platform::no_proxy_matches(std::string(list) + ", other.invalid", host, port),
                "an added entry takes no exclusion away");
    fuzz::check(!matches || platform::no_proxy_matches("other.invalid " + std::string(list), host, port),
                "an entry in front takes no exclusion away");
    // A name (one with a letter, so not an address) as an entry of its own.
    const bool name = plain_host(host) && host.find(':') == std::string_view::npos && host.front() != '.' &&
                      host.back() != '.' && host.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
    if (name) {
        fuzz::check(platform::no_proxy_matches(host, host, port), "a name excludes itself");
        fuzz::check(platform::no_proxy_matches(host, "www." + std::string(host), port), "a name excludes its subdomains");
        fuzz::check(platform::no_proxy_matches(std::string(host) + ":" + std::to_string(port), host, port),
                    "a name with the port excludes that port");
    }
}

void check_lookup(std::string_view setting, std::string_view list, std::string_view host) {
    if (!plain_host(host) || host.find(':') != std::string_view::npos) return;
    const std::string destination = "https://" + std::string(host) + ":8443/";
    // Boost.URL 1.81 reads "127.0.0.1x" as the address 127.0.0.1 and a path; the lookup takes
    // the host as the URL reader gives it, so the test does too.
    const auto parsed = boost::urls::parse_uri(destination);
    if (!parsed || parsed->host_address() != host) return;
    const auto lookup = [&](std::map<std::string, std::string, std::less<>> variables) {
        return platform::EnvironmentSystemProxy(std::make_shared<platform::MapEnvironment>(std::move(variables)))
            .lookup(destination);
    };
    const bool excluded = platform::no_proxy_matches(list, host, 8443);
    const bool set = std::string(setting).find_first_not_of(" \t\r\n\f\v") != std::string::npos;
    const bool list_set = std::string(list).find_first_not_of(" \t\r\n\f\v") != std::string::npos;
    const auto chosen = lookup({{"https_proxy", std::string(setting)}, {"HTTPS_PROXY", "http://upper.invalid:1"},
                                {"no_proxy", std::string(list)}});
    if (!set) {
        fuzz::check(chosen == (list_set && excluded ? std::nullopt : lookup({{"HTTPS_PROXY", "http://upper.invalid:1"}})),
                    "an empty variable counts as unset");
    } else if (list_set && excluded) {
        fuzz::check(!chosen, "an excluded destination goes direct");
    } else {
        fuzz::check(chosen == platform::parse_proxy_setting(setting), "the lower-case variable wins");
    }
    fuzz::check(!lookup({{"http_proxy", std::string(setting)}}), "an https destination ignores http_proxy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Environment variables are short; a long one is nothing new to these readers.
    if (size > 8192) return 0;
    const std::vector<std::string> pieces = fuzz::split_at_nul(fuzz::as_text(data, size));
    const std::string& setting = pieces[0];
    const std::string list = pieces.size() > 1 ? pieces[1] : std::string();
    const std::string host = pieces.size() > 2 ? pieces[2] : std::string("svc.example");
    const std::uint16_t port = static_cast<std::uint16_t>(size * 131 % 65536);
    check_setting(setting);
    check_no_proxy(list, host, port);
    check_lookup(setting, list, host);
    return 0;
}

// A value of ORVANE_SERVER_URL (an environment variable: the input up to its first NUL byte,
// none when it is not UTF-8) through the account service's address check under the release and
// the development tables, and what the program builds from an accepted address: the request
// URLs, as the HTTP client parses them to connect, and the web page address.
//
// Promises: the release table accepts only the official origin, and every request it leads to
// goes to that host over HTTPS on port 443; the development table accepts at least as much, the
// same way, and sends nothing in clear but to a loopback host; requests and pages stay on the
// accepted address's origin; a refusal is one of the fixed texts.
#include <array>
#include <optional>

#include "account/account_texts.hpp"
#include "account/official_origins.hpp"
#include "account/service_url.hpp"
#include "fuzz_support.hpp"
#include "orvane/core/net/types.hpp"
#include "orvane/core/utf8.hpp"

namespace {

using namespace orvane;

constexpr std::array<std::string_view, 4> kRequestPaths = {"/v1/auth/refresh", "/v1/me", "/v1/service-nodes",
                                                           "/account/recharge"};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The URLs the program builds on an accepted `base`, as the HTTP client reads them.
void check_accepted(const std::string& base, bool release) {
    const auto origin = url_origin(base);
    fuzz::check(origin.has_value(), "an accepted address has an origin");
    if (release) fuzz::check(*origin == kOfficialAccountOrigin, "the release table accepts only the official origin");

    for (const std::string_view path : kRequestPaths) {
        const auto joined = join_service_url(base, path);
        fuzz::check(joined.has_value(), "every request URL can be built on an accepted address");
        fuzz::check(url_origin(*joined) == origin, "a request stays on the accepted address's origin");
        const auto url = net::parse_net_url(*joined);
        fuzz::check(url.has_value(), "the HTTP client can read every request URL");
        if (release) {
            fuzz::check(url->scheme == net::UrlScheme::Https && url->port == 443 &&
                            equals_ignoring_ascii_case(url->host, "account.orvane.example"),
                        "a release request goes to the official host over HTTPS on port 443");
        } else {
            fuzz::check(url->scheme == net::UrlScheme::Https || url->scheme == net::UrlScheme::Http,
                        "requests are HTTP or HTTPS");
            fuzz::check(net::check_plain_text_allowed(*url).has_value(), "nothing travels in clear beyond this machine");
        }
    }
    for (const bool english : {false, true}) {
        const auto page = service_page_url(base, english, std::nullopt);
        fuzz::check(page.has_value(), "the guide page can be built on an accepted address");
        fuzz::check(url_origin(*page) == origin, "the guide page stays on the accepted address's origin");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);
    text = text.substr(0, text.find('\0'));
    const std::optional<std::string_view> value =
        utf8::is_valid(text) ? std::optional<std::string_view>(text) : std::nullopt;

    const auto release = select_server_url(value, kReleaseServerUrlRules);
    const auto development = select_server_url(value, kDevelopmentServerUrlRules);
    if (release) {
        check_accepted(*release, true);
        fuzz::check(development && *development == *release, "the development table accepts what the release one does");
    } else {
        fuzz::check(release.error() == account_text::kServerUrlInvalid ||
                        release.error() == account_text::kOfficialServiceOnly,
                    "a release refusal says the address is invalid or not the official one");
    }
    if (development) {
        check_accepted(*development, false);
    } else {
        fuzz::check(development.error() == account_text::kServerUrlInvalid ||
                        development.error() == account_text::kOfficialServiceOnly ||
                        development.error() == account_text::kHttpsRequired,
                    "a development refusal is one of the fixed texts");
    }
    return 0;
}

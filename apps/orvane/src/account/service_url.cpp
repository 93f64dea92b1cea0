#include "account/service_url.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <fmt/format.h>

#include "account/account_texts.hpp"
#include "account/official_origins.hpp"
#include "orvane/core/net/types.hpp"

namespace orvane {
namespace {

namespace urls = boost::urls;

std::string_view trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return std::nullopt;
}

std::optional<std::string> origin_of(const urls::url_view& url) {
    if (!url.has_authority() || url.encoded_host().empty()) return std::nullopt;
    const std::string scheme = lower(url.scheme());
    std::string host = lower(url.encoded_host_address());
    if (url.host_type() == urls::host_type::ipv6) host = "[" + host + "]";
    std::string origin = fmt::format("{}://{}", scheme, host);
    if (url.has_port() && !url.port().empty()) {
        const auto fallback = default_port(scheme);
        if (!fallback || url.port_number() != *fallback) origin += fmt::format(":{}", url.port_number());
    }
    return origin;
}

}  // namespace

const ServerUrlRules& build_server_url_rules() {
#ifdef ORVANE_RELEASE
    return kReleaseServerUrlRules;
#else
    return kDevelopmentServerUrlRules;
#endif
}

AccountResult<std::string> select_server_url(std::optional<std::string_view> value, const ServerUrlRules& rules) {
    const std::string_view text = value ? trim(*value) : std::string_view();
    if (text.empty()) return std::string(kOfficialAccountOrigin);
    const auto parsed = urls::parse_uri(text);
    if (!parsed) return fail(account_text::owned(account_text::kServerUrlInvalid));
    const urls::url_view url = *parsed;
    const auto origin = origin_of(url);
    const auto official = url_origin(kOfficialAccountOrigin);
    const std::string scheme = lower(url.scheme());
    const bool plain_parts = !url.has_userinfo() && !url.has_query() && !url.has_fragment();
    // An address the rules take must also be one the HTTP client connects to as written: a URL
    // reader that reads "http://127.0.0.1.example.com/" as host 127.0.0.1, or a host name the
    // client refuses, would otherwise send every request elsewhere or nowhere.
    const auto accept = [&]() -> AccountResult<std::string> {
        if (!net::parse_net_url(text)) return fail(account_text::owned(account_text::kServerUrlInvalid));
        return std::string(text);
    };
    if (origin && plain_parts) {
        if (origin == official) return accept();
        if (rules.any_https_origin && scheme == "https") return accept();
        if (rules.loopback_http && scheme == "http") {
            if (net::is_loopback_host(url.encoded_host_address())) return accept();
            return fail(account_text::owned(account_text::kHttpsRequired));
        }
    }
    return fail(account_text::owned(account_text::kOfficialServiceOnly));
}

std::optional<std::string> url_origin(std::string_view url) {
    const auto parsed = urls::parse_uri(url);
    if (!parsed) return std::nullopt;
    return origin_of(*parsed);
}

AccountResult<std::string> join_service_url(std::string_view base_url, std::string_view path) {
    const auto base = urls::parse_absolute_uri(base_url);
    const auto reference = urls::parse_relative_ref(path);
    if (!base || !reference) return fail(account_text::owned(account_text::kServiceUrlInvalid));
    urls::url joined;
    if (!urls::resolve(*base, *reference, joined)) return fail(account_text::owned(account_text::kServiceUrlInvalid));
    return std::string(joined.buffer());
}

AccountResult<std::string> service_page_url(std::string_view base_url, bool english_ui,
                                            std::optional<std::string_view> fragment) {
    const auto base = urls::parse_absolute_uri(base_url);
    if (!base) return fail(account_text::owned(account_text::kServicePageUrlInvalid));
    urls::url page;
    if (!urls::resolve(*base, urls::parse_relative_ref("/guides/api-keys").value(), page)) {
        return fail(account_text::owned(account_text::kServicePageUrlInvalid));
    }
    page.params().append({"lang", english_ui ? "en" : "zh"});
    if (fragment) {
        page.set_fragment(*fragment);
    } else {
        page.remove_fragment();
    }
    return std::string(page.buffer());
}

}  // namespace orvane

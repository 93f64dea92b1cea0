// The account service's address: which ORVANE_SERVER_URL values a build accepts, the origin
// text, and the URLs of requests and web pages resolved against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "account/account_state.hpp"

namespace orvane {

// What a build accepts in ORVANE_SERVER_URL beyond the official origin (optionally with a path).
// One validator checks both tables, so the development build runs the same code as the release.
struct ServerUrlRules {
    // Any https origin.
    bool any_https_origin = false;
    // Plain http, but only to a loopback host ("localhost", 127.0.0.0/8, ::1).
    bool loopback_http = false;
};
inline constexpr ServerUrlRules kReleaseServerUrlRules{};
inline constexpr ServerUrlRules kDevelopmentServerUrlRules{.any_https_origin = true, .loopback_http = true};
// The table of this build's flavour.
const ServerUrlRules& build_server_url_rules();

// The base URL to use for a value of ORVANE_SERVER_URL (none: unset or not valid UTF-8).
// Surrounding white space is trimmed; empty means the official origin. Fails with
// "ORVANE_SERVER_URL 无效" (not a URL, or one the HTTP client would not connect to as written), "Orvane 服务必须使用 HTTPS；本机 loopback 例外仅限开发构建"
// (plain http to another host, where loopback http is allowed) or
// "正式客户端仅信任官方 Orvane 服务；自定义地址仅限开发构建" (anything else not accepted: another
// scheme or host, user information, a query, a fragment, another port).
AccountResult<std::string> select_server_url(std::optional<std::string_view> value, const ServerUrlRules& rules);

// The ASCII serialization of an absolute URL's origin: scheme, "://", host (lower case, IPv6 in
// brackets) and ":port" unless it is the scheme's default. None when the URL has no host.
std::optional<std::string> url_origin(std::string_view url);

// `path` (starting with "/") resolved against `base_url`; "服务地址无效" when it cannot be.
AccountResult<std::string> join_service_url(std::string_view base_url, std::string_view path);

// The API-key guide page: "/guides/api-keys" resolved against the base, with lang=en or lang=zh
// and the fragment when given; "服务网页地址无效" when it cannot be built.
AccountResult<std::string> service_page_url(std::string_view base_url, bool english_ui,
                                            std::optional<std::string_view> fragment);

}  // namespace orvane

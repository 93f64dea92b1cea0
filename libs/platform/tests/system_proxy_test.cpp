#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvane/platform/system_proxy.hpp"

namespace orvane::platform {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

std::optional<std::string> proxy_uri_for(const Vars& vars, const std::string& destination) {
    const EnvironmentSystemProxy proxy(std::make_shared<MapEnvironment>(vars));
    const auto route = proxy.lookup(destination);
    if (!route) return std::nullopt;
    return route->uri;
}

TEST(EnvironmentSystemProxy, PicksTheVariableForTheDestinationsScheme) {
    struct Case {
        const char* name;
        Vars vars;
        std::string destination;
        std::optional<std::string> uri;
    };
    const Case cases[] = {
        {"nothing set", {}, "https://svc.test:443/", std::nullopt},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://10.0.0.1:3128"}}, "https://svc.test:443/", "http://10.0.0.1:3128"},
        {"https_proxy before HTTPS_PROXY",
         {{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:2"}},
         "https://svc.test:443/",
         "http://lower:1"},
        {"an empty lower-case variable counts as unset",
         {{"https_proxy", "  "}, {"HTTPS_PROXY", "http://upper:2"}},
         "https://svc.test:443/",
         "http://upper:2"},
        {"ALL_PROXY when no HTTPS_PROXY", {{"ALL_PROXY", "http://all:3"}}, "https://svc.test:443/", "http://all:3"},
        {"all_proxy in lower case", {{"all_proxy", "http://all:3"}}, "https://svc.test:443/", "http://all:3"},
        {"HTTPS_PROXY before ALL_PROXY",
         {{"ALL_PROXY", "http://all:3"}, {"HTTPS_PROXY", "http://tls:4"}},
         "https://svc.test:443/",
         "http://tls:4"},
        {"wss counts as https", {{"HTTPS_PROXY", "http://tls:4"}}, "wss://svc.test/x", "http://tls:4"},
        {"HTTPS_PROXY does not serve http", {{"HTTPS_PROXY", "http://tls:4"}}, "http://svc.test:80/", std::nullopt},
        {"HTTP_PROXY serves http", {{"HTTP_PROXY", "http://plain:5"}}, "http://svc.test:80/", "http://plain:5"},
        {"other schemes go direct", {{"ALL_PROXY", "http://all:3"}}, "ftp://svc.test/", std::nullopt},
        {"no scheme means http", {{"HTTPS_PROXY", "proxy.corp:3128"}}, "https://svc.test:443/", "http://proxy.corp:3128"},
        {"a socks proxy is reported as such",
         {{"ALL_PROXY", "socks5://127.0.0.1:1080"}},
         "https://svc.test:443/",
         "socks5://127.0.0.1:1080"},
        {"user information stays out of the uri",
         {{"HTTPS_PROXY", "http://ann:secret@proxy.corp:8080"}},
         "https://svc.test:443/",
         "http://proxy.corp:8080"},
        {"an IPv6 proxy keeps its brackets", {{"HTTPS_PROXY", "http://[fd00::1]:3128"}}, "https://svc.test/",
         "http://[fd00::1]:3128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proxy_uri_for(c.vars, c.destination), c.uri);
    }
}

TEST(EnvironmentSystemProxy, NoProxyExcludesDestinations) {
    const Vars base{{"HTTPS_PROXY", "http://10.0.0.1:3128"}};
    struct Case {
        std::string no_proxy;
        std::string destination;
        bool direct;
    };
    const Case cases[] = {
        {"svc.test", "https://svc.test:443/", true},
        {"svc.test", "https://api.svc.test:443/", true},
        {".svc.test", "https://api.svc.test/", true},
        {"*.svc.test", "https://api.svc.test/", true},
        {"svc.test", "https://notsvc.test/", false},
        {"SVC.TEST", "https://svc.test/", true},
        {"other.test, svc.test", "https://svc.test/", true},
        {"other.test svc.test", "https://svc.test/", true},
        {"*", "https://anything.example/", true},
        {"svc.test:8443", "https://svc.test/", false},
        {"svc.test:8443", "https://svc.test:8443/", true},
        {"10.1.2.3", "https://10.1.2.3/", true},
        {"10.1.2.3", "https://10.1.2.4/", false},
        {"10.0.0.0/8", "https://10.200.3.4/", true},
        {"10.0.0.0/8", "https://11.0.0.1/", false},
        {"fd00::/8", "https://[fd12::1]/", true},
        {"[fd00::1]:443", "https://[fd00::1]/", true},
        {"::1", "https://[::1]/", true},
        {"", "https://svc.test/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.no_proxy + " / " + c.destination);
        Vars vars = base;
        vars["NO_PROXY"] = c.no_proxy;
        EXPECT_EQ(!proxy_uri_for(vars, c.destination).has_value(), c.direct);
    }
    // no_proxy in lower case takes precedence over NO_PROXY.
    Vars vars = base;
    vars["no_proxy"] = "svc.test";
    vars["NO_PROXY"] = "other.test";
    EXPECT_FALSE(proxy_uri_for(vars, "https://svc.test/"));
    EXPECT_TRUE(proxy_uri_for(vars, "https://other.test/"));
}

TEST(ParseProxySetting, ReadsSchemeHostPortAndCredentials) {
    const ProxyRoute plain = parse_proxy_setting("http://proxy.corp");
    EXPECT_EQ(plain.scheme, "http");
    EXPECT_EQ(plain.host, "proxy.corp");
    EXPECT_EQ(plain.port, std::nullopt);  // the tunnel then uses 80
    EXPECT_EQ(plain.authorization, std::nullopt);

    // Percent-encoded user information is decoded before it is encoded as a Basic credential.
    const ProxyRoute with_user = parse_proxy_setting(" HTTP://ann%40corp:p%3Ass@Proxy.Corp:3128/ ");
    EXPECT_EQ(with_user.scheme, "http");
    EXPECT_EQ(with_user.port, std::optional<std::uint16_t>(3128));
    EXPECT_EQ(with_user.authorization, "Basic " + std::string("YW5uQGNvcnA6cDpzcw=="));  // ann@corp:p:ss
    EXPECT_EQ(with_user.uri.find("ann"), std::string::npos);

    const ProxyRoute v6 = parse_proxy_setting("http://[::1]:8080");
    EXPECT_EQ(v6.host, "::1");

    // A setting that does not parse stays visible instead of sending traffic direct.
    const ProxyRoute broken = parse_proxy_setting("http://proxy:99999");
    EXPECT_EQ(broken.scheme, "");
    EXPECT_EQ(broken.uri, "http://proxy:99999");
}

TEST(FixedSystemProxy, AnswersTheSameForEveryDestination) {
    const FixedSystemProxy none;
    EXPECT_FALSE(none.lookup("https://svc.test/"));
    const FixedSystemProxy fixed(parse_proxy_setting("http://127.0.0.1:3128"));
    EXPECT_EQ(fixed.lookup("https://a.test/")->port, std::optional<std::uint16_t>(3128));
}

}  // namespace
}  // namespace orvane::platform

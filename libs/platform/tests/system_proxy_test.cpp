#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "orvane/platform/system_proxy.hpp"
#include "orvane/platform/temporary_folder.hpp"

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

using Mode = DesktopProxySettings::Mode;

DesktopProxySettings manual_desktop() {
    DesktopProxySettings settings;
    settings.mode = Mode::Manual;
    settings.http = {.scheme = "http", .host = "plain.corp", .port = 8080, .user = std::nullopt, .password = {}};
    settings.https = {.scheme = "http", .host = "tls.corp", .port = 3128, .user = std::nullopt, .password = {}};
    settings.ignore_hosts = {"localhost", "127.0.0.0/8", "::1", "*.intra.corp"};
    return settings;
}

TEST(DesktopProxyRoute, TheServerOfTheDestinationsSchemeUnlessTheListExcludesIt) {
    struct Case {
        const char* name;
        DesktopProxySettings settings;
        std::string destination;
        std::optional<std::string> uri;
    };
    DesktopProxySettings none = manual_desktop();
    none.mode = Mode::None;
    DesktopProxySettings automatic = manual_desktop();
    automatic.mode = Mode::Automatic;
    DesktopProxySettings socks_only = manual_desktop();
    socks_only.https.host.clear();
    socks_only.socks = {.scheme = "socks", .host = "socks.corp", .port = 1080, .user = std::nullopt, .password = {}};
    DesktopProxySettings reversed = manual_desktop();
    reversed.ignore_hosts = {"svc.test"};
    reversed.ignore_hosts_reversed = true;
    DesktopProxySettings no_port = manual_desktop();
    no_port.https.port = 0;
    const Case cases[] = {
        {"no proxy", none, "https://svc.test:443/", std::nullopt},
        {"a script is not evaluated", automatic, "https://svc.test:443/", std::nullopt},
        {"https takes the https server", manual_desktop(), "https://svc.test:443/", "http://tls.corp:3128"},
        {"wss takes the https server", manual_desktop(), "wss://svc.test/x", "http://tls.corp:3128"},
        {"http takes the http server", manual_desktop(), "http://svc.test:80/", "http://plain.corp:8080"},
        {"a subdomain of an ignored suffix", manual_desktop(), "https://a.intra.corp/", std::nullopt},
        {"an ignored network", manual_desktop(), "https://127.0.0.9/", std::nullopt},
        {"no https server: the SOCKS one, which the tunnel refuses", socks_only, "https://svc.test/",
         "socks://socks.corp:1080"},
        {"a reversed list: a listed host takes the proxy", reversed, "https://svc.test/", "http://tls.corp:3128"},
        {"a reversed list: any other goes direct", reversed, "https://other.test/", std::nullopt},
        {"no port: the tunnel's default", no_port, "https://svc.test/", "http://tls.corp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = desktop_proxy_route(c.settings, c.destination);
        EXPECT_EQ(route ? std::optional<std::string>(route->uri) : std::nullopt, c.uri);
    }
    DesktopProxySettings with_user = manual_desktop();
    with_user.https.user = "ann";
    with_user.https.password = "p:ss";
    const auto route = desktop_proxy_route(with_user, "https://svc.test/");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->authorization, "Basic YW5uOnA6c3M=");  // ann:p:ss
    EXPECT_EQ(route->uri.find("ann"), std::string::npos);
}

// The variables decide where one applies to the destination; the desktop's setting, read afresh
// at every lookup, decides the rest.
TEST(DesktopSystemProxy, TheVariablesFirstThenTheDesktopReadAtEveryLookup) {
    auto desktop = std::make_shared<std::optional<DesktopProxySettings>>(manual_desktop());
    int reads = 0;
    const auto proxy_with = [&](Vars vars) {
        return DesktopSystemProxy(std::make_shared<MapEnvironment>(std::move(vars)), [desktop, &reads] {
            ++reads;
            return *desktop;
        });
    };
    const auto uri = [](const std::optional<ProxyRoute>& route) {
        return route ? std::optional<std::string>(route->uri) : std::nullopt;
    };
    EXPECT_EQ(uri(proxy_with({}).lookup("https://svc.test/")), "http://tls.corp:3128");
    EXPECT_EQ(uri(proxy_with({{"HTTPS_PROXY", "http://env:1"}}).lookup("https://svc.test/")), "http://env:1");
    EXPECT_EQ(uri(proxy_with({{"ALL_PROXY", "socks5://env:2"}}).lookup("https://svc.test/")), "socks5://env:2");
    // NO_PROXY alone: it excludes what it names, and the desktop decides the rest.
    EXPECT_EQ(uri(proxy_with({{"NO_PROXY", "svc.test"}}).lookup("https://svc.test/")), std::nullopt);
    EXPECT_EQ(uri(proxy_with({{"NO_PROXY", "svc.test"}}).lookup("https://other.test/")), "http://tls.corp:3128");
    // A variable for http only leaves https destinations to the desktop.
    EXPECT_EQ(uri(proxy_with({{"HTTP_PROXY", "http://env:3"}}).lookup("https://svc.test/")), "http://tls.corp:3128");

    // Switched off, and gone: the next lookup goes direct.
    const auto program = proxy_with({});
    const int before = reads;
    desktop->value().mode = Mode::None;
    EXPECT_EQ(uri(program.lookup("https://svc.test/")), std::nullopt);
    desktop->reset();
    EXPECT_EQ(uri(program.lookup("https://svc.test/")), std::nullopt);
    desktop->emplace(manual_desktop());
    EXPECT_EQ(uri(program.lookup("https://svc.test/")), "http://tls.corp:3128");
    EXPECT_EQ(reads - before, 3);
}

TEST(HttpProxyFor, TheTunnelOfAnHttpsRequestOrWhyThereIsNone) {
    const FixedSystemProxy http(parse_proxy_setting("http://ann:pw@proxy.corp:3128"));
    const auto tunnel = http_proxy_for(&http, "https://account.test/v1/me");
    ASSERT_TRUE(tunnel);
    ASSERT_TRUE(tunnel->has_value());
    EXPECT_EQ((*tunnel)->host, "proxy.corp");
    EXPECT_EQ((*tunnel)->port, 3128);
    EXPECT_EQ((*tunnel)->authorization, "Basic YW5uOnB3");
    // Loopback always goes direct; so does a request with no lookup at all.
    EXPECT_FALSE(http_proxy_for(&http, "https://127.0.0.1:4443/v1/me")->has_value());
    EXPECT_FALSE(http_proxy_for(&http, "http://localhost:8080/")->has_value());
    EXPECT_FALSE(http_proxy_for(nullptr, "https://account.test/")->has_value());

    const FixedSystemProxy socks(parse_proxy_setting("socks5://127.0.0.1:1080"));
    const auto refused = http_proxy_for(&socks, "https://account.test/v1/me");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().stage, net::NetStage::Proxy);
    EXPECT_EQ(refused.error().display(),
              "HTTPS requests require an HTTP CONNECT proxy; configure the VPN HTTP/HTTPS proxy");
}

// GNOME's setting as GSettings keeps it: the test writes it through the settings API into the
// in-memory store of this process, and every read sees the store as it is then.
TEST(DesktopProxySettingsStore, ReadsGnomesSettingThroughGSettingsAfreshAtEveryRead) {
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "the GNOME proxy schema (gsettings-desktop-schemas) is not installed";
    g_settings_schema_unref(schema);
    const MapEnvironment gnome(Vars{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}});

    const auto unset = read_desktop_proxy_settings(gnome);
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->mode, Mode::None);

    GSettings* settings = g_settings_new("org.gnome.system.proxy");
    GSettings* http = g_settings_get_child(settings, "http");
    GSettings* https = g_settings_get_child(settings, "https");
    GSettings* socks = g_settings_get_child(settings, "socks");
    ASSERT_TRUE(g_settings_set_string(settings, "mode", "manual"));
    const gchar* const ignore[] = {"localhost", "*.intra.corp", nullptr};
    ASSERT_TRUE(g_settings_set_strv(settings, "ignore-hosts", ignore));
    ASSERT_TRUE(g_settings_set_string(http, "host", "proxy.corp"));
    ASSERT_TRUE(g_settings_set_int(http, "port", 3128));
    ASSERT_TRUE(g_settings_set_boolean(http, "use-authentication", TRUE));
    ASSERT_TRUE(g_settings_set_string(http, "authentication-user", "ann"));
    ASSERT_TRUE(g_settings_set_string(http, "authentication-password", "pw"));
    ASSERT_TRUE(g_settings_set_string(https, "host", "proxy.corp"));
    ASSERT_TRUE(g_settings_set_int(https, "port", 3128));
    ASSERT_TRUE(g_settings_set_string(socks, "host", "socks.corp"));
    ASSERT_TRUE(g_settings_set_int(socks, "port", 1080));

    const auto manual = read_desktop_proxy_settings(gnome);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->mode, Mode::Manual);
    EXPECT_EQ(manual->ignore_hosts, (std::vector<std::string>{"localhost", "*.intra.corp"}));
    EXPECT_EQ(manual->https.host, "proxy.corp");
    EXPECT_EQ(manual->https.port, 3128);
    // The HTTP proxy's credential serves the HTTPS proxy on the same server.
    EXPECT_EQ(manual->https.user, std::optional<std::string>("ann"));
    EXPECT_EQ(manual->socks.scheme, "socks");
    const auto route = desktop_proxy_route(*manual, "https://svc.test/");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->uri, "http://proxy.corp:3128");
    EXPECT_EQ(route->authorization, "Basic YW5uOnB3");
    EXPECT_FALSE(desktop_proxy_route(*manual, "https://a.intra.corp/"));

    ASSERT_TRUE(g_settings_set_string(settings, "mode", "none"));
    EXPECT_EQ(read_desktop_proxy_settings(gnome)->mode, Mode::None);
    g_object_unref(socks);
    g_object_unref(https);
    g_object_unref(http);
    g_object_unref(settings);
}

// KDE's setting as kioslaverc keeps it, read when XDG_CURRENT_DESKTOP names KDE.
TEST(DesktopProxySettingsStore, ReadsKdesSettingFromItsConfigurationFile) {
    auto folder = make_temporary_folder("orvane-kde-proxy-");
    ASSERT_TRUE(folder);
    const MapEnvironment kde(Vars{{"XDG_CURRENT_DESKTOP", "KDE"}, {"XDG_CONFIG_HOME", folder->string()}});
    EXPECT_FALSE(read_desktop_proxy_settings(kde)) << "no file: no setting";

    std::ofstream(*folder / "kioslaverc") << "[Proxy Settings]\n"
                                             "NoProxyFor=localhost, .intra.corp\n"
                                             "ProxyType=1\n"
                                             "ReversedException=false\n"
                                             "httpProxy=http://plain.corp 8080\n"
                                             "httpsProxy=http://ann:pw@tls.corp:3128\n"
                                             "socksProxy=socks://socks.corp:1080\n";
    const auto manual = read_desktop_proxy_settings(kde);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->mode, Mode::Manual);
    EXPECT_EQ(manual->ignore_hosts, (std::vector<std::string>{"localhost", ".intra.corp"}));
    EXPECT_EQ(manual->http.host, "plain.corp");
    EXPECT_EQ(manual->http.port, 8080);
    const auto route = desktop_proxy_route(*manual, "https://svc.test/");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->uri, "http://tls.corp:3128");
    EXPECT_EQ(route->authorization, "Basic YW5uOnB3");
    EXPECT_FALSE(desktop_proxy_route(*manual, "https://a.intra.corp/"));

    std::ofstream(*folder / "kioslaverc") << "[Proxy Settings]\nProxyType=0\nhttpsProxy=http://tls.corp:3128\n";
    EXPECT_EQ(read_desktop_proxy_settings(kde)->mode, Mode::None);
    std::filesystem::remove_all(*folder);
}

TEST(FixedSystemProxy, AnswersTheSameForEveryDestination) {
    const FixedSystemProxy none;
    EXPECT_FALSE(none.lookup("https://svc.test/"));
    const FixedSystemProxy fixed(parse_proxy_setting("http://127.0.0.1:3128"));
    EXPECT_EQ(fixed.lookup("https://a.test/")->port, std::optional<std::uint16_t>(3128));
}

}  // namespace
}  // namespace orvane::platform

// URL checks, loopback detection, ORVANE_TEST_RESOLVE parsing and error texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/net/types.hpp"

namespace orvane::net {
namespace {

TEST(NetUrl, ParsesSchemesHostsPortsAndTargets) {
    struct Case {
        const char* url;
        UrlScheme scheme;
        // An IPv6 host is stored without its brackets.
        const char* host;
        std::uint16_t port;
        // The path and query as written, with percent escapes left alone. The fragment is dropped,
        // and an empty path becomes "/".
        const char* target;
        // Leaves out the port when it is the scheme's default, even if the URL spelled it out, and
        // puts the brackets back around an IPv6 host.
        const char* host_header;
    };
    const Case cases[] = {
        {"https://svc.test/v1/x?y=1#frag", UrlScheme::Https, "svc.test", 443, "/v1/x?y=1", "svc.test"},
        {"http://127.0.0.1:8080", UrlScheme::Http, "127.0.0.1", 8080, "/", "127.0.0.1:8080"},
        {"wss://[::1]:8443/ws", UrlScheme::Wss, "::1", 8443, "/ws", "[::1]:8443"},
        {"ws://localhost/a%20b", UrlScheme::Ws, "localhost", 80, "/a%20b", "localhost"},
        {"HTTPS://Svc.Test:443/", UrlScheme::Https, "Svc.Test", 443, "/", "Svc.Test"},
        {"wss://realtime.example.com/v1?model=a&x=%2F", UrlScheme::Wss, "realtime.example.com", 443,
         "/v1?model=a&x=%2F", "realtime.example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = parse_net_url(c.url);
        ASSERT_TRUE(url) << url.error().display();
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->target, c.target);
        EXPECT_EQ(url->host_header(), c.host_header);
    }
}

// All of these fail with the same stage and kind, so callers can treat any unusable URL alike. A
// port must lie between 1 and 65535, and a host that starts like an IPv4 address but goes on as a
// name is refused.
TEST(NetUrl, RejectsWhatTheClientsCannotSafelyUse) {
    const char* cases[] = {
        "ftp://svc.test/",            // scheme
        "https:///path",              // no host
        "https://user:pw@svc.test/",  // credentials in the URL
        "https://svc.test:0/",        // port 0
        "https://svc.test:70000/",    // port out of range
        "https://svc.test:/",         // empty port
        "not a url",                  //
        "//svc.test/path",            // relative
        "https://bad%20host/",        // not a host name
        "http://127.0.0.1.example.com/",  // a name that begins like an address
        "wss://10.0.0.1.evil.test:8443/ws",
        "",                           //
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto url = parse_net_url(text);
        ASSERT_FALSE(url);
        EXPECT_EQ(url.error().stage, NetStage::Url);
        EXPECT_EQ(url.error().kind, NetErrorKind::NotAllowed);
    }
}

TEST(NetUrl, LoopbackHostsAreRecognisedStrictly) {
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {
        {"localhost", true},
        {"LocalHost", true},
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"[::1]", true},
        {"::1", true},
        {"128.0.0.1", false},
        {"0.0.0.0", false},
        {"::ffff:127.0.0.1", false},
        {"localhost.example", false},
        {"127.0.0.1.nip.io", false},
        {"0x7f.0.0.1", false},
        {"", false},
        {"::", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(is_loopback_host(c.host), c.loopback);
    }
}

TEST(NetUrl, PlainTextIsAllowedOnlyToLoopbackHosts) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9000/", true}, {"ws://localhost:9000/", true}, {"ws://[::1]:9000/", true},
        {"https://example.com/", true},   {"wss://example.com/", true},   {"http://example.com/", false},
        {"ws://10.0.0.1/", false},        {"http://svc.test:80/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = parse_net_url(c.url);
        ASSERT_TRUE(url);
        auto allowed = check_plain_text_allowed(*url);
        EXPECT_EQ(allowed.has_value(), c.allowed);
        // error() may be read only when there is no value, so the kind is checked inside this
        // branch.
        if (!allowed) {
            EXPECT_EQ(allowed.error().kind, NetErrorKind::NotAllowed);
        }
    }
}

// Entries are judged one by one: a bad one lands in the rejected list and the good ones around it
// are still used.
TEST(ResolveOverrides, ParsesStrictlyAndListsWhatItIgnored) {
    struct Case {
        const char* text;
        // Hosts come out in lower case and IPv6 addresses without brackets, in the order of the
        // text.
        std::vector<ResolveOverride> entries;
        // The refused entries exactly as written, spaces included.
        std::vector<std::string> rejected;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"svc.test:443=127.0.0.1:8443", {{"svc.test", 443, "127.0.0.1", 8443}}, {}},
        {"SVC.Test:443=127.0.0.1:1,api.example.com:443=[::1]:2",
         {{"svc.test", 443, "127.0.0.1", 1}, {"api.example.com", 443, "::1", 2}},
         {}},
        {"[::1]:443=127.0.0.1:5", {{"::1", 443, "127.0.0.1", 5}}, {}},
        {"svc.test=127.0.0.1:1", {}, {"svc.test=127.0.0.1:1"}},
        {"svc.test:443=localhost:1", {}, {"svc.test:443=localhost:1"}},
        {"svc.test:0=127.0.0.1:1", {}, {"svc.test:0=127.0.0.1:1"}},
        {"svc.test:443=127.0.0.1:65536", {}, {"svc.test:443=127.0.0.1:65536"}},
        {"svc.test:+443=127.0.0.1:1", {}, {"svc.test:+443=127.0.0.1:1"}},
        {" svc.test:443=127.0.0.1:1", {}, {" svc.test:443=127.0.0.1:1"}},
        {"svc.test:443=127.0.0.1:1 ", {}, {"svc.test:443=127.0.0.1:1 "}},
        {"svc.test:443=127.0.0.1:1=x", {}, {"svc.test:443=127.0.0.1:1=x"}},
        {"svc.test:443:1=127.0.0.1:1", {}, {"svc.test:443:1=127.0.0.1:1"}},
        {"svc.test:443=::1:1", {}, {"svc.test:443=::1:1"}},
        {"bad_host!:443=127.0.0.1:1", {}, {"bad_host!:443=127.0.0.1:1"}},
        {"a.test:1=127.0.0.1:1,,b.test:1=127.0.0.1:2",
         {{"a.test", 1, "127.0.0.1", 1}, {"b.test", 1, "127.0.0.1", 2}},
         {""}},
        {"a.test:1=127.0.0.1:1,", {{"a.test", 1, "127.0.0.1", 1}}, {""}},
        {"a.test:1=127.0.0.1:1,A.test:1=127.0.0.2:9", {{"a.test", 1, "127.0.0.1", 1}}, {"A.test:1=127.0.0.2:9"}},
    };
    for (const auto& c : cases) {
        // The quotes make leading and trailing spaces visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const ResolveOverrideList list = parse_resolve_overrides(c.text);
        EXPECT_EQ(list.entries, c.entries);
        std::vector<std::string> rejected;
        for (const auto& r : list.rejected) {
            rejected.push_back(r.entry);
            // Only the presence of a reason is required, so its wording can change without
            // touching the table.
            EXPECT_FALSE(r.reason.empty());
        }
        EXPECT_EQ(rejected, c.rejected);
    }
}

// The override is stored as "Svc.Test" and found as "SVC.test", but both host and port must match:
// 444 finds nothing. The configuration is also created with no trust roots at all, which create()
// accepts.
TEST(ResolveOverrides, ConfigLooksUpHostIgnoringCaseAndMatchingPort) {
    auto config = TlsClientConfig::create(TlsClientOptions{
        .system_roots = false, .extra_ca_files = {}, .resolve_overrides = {{"Svc.Test", 443, "127.0.0.1", 9}}});
    ASSERT_TRUE(config) << config.error().display();
    auto hit = config->resolve_override("SVC.test", 443);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->address, "127.0.0.1");
    EXPECT_EQ(hit->address_port, 9);
    EXPECT_FALSE(config->resolve_override("svc.test", 444));
    EXPECT_FALSE(config->resolve_override("other.test", 443));
}

TEST(NetError, DisplayNamesTheStage) {
    // Fills only the three common fields. The status, body and close code keep their defaults and
    // are set below where a case needs them.
    auto error = [](NetStage stage, NetErrorKind kind, std::string detail) {
        NetError e;
        e.stage = stage;
        e.kind = kind;
        e.detail = std::move(detail);
        return e;
    };
    NetError refused = error(NetStage::Upgrade, NetErrorKind::Refused, "");
    refused.http_status = 401;
    refused.body = R"({"error":"bad key"})";
    // Copied after the status and body are set, so the two errors differ in the body alone. With
    // an empty body the text ends after the status, without a dangling colon.
    NetError refused_empty = refused;
    refused_empty.body.clear();
    NetError closed = error(NetStage::Read, NetErrorKind::PeerClosed, "bye");
    closed.close_code = 1000;

    struct Case {
        NetError error;
        const char* text;
    };
    // The kind decides how the detail is shown. It stands in parentheses after a timeout or a
    // rejected certificate and follows a colon after a plain failure. A cancelled operation leaves
    // it out: "Operation canceled" does not appear in "WebSocket write cancelled".
    const Case cases[] = {
        {error(NetStage::Tls, NetErrorKind::TimedOut, "limit 300 ms"), "TLS handshake timed out (limit 300 ms)"},
        {error(NetStage::Tls, NetErrorKind::Certificate, "hostname mismatch"),
         "TLS handshake failed: certificate rejected (hostname mismatch)"},
        {error(NetStage::Connect, NetErrorKind::Failed, "Connection refused"), "connect failed: Connection refused"},
        {error(NetStage::Resolve, NetErrorKind::Failed, "Host not found"), "name resolution failed: Host not found"},
        {error(NetStage::Url, NetErrorKind::NotAllowed, "plain http is allowed only to loopback hosts; use https"),
         "URL not allowed: plain http is allowed only to loopback hosts; use https"},
        {error(NetStage::Response, NetErrorKind::TooLarge, "response body exceeds the limit of 10 bytes"),
         "HTTP response failed: response body exceeds the limit of 10 bytes"},
        {refused, R"(WebSocket upgrade refused (status 401): {"error":"bad key"})"},
        {refused_empty, "WebSocket upgrade refused (status 401)"},
        {closed, "WebSocket closed by the peer (code 1000): bye"},
        {error(NetStage::Read, NetErrorKind::EndOfStream, "connection ended without a close frame (End of file)"),
         "WebSocket read failed: connection ended without a close frame (End of file)"},
        {error(NetStage::Write, NetErrorKind::Cancelled, "Operation canceled"), "WebSocket write cancelled"},
        {error(NetStage::Read, NetErrorKind::Closed, ""), "WebSocket closed by this side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.display(), c.text);
    }
}

}  // namespace
}  // namespace orvane::net

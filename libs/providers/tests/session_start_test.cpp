// Starting a session: the factory, the writer state around starts, credentials and relay
// headers, refusals, time limits, and the way through the system proxy.
#include <arpa/inet.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "orvane/fakes/fake_connect_proxy.hpp"
#include "orvane/test/dead_port.hpp"
#include "orvane/platform/system_proxy.hpp"
#include "session_test_support.hpp"

namespace orvane::test {
namespace {

using fakes::WsAction;

class SessionStart : public SessionBench {};

TEST_F(SessionStart, WithoutKeyOrRelayEveryServiceFailsBeforeConnecting) {
    for (const ProviderKind kind : kAllProviderKinds) {
        SCOPED_TRACE(provider_display_name(kind));
        auto factory_session = open_provider_session(kind, ProviderKeys{}, SessionOptions{}, network());
        reset_events();
        EXPECT_EQ(start(*factory_session), fail(EngineError::missing_api_key(kind)));

        reset_events();
        auto s = session({}, std::nullopt, std::nullopt, std::nullopt, kind);
        EXPECT_EQ(start(*s), fail(EngineError::missing_api_key(kind)));
    }
    EXPECT_EQ(server_.connections_accepted(), 0u);
}

TEST_F(SessionStart, SendAudioChecksTheServicesInputRateBeforeTheWriter) {
    const ProviderKeys keys{"d", "g", "o", "q", std::nullopt};
    for (const ProviderKind kind : kAllProviderKinds) {
        SCOPED_TRACE(provider_display_name(kind));
        auto s = open_provider_session(kind, keys, SessionOptions{}, network());
        const auto result = s->send_audio(chunk(rising(320), 16000));
        ASSERT_FALSE(result);
        if (kind == ProviderKind::OpenAiTranslate) {
            EXPECT_EQ(result.error(), EngineError::sample_rate(16000, 24000));
        } else {
            EXPECT_EQ(result.error(), protocol_error("provider audio writer not started"));
        }
    }
    auto openai = open_provider_session(ProviderKind::OpenAiTranslate, keys, SessionOptions{}, network());
    EXPECT_EQ(openai->send_audio(chunk(rising(480), 24000)), fail(protocol_error("provider audio writer not started")));
}

TEST_F(SessionStart, MarkClosingBeforeAnyStartAppliesUntilTheNextStart) {
    auto s = session();
    s->mark_closing();
    EXPECT_EQ(s->send_audio(chunk(rising(320))), fail(protocol_error("provider session already closed")));
    // A start begun after the stop runs normally.
    ASSERT_TRUE(start(*s));
    EXPECT_TRUE(s->send_audio(chunk(rising(320))));
}

// A stop that arrives while the start is still in its handshake used to be cleared by the
// start's success, leaving a billed session streaming.
TEST_F(SessionStart, AStopDuringTheStartClosesTheSessionRightAfterItStarts) {
    fakes::FakeWsService slow(server_, "/v1/slow");
    slow.add_reply(type_is("hello"), {WsAction::pause_for(kShortLimit), WsAction::text(R"({"type":"ready"})")});
    slow.add_reply(type_is("session.finish"), {WsAction::text(R"({"type":"done"})")});
    auto s = session({}, "k-1", std::nullopt, "wss://svc.test/v1/slow");
    auto started = start_async(*s);
    ASSERT_TRUE(slow.wait_for_message(type_is("hello"), kGenerous));
    s->mark_closing();
    ASSERT_TRUE(finish(started));

    EXPECT_EQ(s->send_audio(chunk(rising(320))), fail(protocol_error("provider session already closed")));
    const auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, ProviderEvent::closed()) << event->describe();
    // The first tick sent the close message; no audio went out.
    std::vector<std::string> types;
    for (const auto& received : slow.received()) types.push_back(detail::json_type_field(received.message.data).value_or("?"));
    const std::vector<std::string> expected{"hello", "session.finish"};
    EXPECT_EQ(types, expected);
}

TEST_F(SessionStart, TheRelayGetsOnlyItsHeadersAndItsRefusalsMapToTheUsersTexts) {
    const RelayOptions relay{kServiceUrl, "tok-1", "run-1", "venue", Direction::Listen};
    {
        auto s = session({}, "k-personal", relay);
        ASSERT_TRUE(start(*s));
    }
    ASSERT_TRUE(server_.wait_for_requests(1, kGenerous));
    const fakes::RecordedRequest upgrade = server_.requests().front();
    EXPECT_EQ(upgrade.header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(upgrade.header("X-Orvane-Direction"), "listen");
    EXPECT_EQ(upgrade.header("X-Orvane-Mode"), "venue");
    EXPECT_EQ(upgrade.header("X-Orvane-Session-Run"), "run-1");
    EXPECT_EQ(upgrade.header("X-Api-Key"), std::nullopt);

    service_.refuse_upgrades(402, R"({"code":"INSUFFICIENT_BALANCE"})");
    reset_events();
    auto managed = session({}, "k-personal", relay);
    EXPECT_EQ(start(*managed), fail(EngineError::balance_spent("余额不足，请充值后重试")));
    reset_events();
    auto direct = session({}, "k-personal");
    EXPECT_EQ(start(*direct),
              fail(network_error(R"(WebSocket upgrade refused (status 402): {"code":"INSUFFICIENT_BALANCE"})")));
    EXPECT_EQ(server_.requests().back().header("X-Api-Key"), "k-personal");
    EXPECT_EQ(server_.requests().back().header("Authorization"), std::nullopt);

    service_.refuse_upgrades(503, R"({"code":"NODE_DRAINING"})");
    reset_events();
    auto draining = session({}, std::nullopt, relay);
    EXPECT_EQ(start(*draining), fail(protocol_error("所选翻译节点暂不可用，请稍后重试或选择其他节点")));
}

// A start that never reached the service showed the system's English ("connect failed:
// Connection refused", "TLS handshake timed out") to the user.
TEST_F(SessionStart, EveryConnectionStepIsBoundedAndAServiceNeverReachedIsSaidInTheUsersWords) {
    SessionLimits at_tls;
    at_tls.connect_and_handshake = kShortLimit;
    SessionLimits past_tls;
    past_tls.connect_and_handshake = kLimitPastTls;
    fakes::FakeWsService mute(server_, "/v1/mute");  // never answers hello
    fakes::FakeWsService hung(server_, "/v1/hung");
    hung.hang_upgrades();
    fakes::FakeServer silent_server{fakes::FakeServerOptions{.tls = pki_.server, .behaviour = fakes::ConnectionBehaviour::Silent}};
    SessionNetwork silent_network = network(at_tls);
    silent_network.tls = trusting(pki_.ca.cert_file(), {net::ResolveOverride{"svc.test", 443, "127.0.0.1", silent_server.port()}});
    const DeadPort refusing;
    SessionNetwork refused_network = network(at_tls);
    refused_network.tls = trusting(pki_.ca.cert_file(), {net::ResolveOverride{"svc.test", 443, "127.0.0.1", refusing.port()}});
    const std::string unreachable(kServiceUnreachableText);

    struct Case {
        const char* name;
        std::string url;
        SessionNetwork network;
        std::string text;
        std::string logged;  // the cause in the log line; empty: no such line
    };
    const Case cases[] = {
        {"nothing listens", kServiceUrl, refused_network, unreachable, "error=\"connect failed: Connection refused\""},
        {"a peer that never answers TLS", kServiceUrl, silent_network, unreachable, "error=\"TLS handshake timed out"},
        {"an upgrade nobody answers", "wss://svc.test/v1/hung", network(past_tls), unreachable,
         "error=\"WebSocket upgrade timed out"},
        // The service took the connection: its own silence is the handshake's to report.
        {"a service that never answers the handshake", "wss://svc.test/v1/mute", network(past_tls),
         "service handshake timed out", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_events();
        auto s = session({}, "k-1", std::nullopt, c.url, ProviderKind::QwenLiveTranslate, c.network);
        const auto began = Clock::now();
        testing::internal::CaptureStderr();
        const auto result = start(*s);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LT(Clock::now() - began, kGenerous);
        ASSERT_FALSE(result);
        EXPECT_TRUE(is_network_error(result.error()));
        EXPECT_NE(result.error().display().find(c.text), std::string::npos) << result.error().display();
        if (c.logged.empty()) {
            EXPECT_EQ(log.find("ORVANE_NET service_unreachable"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("ORVANE_NET service_unreachable host=svc.test " + c.logged), std::string::npos) << log;
        }
    }
}

class SessionThroughProxy : public SessionBench {
protected:
    // Only the proxy knows where svc.test is: no resolve override.
    SessionNetwork proxied(std::map<std::string, std::string, std::less<>> vars, SessionLimits limits = {}) const {
        auto environment = std::make_shared<platform::MapEnvironment>(std::move(vars));
        return SessionNetwork{trusting(pki_.ca.cert_file(), {}),
                              std::make_shared<platform::EnvironmentSystemProxy>(std::move(environment)), limits};
    }

    Result<SessionAudioFormat, EngineError> start_via(SessionNetwork network,
                                                      std::optional<std::string> endpoint = std::nullopt) {
        reset_events();
        auto s = session({}, "k-1", std::nullopt, std::move(endpoint), ProviderKind::QwenLiveTranslate,
                         std::move(network));
        return start(*s);
    }

    fakes::FakeConnectProxy proxy_;
};

TEST_F(SessionThroughProxy, TheTunnelCarriesTheSessionWithTheExactConnectRequest) {
    proxy_.route("svc.test:443", server_.port());
    auto s = session({}, "k-1", std::nullopt, std::nullopt, ProviderKind::QwenLiveTranslate,
                     proxied({{"HTTPS_PROXY", proxy_.url()}}));
    ASSERT_TRUE(start(*s));
    ASSERT_TRUE(s->send_audio(chunk(rising(3200))));
    EXPECT_TRUE(service_.wait_for_message(is_sound_frame, kGenerous));
    ASSERT_EQ(proxy_.request_heads().size(), 1u);
    EXPECT_EQ(proxy_.request_heads()[0], "CONNECT svc.test:443 HTTP/1.1\r\nHost: svc.test:443\r\n\r\n");
}

TEST_F(SessionThroughProxy, TheProxysFailuresEndTheStartWithTheTunnelsText) {
    proxy_.set_script(fakes::ProxyScript::refuse(407));
    EXPECT_EQ(start_via(proxied({{"HTTPS_PROXY", proxy_.url()}})),
              fail(network_error("HTTP proxy refused CONNECT (status 407)")));

    proxy_.set_script(fakes::ProxyScript::garbage());
    EXPECT_EQ(start_via(proxied({{"https_proxy", proxy_.url()}})),
              fail(network_error("HTTP proxy refused CONNECT (status 0)")));

    proxy_.set_script(fakes::ProxyScript::silent());
    SessionLimits limits;
    limits.proxy_tunnel = kShortLimit;
    const auto began = Clock::now();
    EXPECT_EQ(start_via(proxied({{"ALL_PROXY", proxy_.url()}}, limits)),
              fail(network_error("WebSocket proxy connection timed out")));
    EXPECT_LT(Clock::now() - began, kGenerous);
}

TEST_F(SessionThroughProxy, OnlyAnHttpProxyIsAccepted) {
    for (const std::string scheme : {"socks5", "https"}) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(start_via(proxied({{"HTTPS_PROXY", scheme + "://127.0.0.1:" + std::to_string(proxy_.port())}})),
                  fail(network_error("WebSocket requires an HTTP CONNECT proxy; configure the VPN HTTP/HTTPS proxy")));
    }
    EXPECT_EQ(proxy_.connections_accepted(), 0u);
}

TEST_F(SessionThroughProxy, LoopbackAndExcludedDestinationsGoDirect) {
    const std::string port = std::to_string(server_.port());
    const std::string loopback_urls[] = {"wss://127.0.0.1:" + port + kServicePath,
                                         "wss://LOCALHOST:" + port + kServicePath};
    for (const std::string& url : loopback_urls) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(start_via(proxied({{"HTTPS_PROXY", proxy_.url()}}), url));
    }
    SessionNetwork excluded = proxied({{"HTTPS_PROXY", proxy_.url()}, {"NO_PROXY", "svc.test"}});
    excluded.tls = network().tls;  // direct again, so svc.test needs its override
    EXPECT_TRUE(start_via(excluded));
    EXPECT_EQ(proxy_.connections_accepted(), 0u);
}

TEST_F(SessionThroughProxy, PlainWsToAnotherHostIsRefusedBeforeAnythingIsSent) {
    // The request carries the key: it must not travel in clear, through a proxy or not.
    const auto result =
        start_via(proxied({{"HTTP_PROXY", proxy_.url()}, {"ALL_PROXY", proxy_.url()}}),
                  "ws://svc.test:" + std::to_string(server_.port()) + kServicePath);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().display().find("plain ws is allowed only to loopback hosts"), std::string::npos)
        << result.error().display();
    EXPECT_EQ(proxy_.connections_accepted(), 0u);
    EXPECT_EQ(server_.connections_accepted(), 0u);
}

}  // namespace
}  // namespace orvane::test

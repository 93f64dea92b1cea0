// Managed sessions through a node's relay: both directions of a meeting on one route and one
// node, the relay request, a real Qwen session through the relay, and a refused direction that
// closes the route for the other.
#include "nodes/managed_relay.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nodes/node_resolution.hpp"
#include "node_test_support.hpp"
#include "orvane/core/async.hpp"
#include "orvane/fakes/fake_qwen.hpp"
#include "orvane/fakes/fake_relay.hpp"

namespace orvane {
namespace {

using fakes::FakeResponse;
using std::chrono::milliseconds;

// An upper limit for a single wait, not a delay: waits return as soon as their result is there.
constexpr milliseconds kGenerousRelayWait{15'000};

// Provides two nodes, each with its own relay, in front of one shared fake Qwen service. Since
// both relays lead to the same service, the node a session used can be told only from the upgrades
// its relay recorded. Tests build a session, start it on the engine thread and wait for its
// outcome.
class ManagedRelay : public test::NodeFixture {
protected:
    ManagedRelay() { snapshot_ = sign_in(); }


    SessionOpener opener() {
        // Captures the fixture, so it must not be called after the test ends. The network settings
        // are fetched anew at each opening.
        return [this](ProviderKind kind, const ProviderKeys& keys, const SessionOptions& options) {
            return open_provider_session(kind, keys, options, session_network());
        };
    }

    // The options the engine gives a managed Qwen session of `direction`.
    static SessionOptions meeting_options(Direction direction) {
        SessionOptions options;
        options.qwen_region = QwenRegion::Intl;
        options.qwen_voice = "Cindy";
        options.relay = RelayOptions{"wss://account.orvane.example/v1/proxy/qwen/realtime", "", std::nullopt,
                                     "meeting", direction};
        return options;
    }

    // Creates the session without contacting the service; the node requests come with the start. A
    // failure is recorded and gives a null pointer, since a function that returns a value cannot
    // use ASSERT. Callers dereference the result without checking it.
    std::unique_ptr<ProviderSession> build(Direction direction) {
        auto session = managed_route_config(client_, ProviderKind::QwenLiveTranslate, {}, meeting_options(direction),
                                            NodePreference::Auto, opener());
        EXPECT_TRUE(session) << session.error();
        return session ? std::move(*session) : nullptr;
    }

    // The task works on the session by reference, so the session must stay alive until the task
    // has finished. The event sender is moved in, which makes each fixture channel good for one
    // start.
    TaskHandle<Result<SessionAudioFormat, EngineError>> start(ProviderSession& session,
                                                              ChannelSender<ProviderEvent> events) {
        return spawn_joinable_task(engine_.executor(), session.start({"en", "zh", false}, std::move(events)), "start");
    }

    // Unwraps three layers: no result within the wait, a task that itself failed, and the start's
    // own result. The first two become provider errors with their own text, so a test cannot
    // mistake a timeout for a refusal by the service.
    static Result<SessionAudioFormat, EngineError> outcome(TaskHandle<Result<SessionAudioFormat, EngineError>> task) {
        auto done = task.wait_for(kGenerousRelayWait);
        if (!done) return fail(EngineError::provider("start did not finish"));
        if (!*done) return fail(EngineError::provider("start task failed: " + done->error().message));
        return std::move(**done);
    }

    // Sums both nodes, because the account service's server is also one of them.
    std::size_t probe_requests() {
        return service_.requests(test::kProbeRoute).size() + shanghai_.requests(test::kProbeRoute).size();
    }

    SignInSnapshot snapshot_;
    fakes::FakeServer qwen_server_;
    fakes::FakeQwenService qwen_{qwen_server_};
    // Mounted on the account service's own server, while the Shanghai relay sits on a separate
    // one.
    fakes::FakeRelay sg_relay_{service_.server(), {{"qwen", qwen_server_.url("ws", std::string(fakes::FakeQwenService::kPath))}}};
    fakes::FakeRelay shanghai_relay_{shanghai_.server(), {{"qwen", qwen_server_.url("ws", std::string(fakes::FakeQwenService::kPath))}}};
    ChannelEnds<ProviderEvent> speak_events_ = make_channel<ProviderEvent>(64);
    ChannelEnds<ProviderEvent> listen_events_ = make_channel<ProviderEvent>(64);
    IoThread engine_{"orvane-test-engine"};
};

// The trailing slash of the origin is not doubled, https becomes wss, and the service name forms
// part of the path.
TEST(RelayAddresses, NodeAndAccountRelayUrls) {
    EXPECT_EQ(node_relay_address("https://account.orvane.example/", ProviderKind::QwenLiveTranslate),
              "wss://account.orvane.example/v1/proxy/qwen/realtime");
    EXPECT_EQ(node_relay_address("https://cn-shanghai-1.orvane.example/", ProviderKind::GeminiLiveTranslate),
              "wss://cn-shanghai-1.orvane.example/v1/proxy/gemini/realtime");
}

TEST_F(ManagedRelay, AccountRelayUrlsFollowTheServiceOrigin) {
    EXPECT_EQ(relay_url_for_provider(client_, "qwen"), "wss://account.orvane.example/v1/proxy/qwen/realtime");
    // Names are matched case-sensitively, so the capital letter alone makes this an unsupported
    // provider.
    EXPECT_EQ(relay_url_for_provider(client_, "Qwen"), fail(std::string("不支持的供应商")));
    // A base path is replaced; a scheme other than https gives ws.
    const AccountClient with_path = make_node_client("https://account.orvane.example/api/");
    EXPECT_EQ(relay_url_for_provider(with_path, "doubao"), "wss://account.orvane.example/v1/proxy/doubao/realtime");
    const AccountClient loopback = make_node_client("http://127.0.0.1:9/");
    EXPECT_EQ(relay_url_for_provider(loopback, "openai"), "ws://127.0.0.1:9/v1/proxy/openai/realtime");
}

// Checks sharing from the outside, by counting requests at the fake servers: one node list, one
// round of probes and two upgrades on the same relay.
TEST_F(ManagedRelay, BothDirectionsOfAMeetingShareOneRouteAndOneNode) {
    auto speak = build(Direction::Speak);
    auto listen = build(Direction::Listen);
    auto speak_start = start(*speak, std::move(speak_events_.sender));
    // Launched before the first start is awaited, so the two overlap and the second has to join
    // the node search already under way instead of running its own.
    auto listen_start = start(*listen, std::move(listen_events_.sender));
    const auto speak_format = outcome(std::move(speak_start));
    const auto listen_format = outcome(std::move(listen_start));
    ASSERT_TRUE(speak_format) << speak_format.error().display();
    ASSERT_TRUE(listen_format) << listen_format.error().display();

    EXPECT_EQ(service_.requests(test::kNodesRoute).size(), 1u);
    EXPECT_EQ(service_.requests(test::kProbeRoute).size(), 2u);  // one probe (two requests) per node
    EXPECT_EQ(shanghai_.requests(test::kProbeRoute).size(), 2u);
    const auto upgrades = sg_relay_.upgrades();
    ASSERT_EQ(upgrades.size(), 2u);
    // Both directions must land on one node, so the other relay sees no upgrade at all.
    EXPECT_TRUE(shanghai_relay_.upgrades().empty());
    std::vector<std::string> directions;
    for (const auto& upgrade : upgrades) {
        EXPECT_EQ(upgrade.path(), "/v1/proxy/qwen/realtime");
        EXPECT_EQ(upgrade.header("authorization").value_or(""), "Bearer access-u1");
        EXPECT_EQ(upgrade.header("x-orvane-mode").value_or(""), "meeting");
        directions.emplace_back(upgrade.header("x-orvane-direction").value_or(""));
    }
    // The starts race, so the order of the two upgrades is not fixed and the comparison ignores
    // it.
    EXPECT_THAT(directions, ::testing::UnorderedElementsAre("speak", "listen"));
    const auto run = upgrades[0].header("x-orvane-session-run");
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->size(), 36u);
    // The same run id on both requests is what marks them as two halves of one meeting.
    EXPECT_EQ(upgrades[1].header("x-orvane-session-run"), run);

    // The service behind the relay hears the audio and its answer comes back as an event.
    std::vector<std::uint8_t> pcm(3200, 7);
    ASSERT_TRUE(speak->send_audio(AudioChunk::from_bytes(pcm, 16000)));
    ASSERT_TRUE(test::eventually_true([&] {
        for (const auto& frame : qwen_.appended_audio()) {
            // The whole block must arrive unchanged in a single frame; the repeated 7 makes it
            // easy to tell from silence.
            if (frame.pcm == pcm) return true;
        }
        return false;
    }));
    ASSERT_TRUE(qwen_.send(fakes::FakeQwenService::audio_transcript_delta("hello")));
    bool heard = false;
    // One service stands behind both connections, so the text may surface on either event channel.
    // Each round waits on the listen channel and then glances at the speak channel, and other
    // events that arrive first are skipped.
    for (int i = 0; i < 20 && !heard; ++i) {
        auto event = listen_events_.receiver.receive_for(kGenerousRelayWait);
        auto speak_event = speak_events_.receiver.try_receive();
        // The pointers refer to the two optionals of this round, and null stands for a channel
        // that gave nothing.
        for (const ProviderEvent* e : {event ? &*event : nullptr, speak_event ? &*speak_event : nullptr}) {
            if (e == nullptr) continue;
            if (const auto* text = e->get_if<ProviderEvent::Transcript>()) heard = heard || text->text == "hello";
        }
    }
    EXPECT_TRUE(heard);
    speak->mark_closing();
    listen->mark_closing();
}

TEST_F(ManagedRelay, ARefusedListenStartStopsTheSpeakDirectionAndTheNextStartProbesAgain) {
    // Only upgrades for the listen direction get the 402; returning no value lets the relay carry
    // on as usual.
    sg_relay_.refuse_when([](const fakes::RecordedRequest& request) -> std::optional<FakeResponse> {
        if (request.header("x-orvane-direction") == "listen") {
            return FakeResponse::json(402, R"({"code":"INSUFFICIENT_BALANCE"})");
        }
        return std::nullopt;
    });
    auto speak = build(Direction::Speak);
    const auto speak_format = outcome(start(*speak, std::move(speak_events_.sender)));
    ASSERT_TRUE(speak_format) << speak_format.error().display();
    // Shows that sending works before the refusal, so the failure of the same call further down
    // comes from the route being closed.
    ASSERT_TRUE(speak->send_audio(AudioChunk::from_bytes(std::vector<std::uint8_t>(3200, 1), 16000)));

    // Speak is still open at this point, so listen joins its route, and that is why its refusal
    // can reach speak.
    auto listen = build(Direction::Listen);
    const auto listen_format = outcome(start(*listen, std::move(listen_events_.sender)));
    ASSERT_FALSE(listen_format);

    const auto refused = speak->send_audio(AudioChunk::from_bytes(std::vector<std::uint8_t>(3200, 1), 16000));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "本场翻译已停止，请重试");
    // The failed start also drops the cached probe results, so the next start cannot reuse a node
    // choice from before the refusal.
    EXPECT_EQ(read_state([](AccountState& s) { return s.node_probe_cache; }), nullptr);
    speak->mark_closing();

    // A new start makes a new route, and with the probe list gone it probes again.
    const std::size_t probes_before = probe_requests();
    // An empty predicate lifts the refusal.
    sg_relay_.refuse_when({});
    auto again = build(Direction::Speak);
    // A fresh channel is needed, as the fixture's speak sender was moved into the first start.
    auto events = make_channel<ProviderEvent>(64);
    const auto restarted = outcome(start(*again, std::move(events.sender)));
    ASSERT_TRUE(restarted) << restarted.error().display();
    // Two nodes with two requests each make four more probe requests.
    EXPECT_EQ(probe_requests(), probes_before + 4);
    again->mark_closing();
}

// Walks one session through the wrong orders of calls: audio before a start, closing twice, and a
// start after closing.
TEST_F(ManagedRelay, StartOnceCloseBeforeStartAndTheMissingRelayOptions) {
    auto session = build(Direction::Speak);
    // The cast is unchecked and relies on managed_route_config handing out a ManagedRelaySession.
    auto* relay = static_cast<ManagedRelaySession*>(session.get());
    const auto route = relay->route();
    // The session is counted on its route from the moment it is built, not from its start.
    EXPECT_EQ(route->active_count.load(), 1u);
    EXPECT_EQ(session->send_audio(AudioChunk::from_bytes({1, 2}, 16000)).error().display(), "翻译尚未启动");
    session->mark_closing();
    // The repeated close must not count down again: the number goes from 1 to 0 and stays there.
    session->mark_closing();
    EXPECT_EQ(route->active_count.load(), 0u);
    const auto refused = outcome(start(*session, std::move(speak_events_.sender)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "翻译会话已关闭或启动");
    EXPECT_FALSE(route->closed.load());  // no clean-up for a refused second start
    // The refusal comes before any network work, so not even the node list was requested.
    EXPECT_TRUE(service_.requests(test::kNodesRoute).empty());

    // These options carry no relay part, so building fails at once with a text and there is no
    // session to start.
    SessionOptions bare;
    const auto missing =
        managed_route_config(client_, ProviderKind::QwenLiveTranslate, {}, bare, NodePreference::Auto, opener());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "托管翻译配置缺失");
}

// An opener that cannot make the session (the network's set-up failed) fails the start with its
// own error, as it gave it, in either language of the window; the failed start closes the route.
TEST_F(ManagedRelay, TheOpenersErrorFailsTheStartUnchanged) {
    const EngineError refused = EngineError::provider("TLS 证书文件无法读取: /etc/ssl/missing.pem");
    auto opened = managed_route_config(
        client_, ProviderKind::QwenLiveTranslate, {}, meeting_options(Direction::Speak), NodePreference::Auto,
        [&](ProviderKind, const ProviderKeys&, const SessionOptions&) -> Result<std::unique_ptr<ProviderSession>, EngineError> {
            // Returns a copy of the same error, so the test can compare the whole value rather
            // than just its text.
            return fail(refused);
        });
    ASSERT_TRUE(opened) << opened.error();
    const auto route = static_cast<ManagedRelaySession*>(opened->get())->route();
    // Building succeeded because the opener is not called until the session starts, so its error
    // appears here.
    const auto started = outcome(start(**opened, std::move(speak_events_.sender)));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), refused);
    EXPECT_TRUE(route->closed.load());
    // The failed start gave up its place on the route by itself; the test never calls
    // mark_closing.
    EXPECT_EQ(route->active_count.load(), 0u);
    EXPECT_TRUE(sg_relay_.upgrades().empty());
}

// Follows one route through sharing, a different mode and its end. No session is started, so reuse
// is decided when sessions are built.
TEST_F(ManagedRelay, ARouteIsReusedOnlyWhileInUseForTheSameServiceAndMode) {
    auto first = build(Direction::Speak);
    auto second = build(Direction::Listen);
    const auto route = static_cast<ManagedRelaySession*>(first.get())->route();
    EXPECT_EQ(static_cast<ManagedRelaySession*>(second.get())->route(), route);
    EXPECT_EQ(route->active_count.load(), 2u);

    auto venue_options = meeting_options(Direction::Speak);
    // Only the mode differs from the first session, and that is enough for a separate route even
    // while the meeting route is in use.
    venue_options.relay->mode = "venue";
    auto venue = managed_route_config(client_, ProviderKind::QwenLiveTranslate, {}, venue_options,
                                      NodePreference::Auto, opener());
    ASSERT_TRUE(venue);
    EXPECT_NE(static_cast<ManagedRelaySession*>(venue->get())->route(), route);

    first->mark_closing();
    second->mark_closing();
    (*venue)->mark_closing();
    // All three sessions still exist but are closed, so the meeting route's count is 0. The same
    // options that shared it earlier now give a route with a new run id.
    auto later = build(Direction::Speak);
    EXPECT_NE(static_cast<ManagedRelaySession*>(later.get())->route()->session_run, route->session_run);
}

}  // namespace
}  // namespace orvane

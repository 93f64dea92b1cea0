// The engine loop on its own engine thread against the fake Doubao service on 127.0.0.1: the
// microphone's 48 kHz stereo blocks reach the service, its translated speech reaches the "I speak"
// playback queue, its captions reach the window and the archive, and the exit files the bill.
#include <cmath>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_thread.hpp"
#include "engine_loop_test_support.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool loop_eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    return testing::eventually(condition, limit);
}
using testing::speech_block;

// Follows one stream from its start to its bill over a real TLS socket. Each wait shows that the
// step before it arrived: the start request, the speech, the replies, then the end of the loop,
// after which the archive can be read.
TEST(EngineLoopWithService, SpeaksThroughTheFakeDoubaoAndFilesTheBillAtExit) {
    const std::vector<std::string> hosts = {"openspeech.bytedance.com"};
    fakes::TestPki pki = fakes::TestPki::make();
    fakes::CertFiles cert = pki.ca.issue(
        "service", fakes::CertRequest{.common_name = "fake service", .dns_names = hosts, .ip_addresses = {}, .expired = false});
    fakes::FakeServer server{fakes::FakeServerOptions{.tls = cert, .behaviour = {}}};
    fakes::FakeDoubao fake{server};
    namespace replies = fakes::doubao_replies;

    auto tls = net::TlsClientConfig::create(net::TlsClientOptions{
        .system_roots = false,
        .extra_ca_files = {pki.ca.cert_file()},
        .resolve_overrides = {net::ResolveOverride{hosts[0], 443, "127.0.0.1", server.port()}}});
    ASSERT_TRUE(tls.has_value()) << tls.error().display();
    const SessionNetwork network{std::move(*tls), nullptr, {}};

    testing::TempDir dir;
    testing::EngineLoopFixture f;
    const std::string record = f.begin_meeting_record(dir);
    f.speak_queue->configure_output(48000, 2);
    f.speak_queue->set_fill_limit(0);
    EngineLoopInputs inputs = f.make_inputs();
    // Real time, since the loop runs on its own thread and talks to a real socket; nothing
    // advances the fixture's clock here.
    inputs.clock = system_engine_clock();
    inputs.services.open_provider_session = [network](ProviderKind kind, const ProviderKeys& keys,
                                                      const SessionOptions& options) {
        return open_provider_session(kind, keys, options, network);
    };
    inputs.services.account_watch = nullptr;
    auto completion = make_channel<std::monostate>(1);
    std::thread engine = start_engine_thread(std::move(inputs), completion.sender);
    // An early return from a failed ASSERT must not destroy a joinable thread, as that would
    // terminate the process; the completion channel reports the end.
    engine.detach();

    f.start_direction(Direction::Speak);
    ASSERT_TRUE(fake.wait_for(100, 1, 20s)) << "the start request";
    const auto start = fake.received_of(100).at(0).request;
    EXPECT_EQ(start->source_language, "zh");
    EXPECT_EQ(start->target_language, "en");

    // A second of the user's voice after the start.
    for (std::size_t i = 0; i < 50; ++i) ASSERT_TRUE(f.microphone.sender.try_send(speech_block(i)).has_value());
    ASSERT_TRUE(loop_eventually([&] {
        const auto audio = fake.received_of(200);
        // Silent audio requests do not count: a session also sends silence to stay alive, and that
        // would pass even with a dead microphone.
        return std::count_if(audio.begin(), audio.end(), [](const auto& r) { return !r.request->is_silence(); }) >= 10;
    })) << "the microphone's audio reaches the service";

    std::vector<std::uint8_t> pcm(1600 * 2);
    for (std::size_t i = 0; i < 1600; ++i) {
        // A tone of 1600 samples with a peak of 8000, well inside 16 bits, stored low byte first:
        // -2 becomes 0xFFFE and then the bytes FE FF. Going through the unsigned type keeps the
        // shift and the mask free of the sign.
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(8000.0 * std::sin(0.3 * static_cast<double>(i))));
        pcm[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    ASSERT_TRUE(fake.send(replies::translated_speech(pcm)));
    // Subtitle 651 carries the original, which the archive check looks for, and 655 the
    // translation, which the window check looks for.
    ASSERT_TRUE(fake.send(replies::subtitle(651, "你好")));
    ASSERT_TRUE(fake.send(replies::subtitle(655, "Hello.")));
    EXPECT_TRUE(loop_eventually([&] { return f.speak_queue->pushed() > 0; })) << "translated speech is queued";
    EXPECT_TRUE(loop_eventually([&] {
        // Posted window steps run inside deliver, so each round of the wait calls it.
        f.deliver();
        return !f.window.live_captions.empty() && !f.window.live_captions.back().rows.empty() &&
               f.window.live_captions.back().rows[0].translation == "Hello.";
    })) << "captions reach the window";
    EXPECT_EQ(f.window.sessions_started, 1);

    f.shutdown.sender.send(true);
    ASSERT_TRUE(completion.receiver.receive_for(20s).has_value()) << "the loop ends";
    EXPECT_EQ(fake.received_of(102).size(), 1u) << "the finish request";
    auto archive = lock_archive(*f.archive);
    const Session* session = archive->find(record);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->bills.size(), 1u);
    // finalized is true once the service has confirmed the closing; a service that stays silent
    // leaves it false.
    EXPECT_TRUE(session->bills[0].bill.finalized);
    EXPECT_TRUE(session->bills[0].personal_api);
    ASSERT_FALSE(session->captions.empty());
    EXPECT_EQ(session->captions[0].original, "你好");
}

}  // namespace
}  // namespace orvane

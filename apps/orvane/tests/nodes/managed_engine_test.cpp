// The engine loop with the managed service: the direction's session is an admission gate
// around a relay session on the node the route resolved, and a Qwen session through the
// node's relay carries speech in and the translation, captions and one bill out.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "admission/engine_routes.hpp"
#include "engine/engine_loop_test_support.hpp"
#include "engine/engine_thread.hpp"
#include "nodes/node_test_support.hpp"
#include "orvane/fakes/fake_qwen.hpp"
#include "orvane/fakes/fake_relay.hpp"
#include "orvane/core/async.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Signs in and puts a relay in front of the fake Qwen service, on the same server that answers
// account requests. That server therefore plays both the account service and the node the session
// is routed to.
class ManagedEngine : public test::NodeFixture {
protected:
    ManagedEngine() {
        sign_in();
        service_.set_answers(test::kMeRoute, {fakes::FakeResponse::json(200, test::priced_profile_json("u1"))});
    }


    // The order of these members matters: the relay's target address is taken from qwen_server_,
    // which must already exist, and the relay is destroyed before the servers it uses.
    fakes::FakeServer qwen_server_;
    fakes::FakeQwenService qwen_{qwen_server_};
    fakes::FakeRelay relay_{service_.server(), {{"qwen", qwen_server_.url("ws", std::string(fakes::FakeQwenService::kPath))}}};
};

// Runs the real engine loop on its own thread against the fakes. Every wait is a poll with a 30
// second ceiling, so a healthy run finishes as soon as each condition holds.
TEST_F(ManagedEngine, SpeechGoesThroughTheRelayAndTheTranslationCaptionsAndBillComeBack) {
    testing::TempDir dir;
    testing::EngineLoopFixture f;
    const std::string record = f.begin_meeting_record(dir, "qwen");
    *f.personal_api->lock().value() = false;
    f.speak_queue->configure_output(48000, 2);
    f.speak_queue->set_fill_limit(0);
    EngineLoopInputs inputs = f.make_inputs();
    // Sockets and the detached thread run in real time here, so the loop gets the system clock.
    inputs.clock = system_engine_clock();
    // The client is copied into the callback because the engine thread is detached and keeps its
    // own inputs.
    inputs.services.usable_access_token = [client = client_] { return client.usable_access_token(); };
    const SessionNetwork net = session_network();
    install_managed_engine_routes(inputs.services, client_,
                                  [net](ProviderKind kind, const ProviderKeys& keys, const SessionOptions& options) {
                                      return open_provider_session(kind, keys, options, net);
                                  });
    // Cleared after the install call, which sets it; the other order would bring the watch back.
    // Without it no periodic check adds profile fetches to the single one expected below.
    inputs.services.account_watch = nullptr;
    // The detached thread cannot be joined, so this channel is how the test learns that the loop
    // has ended. Its one slot lets the signal be stored before anyone receives.
    auto completion = make_channel<std::monostate>(1);
    start_engine_thread(std::move(inputs), completion.sender).detach();

    ::testing::internal::CaptureStderr();
    f.start_direction(Direction::Speak, ProviderKind::QwenLiveTranslate);
    ASSERT_TRUE(testing::eventually([&] { return qwen_.connections() == 1; }, 30s));
    for (std::size_t i = 0; i < 50; ++i) {
        // A failed try_send is retried until the loop has taken earlier blocks, so all 50 are
        // delivered in order even if the channel fills up.
        ASSERT_TRUE(testing::eventually([&] { return f.microphone.sender.try_send(testing::speech_block(i)).has_value(); }, 30s));
    }
    ASSERT_TRUE(testing::eventually([&] {
        for (const auto& frame : qwen_.appended_audio()) {
            // Silent frames are ignored, since they would not prove that the microphone's speech
            // came through.
            if (!frame.silent) return true;
        }
        return false;
    }, 30s)) << "the microphone reaches the service through the relay";

    ASSERT_TRUE(qwen_.send(fakes::FakeQwenService::input_transcription_completed("你好")));
    ASSERT_TRUE(qwen_.send(fakes::FakeQwenService::audio_delta(std::vector<std::uint8_t>(4800, 16))));
    ASSERT_TRUE(qwen_.send(fakes::FakeQwenService::audio_transcript_done("Hello")));
    // Closes the response with its token usage; the archive check at the end expects one bill.
    ASSERT_TRUE(qwen_.send(fakes::FakeQwenService::response_done(R"({"input_tokens":10,"output_tokens":5})", "resp_1")));
    EXPECT_TRUE(testing::eventually([&] { return f.speak_queue->pushed() > 0; }, 30s)) << "translated audio is queued";
    EXPECT_TRUE(testing::eventually([&] {
        // Delivery has to be driven from inside the poll, because captions reach the window when
        // the test runs it. The empty checks come first so that back() and rows[0] are not
        // evaluated on empty lists.
        f.deliver();
        return !f.window.live_captions.empty() && !f.window.live_captions.back().rows.empty() &&
               f.window.live_captions.back().rows[0].translation == "Hello";
    }, 30s)) << "the captions reach the window";

    f.shutdown.sender.send(true);
    // Waiting for the end before reading the log and the archive means the loop is no longer
    // adding to either.
    ASSERT_TRUE(completion.receiver.receive_for(30s).has_value()) << "the loop ends";
    const std::string log = ::testing::internal::GetCapturedStderr();

    const auto upgrades = relay_.upgrades();
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0].header("x-orvane-direction").value_or(""), "speak");
    EXPECT_EQ(upgrades[0].header("authorization").value_or(""), "Bearer access-u1");
    EXPECT_EQ(service_.requests(test::kMeRoute).size(), 1u) << "admitted with one profile fetch";
    // The match stops before the elapsed time, which differs from run to run.
    EXPECT_NE(log.find("ORVANE_START phase=account elapsed_ms="), std::string::npos);
    EXPECT_NE(log.find("ORVANE_NODE sg-1 reason=\"default\""), std::string::npos);

    // The lock is held to the end of the test, which keeps the session pointer found below valid
    // while it is read.
    auto archive = lock_archive(*f.archive);
    const Session* session = archive->find(record);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->bills.size(), 1u);
    // Agrees with the personal_api flag set to false before the start.
    EXPECT_FALSE(session->bills[0].personal_api);
    ASSERT_FALSE(session->captions.empty());
    EXPECT_EQ(session->captions[0].translation, "Hello");
}

// The watch the managed routes give the engine: a failed minute check is reported as the
// sign-in check's stop text with the fetch's own text after it, and the watch ends.
TEST_F(ManagedEngine, TheInstalledAccountWatchReportsAFailedCheckWithTheSignInText) {
    EngineServices services;
    // The opener returns null because this test runs the watch alone and opens no session.
    install_managed_engine_routes(services, client_,
                                  [](ProviderKind, const ProviderKeys&, const SessionOptions&) { return nullptr; });
    ASSERT_TRUE(services.account_watch);
    service_.set_answers(test::kMeRoute,
                         {fakes::FakeResponse::json(500, R"({"code":"E_DOWN","message":"maintenance"})")});
    // Stays false for the whole test, so the watch must end by itself after the failed check.
    auto stop = make_watch(false);
    std::mutex mutex;
    std::vector<std::string> reports;
    // The shared counter and the plain number are both 3 and neither changes, so the request stays
    // current throughout.
    AccountWatchRequest request{false, Direction::Speak, std::make_shared<std::atomic<std::uint64_t>>(3), 3,
                                stop.receiver, [&](std::string text) {
                                    // The report arrives on the engine thread while the vector
                                    // belongs to the test, hence the lock here and at the final
                                    // comparison.
                                    std::lock_guard lock(mutex);
                                    reports.push_back(std::move(text));
                                }};
    IoThread engine("orvane-test-engine");
    // Counted before the task is spawned, so that one more sleeper can be put down to the watch.
    const int sleepers = clock_->sleepers();
    auto watch = spawn_joinable_task(engine.executor(), services.account_watch(std::move(request)), "session-watch");
    // The clock may move only once the watch is asleep. Advanced earlier, the watch would count
    // its minute from the later time and 60 seconds would not be enough to wake it.
    ASSERT_TRUE(clock_->wait_for_sleepers(sleepers + 1, 20s));
    clock_->advance(59s);
    EXPECT_TRUE(service_.requests(test::kMeRoute).empty()) << "nothing before the minute is up";
    clock_->advance(1s);
    ASSERT_TRUE(watch.wait_for(20s)) << "the watch ends after its report";
    std::lock_guard lock(mutex);
    // Comparing the whole list also proves that there was exactly one report. The text is the
    // fixed sentence followed by the code and message of the 500 answer.
    EXPECT_EQ(reports, std::vector<std::string>{"登录状态校验失败，翻译已停止：E_DOWN: maintenance"});
}

}  // namespace
}  // namespace orvane

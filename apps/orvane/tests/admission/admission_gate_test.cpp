// The admission gate and the start grant: one profile fetch per grant while it is young, the
// refusals, and the one timing line of an admitted start.
#include "admission/admission_gate.hpp"
#include "startup/engine_start.hpp"

#include <atomic>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "binding_test_support.hpp"
#include "nodes/node_test_support.hpp"
#include "nodes/start_prefetch.hpp"
#include "orvane/core/async.hpp"

namespace orvane {
namespace {

using fakes::FakeResponse;
using ::testing::HasSubstr;
using ::testing::Not;

// A wrapped session that only records what reaches it.
class RecordingSession final : public ProviderSession {
public:
    // The counters live outside the session because the gate takes ownership of it. They are
    // atomic because a start may run on an engine thread while the test thread reads them.
    struct Record {
        std::atomic<int> starts{0};
        std::atomic<int> closes{0};
    };
    explicit RecordingSession(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    // Fixed, whatever provider the gate around it is built for. The gate is told its provider
    // separately.
    ProviderKind kind() const noexcept override { return ProviderKind::QwenLiveTranslate; }
    // Succeeds at once with the Qwen audio format and leaves the event sender unused, so a failed
    // start in these tests comes from the gate.
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest, ProviderEventSender) override {
        record_->starts += 1;
        co_return session_audio_format(ProviderKind::QwenLiveTranslate);
    }
    Status<EngineError> send_audio(AudioChunk) override { return {}; }
    void mark_closing() override { record_->closes += 1; }

private:
    std::shared_ptr<Record> record_;
};

class AdmissionGateTest : public test::NodeFixture {
protected:
    // Every test begins signed in with a profile that can be admitted. Tests of failures replace
    // the answer before they start a gate.
    AdmissionGateTest() {
        sign_in();
        service_.set_answers(test::kMeRoute, {FakeResponse::json(200, test::priced_profile_json("u1"))});
    }

    // The defaults describe a managed Qwen start. A null grant means the gate shares its profile
    // fetch with no other gate, and all gates made here report to the same record and refusal
    // flag.
    std::unique_ptr<ProviderSession> gate(std::shared_ptr<const AdmissionGrant> grant,
                                          ProviderKind kind = ProviderKind::QwenLiveTranslate, bool personal = false,
                                          bool key = false) {
        auto built = build_admission_gate(client_, std::make_unique<RecordingSession>(record_), personal, kind, key,
                                          std::move(grant), refusal_);
        EXPECT_TRUE(built) << built.error();
        return std::move(*built);
    }

    // Needs a signed-in account, since a signed-out one gets an error instead of a grant. Gates
    // given the same pointer share its profile fetch.
    std::shared_ptr<const AdmissionGrant> grant() {
        auto made = managed_route_for_quick_start(client_);
        EXPECT_TRUE(made) << made.error();
        return *made;
    }

    // Blocks until the start has finished. The receiving end of the channel stays in this frame,
    // so it outlives the start.
    Result<SessionAudioFormat, EngineError> start(ProviderSession& session) {
        auto events = make_channel<ProviderEvent>(4);
        return fakes::run_blocking(session.start({"en", "zh", false}, std::move(events.sender)));
    }

    // Counts what reached the fake service, so a profile served from a grant does not add to it.
    std::size_t profile_fetches() { return service_.requests(test::kMeRoute).size(); }

    // Shared by all sessions of one test, so the counts add up over its gates.
    std::shared_ptr<RecordingSession::Record> record_ = std::make_shared<RecordingSession::Record>();
    // Raised by every gate made here when it refuses.
    std::shared_ptr<std::atomic<bool>> refusal_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(AdmissionGateTest, AnAdmittedStartWritesOneTimingLineAndStartsTheWrappedSession) {
    auto session = gate(nullptr);
    ::testing::internal::CaptureStderr();
    const auto started = start(*session);
    // The capture ends before the first ASSERT, because a failed ASSERT returns early and would
    // leave stderr captured for later tests.
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << started.error().display();
    EXPECT_EQ(record_->starts.load(), 1);
    EXPECT_FALSE(refusal_->load());
    const auto first = log.find("ORVANE_START phase=account elapsed_ms=");
    ASSERT_NE(first, std::string::npos);
    // Searching again from just past the first hit shows that the line was written once only.
    EXPECT_EQ(log.find("ORVANE_START phase=account", first + 1), std::string::npos);
}

TEST_F(AdmissionGateTest, RefusalsLeaveTheWrappedSessionAloneAndWriteNoLine) {
    const struct Case {
        const char* name;
        ProviderKind kind;
        bool personal;
        bool key;
        const char* text;
    } cases[] = {
        {"Gemini, managed", ProviderKind::GeminiLiveTranslate, false, false, "所选模型价格暂不可用"},
        {"OpenAI with a personal key", ProviderKind::OpenAiTranslate, true, true, "所选模型价格暂不可用"},
        {"personal access without a key", ProviderKind::QwenLiveTranslate, true, false, "请配置个人密钥"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = gate(nullptr, c.kind, c.personal, c.key);
        ::testing::internal::CaptureStderr();
        const auto refused = start(*session);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), Not(HasSubstr("phase=account")));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display(), c.text);
        // Reads the flag and clears it in one step, so each row has to raise it anew.
        EXPECT_TRUE(refusal_->exchange(false));
    }
    // Checked after the loop because the record is shared: one wrapped start in any of the three
    // rows would show here.
    EXPECT_EQ(record_->starts.load(), 0);

    // A profile check that fails names the account service, whatever its cause.
    service_.set_answers(test::kMeRoute, {FakeResponse::json(500, R"({"code":"DOWN","message":"down"})")});
    auto session = gate(nullptr);
    const auto failed = start(*session);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "账户服务校验失败：DOWN: down");
    EXPECT_TRUE(refusal_->load());
}

TEST_F(AdmissionGateTest, AYoungGrantServesItsOneFetchIncludingAFailure) {
    // The failure comes first and a good profile waits behind it. A second fetch would therefore
    // change the outcome as well as the count.
    service_.set_answers(test::kMeRoute, {FakeResponse::json(500, R"({"code":"DOWN","message":"down"})"),
                                          FakeResponse::json(200, test::priced_profile_json("u1"))});
    const auto shared = grant();
    auto speak = gate(shared);
    auto listen = gate(shared);
    ASSERT_FALSE(start(*speak));
    // At 29 s the grant is still young, so the second gate gets the stored failure and no new
    // request goes out.
    clock_->advance(std::chrono::seconds(29));
    const auto again = start(*listen);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().display(), "账户服务校验失败：DOWN: down");
    EXPECT_EQ(profile_fetches(), 1u);

    // This brings the age to 30 s, where the grant no longer serves its result. The next start
    // fetches again and gets the good profile.
    clock_->advance(std::chrono::seconds(1));
    auto later = gate(shared);
    EXPECT_TRUE(start(*later));
    EXPECT_EQ(profile_fetches(), 2u);
}

TEST_F(AdmissionGateTest, TwoGatesOnOneFreshGrantMakeOneFetch) {
    FakeResponse slow = FakeResponse::json(200, test::priced_profile_json("u1"));
    // The delay keeps the first fetch open while the second gate starts, so that one has to join a
    // fetch in progress and not just read a finished one.
    slow.delay = std::chrono::milliseconds(200);
    service_.set_answers(test::kMeRoute, {slow});
    const auto shared = grant();
    auto speak = gate(shared);
    auto listen = gate(shared);
    // Declared after the gates, so it is destroyed before them and its tasks do not outlive the
    // sessions they use.
    IoThread engine("orvane-test-engine");
    auto speak_events = make_channel<ProviderEvent>(4);
    auto listen_events = make_channel<ProviderEvent>(4);
    auto first = spawn_joinable_task(engine.executor(), speak->start({"en", "zh", false}, speak_events.sender), "a");
    auto second = spawn_joinable_task(engine.executor(), listen->start({"en", "zh", false}, listen_events.sender), "b");
    // The limit turns a start that waits forever into a failed test.
    const auto a = first.wait_for(std::chrono::seconds(15));
    const auto b = second.wait_for(std::chrono::seconds(15));
    ASSERT_TRUE(a && *a && **a);
    ASSERT_TRUE(b && *b && **b);
    EXPECT_EQ(profile_fetches(), 1u);
    // One shared fetch still lets both wrapped sessions start.
    EXPECT_EQ(record_->starts.load(), 2);
}

TEST_F(AdmissionGateTest, ClosingDuringTheFetchRefusesAndTellsTheWrappedSession) {
    auto session = gate(nullptr);
    // The hook runs when the profile request arrives, which puts the close after the start has
    // begun and before the gate has its answer. The gate must look at the closing state again
    // after the fetch, or it would start a session already being closed.
    service_.on_request([&](const fakes::RecordedRequest& request) {
        if (request.path() == "/v1/me") session->mark_closing();
    });
    const auto refused = start(*session);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "翻译已停止");
    // The close is passed on to the wrapped session even though that session was never started.
    EXPECT_EQ(record_->closes.load(), 1);
    EXPECT_EQ(record_->starts.load(), 0);
}

TEST_F(AdmissionGateTest, AStaleSignInRefusesAndNoGateIsBuiltWhenSignedOut) {
    auto session = gate(nullptr);
    // The gate was built under the earlier sign-in. Its start must be refused and not charged to
    // the account that is signed in now.
    sign_in("u2");
    const auto refused = start(*session);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "账号已切换，绑定已停止");

    sign_out();
    auto built = build_admission_gate(client_, std::make_unique<RecordingSession>(record_), false,
                                      ProviderKind::QwenLiveTranslate, false, nullptr);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), "请先登录 Orvane");
    EXPECT_EQ(managed_route_for_quick_start(client_).error(), "请先登录 Orvane");
}

TEST_F(AdmissionGateTest, ThePrefetchFillsTheGrantAndTheNodeForTheStart) {
    const auto shared = grant();
    ::testing::internal::CaptureStderr();
    // The last argument asks for the node as well as the profile. With false, as used further
    // down, the node slot stays empty.
    const auto prefetched = fakes::run_blocking(
        prefetch_account_and_node(client_, shared, ProviderKind::QwenLiveTranslate, true));
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(prefetched) << prefetched.error();
    EXPECT_THAT(log, HasSubstr("ORVANE_START phase=prefetch elapsed_ms="));
    const auto slot = read_state([](AccountState& s) { return s.prefetched_node; });
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->node_id, "sg-1");
    EXPECT_EQ(slot->mode, "meeting");

    // Still inside the 30 s, so the gate uses the profile that the prefetch put in the grant and
    // the fetch count stays at one.
    clock_->advance(std::chrono::seconds(29));
    auto session = gate(shared);
    ASSERT_TRUE(start(*session));
    EXPECT_EQ(profile_fetches(), 1u);
}

TEST_F(AdmissionGateTest, ThePrefetchWorkerRunsOnItsOwnThread) {
    start_prefetch_worker(client_, grant(), ProviderKind::QwenLiveTranslate, true);
    // The slot is filled from another thread, so it is polled and not read once.
    EXPECT_TRUE(test::eventually_true([&] { return read_state([](AccountState& s) { return s.prefetched_node; }) != nullptr; }));
    EXPECT_EQ(profile_fetches(), 1u);
}

TEST_F(AdmissionGateTest, APrefetchWithoutTheNodeOrWithAFailedProfileLeavesTheSlotAlone) {
    service_.set_answers(test::kMeRoute, {FakeResponse::json(500, R"({"code":"DOWN","message":"down"})")});
    ::testing::internal::CaptureStderr();
    const auto failed = fakes::run_blocking(
        prefetch_account_and_node(client_, grant(), ProviderKind::QwenLiveTranslate, true));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), Not(HasSubstr("phase=prefetch")));
    ASSERT_FALSE(failed);
    // The prefetch gives the bare service error. The account prefix seen in the gate's refusals is
    // not part of it.
    EXPECT_EQ(failed.error(), "DOWN: down");

    service_.set_answers(test::kMeRoute, {FakeResponse::json(200, test::priced_profile_json("u1"))});
    // Takes a new grant, since the earlier one would still serve its stored failure.
    ASSERT_TRUE(fakes::run_blocking(prefetch_account_and_node(client_, grant(), ProviderKind::QwenLiveTranslate, false)));
    EXPECT_EQ(read_state([](AccountState& s) { return s.prefetched_node; }), nullptr);
    EXPECT_TRUE(service_.requests(test::kNodesRoute).empty());
}

// The start button as start-up wires it: a signed-in managed click stores the account's grant
// in the session commands and warms its profile and the node on a real worker, and the gate
// that starts with the carried grant is admitted on that one profile fetch.
TEST_F(AdmissionGateTest, AManagedStartClickStoresTheGrantAndPrefetchesForTheGate) {
    using namespace std::chrono_literals;
    Settings settings;
    // With no listen source there is nothing to prepare, so the click goes straight on to the
    // toggle callback.
    settings.listen_source = "off";
    test::WindowHarness h(settings);
    test::CommandChannel channel;
    h.window->set_signed_in(true);
    h.window->set_managed_access(true);
    h.window->set_provider_index(static_cast<int>(provider_index(ProviderKind::QwenLiveTranslate)));
    int toggles = 0;
    h.window->on_toggle_translation([&] { ++toggles; });
    AudioPreparationDeps deps;
    deps.loop = h.loop;
    deps.settings = h.settings;
    deps.save = h.save;
    deps.commands = channel.ends.commands;
    // Must run before deps is moved into the handler on the next statement, because it adds the
    // managed start to deps.
    startup::install_managed_start(deps, client_);
    install_audio_preparation_handler(h.window, std::make_shared<const AudioPreparationDeps>(std::move(deps)));

    test::StderrCapture err;
    h.invoke("start_with_audio_preparation");
    // The line is written by the worker once its prefetch has succeeded, so waiting for it makes
    // the slot ready to read.
    ASSERT_TRUE(err.wait_for("ORVANE_START phase=prefetch elapsed_ms=", 30s)) << err.text();
    EXPECT_EQ(toggles, 1) << "no preparation for this listen source: the session starts at once";
    const auto slot = read_state([](AccountState& s) { return s.prefetched_node; });
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->node_id, "sg-1");
    EXPECT_EQ(slot->provider, ProviderKind::QwenLiveTranslate);

    // Any command would do here. The stop is sent only to get an envelope that carries the stored
    // grant.
    channel.ends.commands.send_stop(Direction::Speak);
    auto envelope = channel.ends.receiver.try_receive();
    ASSERT_TRUE(envelope);
    ASSERT_NE(envelope->start_admission, nullptr) << "the click's grant rides on the session commands";
    auto session = gate(envelope->start_admission);
    ASSERT_TRUE(start(*session));
    ASSERT_TRUE(err.wait_for("ORVANE_START phase=account elapsed_ms=", 30s)) << err.text();
    EXPECT_EQ(record_->starts.load(), 1);
    EXPECT_EQ(profile_fetches(), 1u) << "the gate takes the profile the prefetch fetched";

    // Signed out, a click clears the grant and prefetches nothing.
    h.window->set_signed_in(false);
    h.invoke("start_with_audio_preparation");
    // Another command is needed to see the change, because the grant is read from the envelope and
    // not from the command sender.
    channel.ends.commands.send_stop(Direction::Speak);
    envelope = channel.ends.receiver.try_receive();
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->start_admission, nullptr);
}

}  // namespace
}  // namespace orvane

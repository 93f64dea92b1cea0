// The running session over real sockets: the writer's framing, pacing, silence, backlog and
// closing, and the reader's events and last events.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session_test_support.hpp"

namespace orvane::test {
namespace {

using fakes::WsAction;
using std::chrono::milliseconds;

struct Plan {
    std::string close_text;
    std::size_t frame_bytes;
    milliseconds interval;
};

void PrintTo(const Plan& plan, std::ostream* out) {
    *out << plan.frame_bytes << " bytes every " << plan.interval.count() << " ms";
}

class WriterPacing : public SessionBench, public ::testing::WithParamInterface<Plan> {};

TEST_P(WriterPacing, AnIdleWriterSendsOneSilenceFramePerIntervalFromTheFirstInterval) {
    const Plan plan = GetParam();
    TestDialectConfig config;
    config.close_text = plan.close_text;
    const auto log = config.log;
    auto s = session(config);
    const auto started = Clock::now();
    ASSERT_TRUE(start(*s));

    ASSERT_TRUE(service_.wait_for_received(1 + 4, kGenerous));
    const auto frames = log->frames();
    ASSERT_GE(frames.size(), 4u);
    // Timers never fire early: each silence frame is at least one interval after the start or
    // the previous frame.
    EXPECT_GE(frames[0].at - started, plan.interval);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(frames[i].silent);
        EXPECT_EQ(frames[i].bytes, plan.frame_bytes);
        if (i > 0) {
            EXPECT_GE(frames[i].at - frames[i - 1].at, plan.interval);
        }
    }
    const auto audio = received_of("audio");
    ASSERT_GE(audio.size(), 4u);
    EXPECT_EQ(audio[0].data, fmt::format(R"({{"hex":"{}","silent":true,"type":"audio"}})",
                                         std::string(plan.frame_bytes * 2, '0')));
}

INSTANTIATE_TEST_SUITE_P(Plans, WriterPacing,
                         ::testing::Values(Plan{kOpenAiClose, 9600, milliseconds(200)},
                                           Plan{kQwenClose, 3200, milliseconds(100)}),
                         [](const auto& info) { return info.param.frame_bytes == 9600 ? "OpenAi" : "QwenOrGemini"; });

class SessionRuntime : public SessionBench {};

TEST_F(SessionRuntime, SteadyAudioSendsNoSilenceAndSilenceResumesAtTheSecondEmptyInterval) {
    TestDialectConfig config;
    const auto log = config.log;
    auto s = session(config);
    ASSERT_TRUE(start(*s));

    // A frame every 30 ms: well inside the 100 ms interval (the pace of the input). A machine
    // too busy to keep it (a gap of a whole interval) leaves silence between the frames rightly,
    // so the check of the gaps only holds for a run whose pace held.
    constexpr std::size_t kChunks = 8;
    auto longest_gap = std::chrono::steady_clock::duration::zero();
    auto sent_at = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kChunks; ++i) {
        ASSERT_TRUE(s->send_audio(chunk(rising(3200, i * 3200))));
        const auto now = std::chrono::steady_clock::now();
        if (i > 0) longest_gap = std::max(longest_gap, now - sent_at);
        sent_at = now;
        std::this_thread::sleep_for(30ms);
    }
    const bool paced = longest_gap < milliseconds(100);
    ASSERT_TRUE(eventually([&] {
        const auto frames = log->frames();
        std::size_t sound = 0;
        bool silence_after = false;
        for (const auto& frame : frames) {
            if (!frame.silent) ++sound;
            if (frame.silent && sound == kChunks) silence_after = true;
        }
        return silence_after;
    }));

    const auto frames = log->frames();
    std::size_t first_sound = frames.size();
    std::size_t last_sound = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].silent) {
            first_sound = std::min(first_sound, i);
            last_sound = i;
        }
    }
    ASSERT_LT(first_sound, frames.size());
    if (paced) {
        EXPECT_EQ(last_sound - first_sound + 1, kChunks) << "no silence between the audio frames";
    }
    ASSERT_LT(last_sound + 1, frames.size());
    // The first empty interval only clears the audio flag; silence comes with the second.
    EXPECT_GE(frames[last_sound + 1].at - frames[last_sound].at, 2 * milliseconds(100));

    // The service got the audio in order, byte for byte.
    std::string expected;
    for (std::size_t i = 0; i < kChunks; ++i) expected += hex(rising(3200, i * 3200));
    std::string got;
    for (const auto& message : received_of("audio")) {
        if (is_sound_frame(message)) got += message.data.substr(8, 6400);  // {"hex":" is 8 bytes
    }
    EXPECT_EQ(got, expected);
}

TEST_F(SessionRuntime, ChunksAreCutIntoWholeFramesAcrossPushes) {
    auto s = session();
    ASSERT_TRUE(start(*s));
    // 5000 bytes give one frame and keep 1800; 1400 more complete the second (1800 + 1400).
    ASSERT_TRUE(s->send_audio(chunk(rising(5000))));
    ASSERT_TRUE(s->send_audio(chunk(rising(1400, 5000))));
    ASSERT_TRUE(service_.wait_for_message(
        [](const net::WsMessage& m) {
            return is_sound_frame(m) && m.data.find(hex(rising(3200, 3200))) != std::string::npos;
        },
        kGenerous));
    std::vector<std::string> sound;
    for (const auto& message : received_of("audio")) {
        if (is_sound_frame(message)) sound.push_back(message.data);
    }
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_NE(sound[0].find(hex(rising(3200))), std::string::npos);
    EXPECT_NE(sound[1].find(hex(rising(3200, 3200))), std::string::npos);
}

TEST_F(SessionRuntime, MarkClosingSendsTheQueuedChunksThenTheCloseMessageOneIntervalLater) {
    service_.add_reply(type_is("session.finish"), {WsAction::text(R"({"type":"done"})")});
    TestDialectConfig config;
    const auto log = config.log;
    auto s = session(config);
    ASSERT_TRUE(start(*s));

    // Ten chunks of 1000 bytes: three whole frames, and 1000 bytes that never make a frame.
    for (std::size_t i = 0; i < 10; ++i) ASSERT_TRUE(s->send_audio(chunk(rising(1000, i * 1000))));
    s->mark_closing();
    const auto refused = s->send_audio(chunk(rising(1000)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), protocol_error("provider session already closed"));

    const auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, ProviderEvent::closed()) << event->describe();
    EXPECT_TRUE(events_ended());

    const auto received = service_.received();
    std::vector<const fakes::ReceivedMessage*> sound;
    const fakes::ReceivedMessage* close = nullptr;
    for (const auto& message : received) {
        if (is_sound_frame(message.message)) sound.push_back(&message);
        if (is_type(message.message, "session.finish")) close = &message;
    }
    ASSERT_EQ(sound.size(), 3u);
    ASSERT_NE(close, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(sound[i]->message.data.find(hex(rising(3200, i * 3200))), std::string::npos);
    }
    EXPECT_GT(close->at, sound[2]->at);
    // The close message goes out one interval after the last frame was sent: it arrives at
    // least that long after the writer built that frame (same process, same clock).
    const auto frames = log->frames();
    ASSERT_FALSE(frames.empty());
    ASSERT_FALSE(frames.back().silent);
    EXPECT_GE(close->at - frames.back().at, milliseconds(100));
    EXPECT_EQ(&received.back(), close) << "nothing after the close message";
    ASSERT_TRUE(service_.wait_for_end(0, kGenerous));
    EXPECT_EQ(service_.client_close_code(0), std::optional<std::uint16_t>(1000));
}

TEST_F(SessionRuntime, AnEmptyCloseMessageEndsTheWriterAtTheNextTickWithoutSending) {
    TestDialectConfig config;
    config.close_text = "";
    const auto log = config.log;
    auto s = session(config);
    ASSERT_TRUE(start(*s));
    s->mark_closing();
    const auto marked = Clock::now();

    // Closed from this side without a finish message of the service: no confirmation.
    const auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, ProviderEvent::ended()) << event->describe();
    ASSERT_TRUE(service_.wait_for_end(0, kGenerous));
    EXPECT_EQ(service_.client_close_code(0), std::optional<std::uint16_t>(1000));
    // An idle interval that passed before the mark (a stalled test thread) may have sent its
    // silence frame; nothing is built after the mark.
    const auto frames = log->frames();
    for (const auto& frame : frames) EXPECT_LE(frame.at, marked);
    EXPECT_EQ(received_of("audio").size(), frames.size());
}

TEST_F(SessionRuntime, TheBacklogHolds128ChunksAndRefusesThe129th) {
    // The service reads the first frame of a chunk far larger than the socket buffers, then
    // stops reading: the writer is stuck inside that chunk and takes nothing more.
    service_.stop_reading_when(is_sound_frame);
    auto s = session();
    ASSERT_TRUE(start(*s));
    ASSERT_TRUE(s->send_audio(chunk(rising(24 * 1024 * 1024))));
    ASSERT_TRUE(service_.wait_for_message(is_sound_frame, kGenerous));

    for (std::size_t i = 0; i < detail::kWriterBacklogChunks; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s->send_audio(chunk(rising(2))));
    }
    const auto refused = s->send_audio(chunk(rising(2)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), network_error("provider audio input backlog exceeded"));
}

TEST_F(SessionRuntime, ServiceMessagesBecomeEventsInOrderAndAnErrorEndsTheSession) {
    std::string invalid_utf8 = "\xff\xfe not json";
    service_.add_reply(
        type_is("hello"),
        {WsAction::text(R"({"text":"hallo","translation":false,"phase":1,"type":"text"})"),
         WsAction::binary(R"({"hex":"0102","type":"audio"})"), WsAction::text(R"({"type":"ping"})"),
         WsAction::binary(invalid_utf8), WsAction::text(R"({"id":"r1","total":42.0,"type":"usage"})"),
         WsAction::text(R"({"message":"bad key k-1 Authorization: Bearer abc","type":"error"})")});
    auto s = session();
    ASSERT_TRUE(start(*s));

    UsageReport usage;
    usage.usage.total_tokens = 42.0;
    usage.response_id = "r1";
    const std::vector<ProviderEvent> expected{
        ProviderEvent::transcript("hallo", false, TranscriptPhase::Interim),
        ProviderEvent::audio(AudioChunk::from_bytes({1, 2}, 24000, 1)),
        ProviderEvent::usage(usage),
        ProviderEvent::error("bad key <redacted> Authorization: Bearer <redacted>"),
    };
    for (const ProviderEvent& want : expected) {
        const auto got = next_event();
        ASSERT_TRUE(got) << "missing " << want.describe();
        EXPECT_EQ(*got, want) << got->describe();
    }
    EXPECT_TRUE(events_ended());
    // The reader's end ends the writer, which closes the connection.
    ASSERT_TRUE(service_.wait_for_end(0, kGenerous));
    EXPECT_EQ(service_.client_close_code(0), std::optional<std::uint16_t>(1000));
    EXPECT_TRUE(eventually([&] {
        const auto pushed = s->send_audio(chunk(rising(2)));
        return !pushed && pushed.error() == network_error("provider audio writer closed");
    }));
}

TEST_F(SessionRuntime, TheSocketsEndBecomesOneLastEvent) {
    struct Case {
        const char* name;
        WsAction action;
        bool mark_closing;
        ProviderEvent event;
    };
    const Case cases[] = {
        {"balance close while running", WsAction::close(1008, "INSUFFICIENT_BALANCE"), false,
         ProviderEvent::balance_spent("余额不足，翻译已停止，请充值后重试")},
        // After mark_closing an end is no error, but without the service's finish message it
        // confirms nothing: Ended, never Closed.
        {"the same close after mark_closing", WsAction::close(1008, "INSUFFICIENT_BALANCE"), true,
         ProviderEvent::ended()},
        {"a normal close after mark_closing", WsAction::close(1000, ""), true, ProviderEvent::ended()},
        {"another close while running", WsAction::close(1011, "internal"), false,
         ProviderEvent::connection_lost("翻译服务连接已关闭（代码 1011）")},
        {"an end without close frame while running", WsAction::drop(), false, ProviderEvent::connection_lost("翻译服务连接已中断")},
        {"an end without close frame after mark_closing", WsAction::drop(), true, ProviderEvent::ended()},
    };
    std::size_t connection = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_events();
        auto s = session();
        ASSERT_TRUE(start(*s));
        if (c.mark_closing) s->mark_closing();
        ASSERT_TRUE(service_.act(c.action));
        const auto event = next_event();
        ASSERT_TRUE(event);
        EXPECT_EQ(*event, c.event) << event->describe();
        EXPECT_TRUE(events_ended());
        ASSERT_TRUE(service_.wait_for_end(connection++, kGenerous));
    }
}

TEST_F(SessionRuntime, ReleasingTheSessionEndsItsWriterAndItsConnection) {
    TestDialectConfig config;
    config.close_linger = kShortLimit;
    auto s = session(config);
    ASSERT_TRUE(start(*s));
    s.reset();

    // The writer says goodbye, gives the service its linger time, then closes.
    ASSERT_TRUE(service_.wait_for_message(type_is("session.finish"), kGenerous));
    ASSERT_TRUE(service_.wait_for_end(0, kGenerous));
    EXPECT_EQ(service_.client_close_code(0), std::optional<std::uint16_t>(1000));
    // The service never answered the close message: the end is no confirmation.
    const auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, ProviderEvent::ended()) << event->describe();
    EXPECT_TRUE(events_ended());
}

TEST_F(SessionRuntime, AWriterEndsWhenItsSocketFails) {
    auto s = session();
    ASSERT_TRUE(start(*s));
    ASSERT_TRUE(service_.act(WsAction::drop()));

    const auto event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, ProviderEvent::connection_lost("翻译服务连接已中断")) << event->describe();
    // The writer releases its channel only when it ends, so this is the writer's end.
    EXPECT_TRUE(eventually([&] {
        const auto pushed = s->send_audio(chunk(rising(2)));
        return !pushed && pushed.error() == network_error("provider audio writer closed");
    }));
}

}  // namespace
}  // namespace orvane::test

// The Doubao running session without a network: the reader's reply handling (odd-length
// speech, every reply kind, garbage and truncated frames) and the writer's framing, pacing
// and finish, watched at its frame channel.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doubao_tasks.hpp"
#include "doubao_test_support.hpp"
#include "orvane/api/pcm_framing.hpp"

namespace orvane::test {
namespace {

namespace replies = fakes::doubao_replies;
using detail::DoubaoReaderState;
using detail::OddByteCarry;
using std::chrono::milliseconds;

std::vector<std::uint8_t> byte_vector(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

std::optional<ProviderEvent> step(DoubaoReaderState& state, std::string_view reply, std::string_view secret = "") {
    return detail::doubao_reader_step(state, as_bytes(reply), secret);
}

// ---- OddByteCarry and translated speech ---------------------------------------------------------

TEST(DoubaoOddByteCarry, KeepsSamplesWholeAcrossPayloads) {
    struct Step {
        std::vector<std::uint8_t> payload;
        std::vector<std::uint8_t> out;
        bool holds;
    };
    const std::vector<Step> steps{
        {byte_vector({1, 2, 3}), byte_vector({1, 2}), true},   // 3 bytes: two out, one held
        {byte_vector({4}), byte_vector({3, 4}), false},         // the held byte leads the next payload
        {{}, {}, false},                                  // nothing held, nothing given
        {byte_vector({5}), {}, true},                        // a lone byte is only held
        {{}, {}, true},                                   // an empty payload leaves it held
        {byte_vector({6, 7}), byte_vector({5, 6}), true},       // held + 2 = 3: one stays
        {byte_vector({8, 9, 10}), byte_vector({7, 8, 9, 10}), false},
    };
    OddByteCarry carry;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(carry.take_even(steps[i].payload), steps[i].out);
        EXPECT_EQ(carry.holds_byte(), steps[i].holds);
    }
}

TEST(DoubaoReader, SpeechOfOddLengthIsCountedAndNeverSplitsASample) {
    DoubaoReaderState state;
    const auto three = byte_vector({1, 2, 3});
    const auto one = byte_vector({4});
    auto first = step(state, replies::translated_speech(std::span<const std::uint8_t>(three)));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, ProviderEvent::audio(AudioChunk::from_bytes(byte_vector({1, 2}), 16000, 1))) << first->describe();
    auto second = step(state, replies::translated_speech(std::span<const std::uint8_t>(one)));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, ProviderEvent::audio(AudioChunk::from_bytes(byte_vector({3, 4}), 16000, 1)));
    EXPECT_EQ(state.odd_chunks, 2u);
    EXPECT_EQ(detail::doubao_tts_diagnostics(state), "odd_chunks=2 trailing_byte=false");

    // A reply without audio field sends nothing and leaves the carry as it was.
    EXPECT_FALSE(step(state, replies::translated_speech(std::nullopt)));
    EXPECT_FALSE(state.carry.holds_byte());
    EXPECT_FALSE(step(state, replies::translated_speech(std::span<const std::uint8_t>(one))));
    EXPECT_TRUE(state.carry.holds_byte());
    EXPECT_FALSE(step(state, replies::translated_speech(std::nullopt)));
    EXPECT_EQ(detail::doubao_tts_diagnostics(state), "odd_chunks=3 trailing_byte=true");
}

// ---- Every reply kind ---------------------------------------------------------------------------

TEST(DoubaoReader, EachReplyBecomesItsEvent) {
    UsageReport usage;
    usage.usage.total_tokens = 7.0;  // given twice: 3 + 4
    usage.usage.input_tokens = 2.5;
    const std::string secret = "sk-secret-1";
    struct Case {
        const char* name;
        std::string reply;
        std::optional<ProviderEvent> event;
    };
    const std::vector<Case> cases{
        {"source partial", replies::subtitle(651, "你好"),
         ProviderEvent::transcript("你好", false, TranscriptPhase::Interim)},
        {"source final", replies::subtitle(652, "你好。"),
         ProviderEvent::transcript("你好。", false, TranscriptPhase::Final)},
        {"translation partial", replies::subtitle(654, "Hel"),
         ProviderEvent::transcript("Hel", true, TranscriptPhase::Interim)},
        {"translation final", replies::subtitle(655, "Hello."),
         ProviderEvent::transcript("Hello.", true, TranscriptPhase::Final)},
        {"final without text", replies::subtitle(652, std::nullopt),
         ProviderEvent::transcript("", false, TranscriptPhase::Final)},
        {"partial with empty text", replies::subtitle(651, ""), std::nullopt},
        {"partial with bad UTF-8", replies::subtitle(654, "\xff\xfe"), std::nullopt},
        {"usage", replies::usage({{"total_tokens", 3.0f}, {"input_tokens", 2.5f}, {"total_tokens", 4.0f}}),
         ProviderEvent::usage(usage)},
        {"usage without a total", replies::usage({{"input_tokens", 5.0f}}),
         ProviderEvent::usage_unavailable("usage_unavailable")},
        {"usage with a negative counter", replies::usage({{"total_tokens", -1.0f}}),
         ProviderEvent::usage_unavailable("usage_unavailable")},
        {"session finished", replies::session_finished(), ProviderEvent::closed()},
        {"session failed, secret redacted", replies::session_failed(45000001, "bad key sk-secret-1 and sk-secret-1"),
         ProviderEvent::error("doubao session failed (45000001): bad key <redacted> and <redacted>")},
        {"failure without event code", replies::status_only(45000002, "quota sk-secret-1"),
         ProviderEvent::error("doubao session failed (45000002): quota <redacted>")},
        {"success status without event code", replies::status_only(fakes::kDoubaoStatusOk, "ok"), std::nullopt},
        // A usage reply the codec cannot read still reports that usage went unreported.
        {"usage with trailing bytes", replies::usage({{"total_tokens", 3.0f}}) + "\x0f",
         ProviderEvent::usage_unavailable("usage_unavailable")},
        {"session failed with trailing bytes", replies::session_failed(45000001, "denied sk-secret-1") + "\x0f",
         ProviderEvent::error("doubao session failed (45000001): denied <redacted>")},
        {"subtitle with trailing bytes", replies::subtitle(652, "x") + "\x0f", std::nullopt},
        {"session started again", replies::session_started(), std::nullopt},
        {"event 653", replies::event_only(653), std::nullopt},
        {"unknown event", replies::event_only(999), std::nullopt},
        {"no meta, no event", std::string(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoubaoReaderState state;
        const auto event = step(state, c.reply, secret);
        ASSERT_EQ(event.has_value(), c.event.has_value()) << (event ? event->describe() : "no event");
        if (event) {
            EXPECT_EQ(*event, *c.event) << event->describe();
        }
    }
}

// ---- Garbage and truncation ---------------------------------------------------------------------

// The event code a well-formed message carries, read with the fake's own reader; none for
// anything malformed or without event.
std::optional<std::uint64_t> independent_event(std::string_view message) {
    const auto fields = fakes::read_proto(message);
    if (!fields) return std::nullopt;
    for (const auto& field : *fields) {
        if (field.number == 2 && field.wire_type == 0) return field.value;
        // The client's finder stops at fixed-width fields.
        if (field.wire_type == 1 || field.wire_type == 5) return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> sample_replies() {
    const auto pcm = rising(64);
    return {
        replies::translated_speech(std::span<const std::uint8_t>(pcm)),
        replies::subtitle(651, "你好"),
        replies::subtitle(655, "Hello there"),
        replies::usage({{"total_tokens", 12.0f}, {"output_audio_tokens", 3.0f}}),
        replies::session_finished(),
        replies::session_failed(45000001, "denied"),
        replies::status_only(45000002, "bad request"),
    };
}

// Cut inside a field, a reply never acts and never touches the reader's state; a cut that
// falls on a field boundary leaves a shorter reply that is whole, so it is not garbage.
TEST(DoubaoReader, ATruncatedReplyNeverActs) {
    for (const std::string& reply : sample_replies()) {
        const auto fields = fakes::read_proto(reply);
        ASSERT_TRUE(fields);
        std::vector<std::size_t> boundaries{0};
        for (const auto& field : *fields) boundaries.push_back(field.end);
        for (std::size_t cut = 1; cut < reply.size(); ++cut) {
            if (std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end()) continue;
            SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << reply.size());
            DoubaoReaderState state;
            const auto held = byte_vector({9});
            (void)state.carry.take_even(held);
            const auto event = step(state, std::string_view(reply).substr(0, cut), "secret");
            EXPECT_FALSE(event) << event->describe();
            EXPECT_TRUE(state.carry.holds_byte());
            EXPECT_EQ(state.odd_chunks, 0u);
        }
    }
}

// Random bytes and randomly damaged replies: no crash, and an event only from a message that
// an independent reader finds well formed, carrying the code that the event stands for.
TEST(DoubaoReader, RandomAndDamagedFramesGiveNoEventFromGarbage) {
    std::mt19937 rng(20240607);
    const auto originals = sample_replies();
    std::size_t events = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string frame;
        if (round % 2 == 0) {
            std::uniform_int_distribution<std::size_t> length(0, 96);
            frame.resize(length(rng));
            for (char& c : frame) c = static_cast<char>(rng());
        } else {
            frame = originals[rng() % originals.size()];
            const int damages = 1 + static_cast<int>(rng() % 3);
            for (int d = 0; d < damages && !frame.empty(); ++d) {
                const std::size_t at = rng() % frame.size();
                switch (rng() % 3) {
                    case 0: frame[at] = static_cast<char>(frame[at] ^ (1 << (rng() % 8))); break;
                    case 1: frame.erase(at, 1); break;
                    default: frame.insert(at, 1, static_cast<char>(rng())); break;
                }
            }
        }
        DoubaoReaderState state;
        const auto event = step(state, frame, "secret");
        if (!event) continue;
        ++events;
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << event->describe());
        if (!fakes::read_proto(frame)) {
            // Damage acts only where it must: a reply still naming usage or SessionFailed.
            const auto named = protobuf_find_varint_field(as_bytes(frame), 2);
            if (event->get_if<ProviderEvent::UsageUnavailable>()) {
                EXPECT_EQ(named, std::optional<std::uint64_t>(154));
            } else {
                ASSERT_TRUE(event->get_if<ProviderEvent::Error>()) << "an event from a malformed frame";
                EXPECT_EQ(named, std::optional<std::uint64_t>(153));
            }
            continue;
        }
        const auto code = independent_event(frame);
        if (event->get_if<ProviderEvent::Audio>()) {
            EXPECT_EQ(code, std::optional<std::uint64_t>(352));
        } else if (event->get_if<ProviderEvent::Transcript>()) {
            ASSERT_TRUE(code);
            EXPECT_TRUE(*code == 651 || *code == 652 || *code == 654 || *code == 655);
        } else if (event->get_if<ProviderEvent::Usage>() || event->get_if<ProviderEvent::UsageUnavailable>()) {
            EXPECT_EQ(code, std::optional<std::uint64_t>(154));
        } else if (event->get_if<ProviderEvent::Closed>()) {
            EXPECT_EQ(code, std::optional<std::uint64_t>(152));
        } else {
            // An error: SessionFailed, or a failing status without event code.
            EXPECT_TRUE(code == std::optional<std::uint64_t>(153) || !code);
        }
    }
    // Damage that keeps a reply whole does happen; most damage does not.
    EXPECT_GT(events, 0u);
    EXPECT_LT(events, 10000u);
}

// ---- The writer, watched at its frame channel ---------------------------------------------------

struct SeenFrame {
    fakes::DoubaoRequest request;
    Clock::time_point at;
};

class DoubaoWriter : public ::testing::Test {
protected:
    // Tests of the order of ticks and chunks use a longer tick than the service's 80 ms, so a
    // slow machine cannot make a tick fire between two steps of the test.
    void start_writer(milliseconds tick = detail::kDoubaoTick) {
        auto [frame_sender, frame_receiver] = make_channel<Bytes>(detail::kDoubaoFrameBacklog);
        frames_.emplace(std::move(frame_receiver));
        run_.emplace(writer_.begin_run());
        started_ = Clock::now();
        chunks_.emplace(
            detail::spawn_doubao_writer(engine_.executor(), std::move(frame_sender), *run_, reader_ended_, tick));
    }

    // The next request the writer sent, read back by the fake's reader.
    std::optional<SeenFrame> next_frame(milliseconds limit = kGenerous) {
        auto frame = frames_->receive_for(limit);
        if (!frame) return std::nullopt;
        auto request = fakes::read_doubao_request(as_text(*frame));
        if (!request) panic("the writer sent an unreadable request");
        return SeenFrame{std::move(*request), Clock::now()};
    }

    void push(std::vector<std::uint8_t> bytes) {
        if (!chunks_->try_send(AudioChunk::from_bytes(std::move(bytes), 16000))) panic("chunk refused");
    }

    detail::PcmWriter writer_;
    std::optional<detail::RunClosing> run_;
    detail::TaskEnded reader_ended_;
    std::optional<ChannelReceiver<Bytes>> frames_;
    std::optional<ChannelSender<AudioChunk>> chunks_;
    Clock::time_point started_;
    IoThread engine_{"orvane-test-engine"};
};

TEST_F(DoubaoWriter, ChunksBecome2560ByteAudioRequestsAcrossPushes) {
    start_writer(milliseconds(1000));
    // 6000 bytes: two frames, 880 bytes kept; 1680 more complete the third.
    push(rising(6000));
    push(rising(1680, 6000));
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto frame = next_frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->request.event, 200u);
        const std::vector<std::uint64_t> fields{2, 4};
        EXPECT_EQ(frame->request.fields, fields);
        EXPECT_TRUE(frame->request.audio_format_exact);
        ASSERT_TRUE(frame->request.audio);
        EXPECT_EQ(*frame->request.audio, as_text(rising(2560, i * 2560)));
    }
}

TEST_F(DoubaoWriter, WithoutAudioSilenceGoesOutEvery80Milliseconds) {
    start_writer();
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const auto frame = next_frame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->request.is_silence());
        EXPECT_EQ(frame->request.audio->size(), 2560u);
        // A fresh timer per wait never fires early, so the i-th silence went out no sooner
        // than i ticks after the start (it is seen here later still).
        EXPECT_GE(frame->at - started_, i * milliseconds(80));
    }
}

TEST_F(DoubaoWriter, AChunkPostponesSilenceByTwoTicks) {
    const milliseconds tick(300);
    start_writer(tick);
    ASSERT_TRUE(next_frame());  // the silence of the first tick
    // A chunk too short for a frame: the next tick only clears the audio flag, the one after
    // sends silence, so silence resumes two ticks after the chunk at the earliest.
    const auto pushed = Clock::now();
    push(rising(100));
    const auto frame = next_frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->request.is_silence());
    EXPECT_GE(frame->at - pushed, 2 * tick);
}

TEST_F(DoubaoWriter, ClosingWaitsForTheChunksToStopThenFinishesOneTickLater) {
    const milliseconds tick(300);
    start_writer(tick);
    // Chunks every 40 ms keep the tick from firing, so the closing flag is not looked at.
    push(rising(1000));
    writer_.mark_closing();
    // Read before each push: the writer may take the chunk before push() returns, so a time
    // read after it could lie after the tick started.
    Clock::time_point last_push = Clock::now();
    for (std::size_t i = 1; i < 8; ++i) {
        std::this_thread::sleep_for(milliseconds(40));  // the pace of the input, not a wait for a state
        last_push = Clock::now();
        push(rising(1000, i * 1000));
    }
    std::vector<SeenFrame> seen;
    for (;;) {
        auto frame = next_frame();
        ASSERT_TRUE(frame);
        const bool finish = frame->request.event == 102;
        seen.push_back(std::move(*frame));
        if (finish) break;
    }
    // 8000 bytes: three frames, then the finish request; the 320 bytes left are never sent.
    ASSERT_EQ(seen.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(seen[i].request.audio);
        EXPECT_EQ(*seen[i].request.audio, as_text(rising(2560, i * 2560)));
    }
    EXPECT_EQ(seen[3].request.fields, std::vector<std::uint64_t>{2});
    EXPECT_GE(seen[3].at - last_push, tick);
    // The writer has ended: its channels are closed.
    EXPECT_FALSE(next_frame());
    EXPECT_TRUE(chunks_->is_closed());
}

TEST_F(DoubaoWriter, AClosedChunkChannelEndsTheWriterWithTheFinishRequest) {
    start_writer();
    // The session was released (or started again): its sender is gone.
    chunks_.reset();
    std::optional<SeenFrame> frame;
    do {
        frame = next_frame();
        ASSERT_TRUE(frame);
    } while (frame->request.event != 102);
    EXPECT_FALSE(next_frame());
}

TEST_F(DoubaoWriter, TheReadersEndEndsTheWriterWithoutFinish) {
    start_writer();
    ASSERT_TRUE(next_frame());
    reader_ended_.set(std::monostate{});
    // Whatever was under way may still arrive; then the channel ends, with no finish request.
    while (auto frame = next_frame()) EXPECT_NE(frame->request.event, 102u);
    // Polled without pushing: a chunk would count as audio and put the writer's next send off.
    EXPECT_TRUE(eventually([&] { return chunks_->is_closed(); }));
}

TEST_F(DoubaoWriter, AGoneSocketSenderEndsTheWriter) {
    start_writer();
    frames_.reset();
    // Polled without pushing: a chunk would count as audio and put the writer's next send off.
    EXPECT_TRUE(eventually([&] { return chunks_->is_closed(); }));
}

}  // namespace
}  // namespace orvane::test

// One direction end to end against each service's fake on 127.0.0.1: 48 kHz stereo PCM in
// through CaptureSender, the real service session, translated speech out into a PlaybackQueue
// through the audio worker, transcripts out as caption items, and exactly one StreamBill.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orvane/audio/audio_worker.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/once_cell.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/engine/drive_loop.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/engine/stream_usage.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_gemini.hpp"
#include "orvane/fakes/fake_openai.hpp"
#include "orvane/fakes/fake_qwen.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/providers/gemini_session.hpp"
#include "orvane/providers/openai_session.hpp"
#include "orvane/providers/qwen_session.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Upper bound for the waits on the other threads. A wait returns as soon as its condition holds,
// so a passing run doesn't spend this time; only a run that is about to fail does.
constexpr auto kGenerous = 30s;

// Polls on the calling thread. The condition is tested before the clock, so it runs at least once
// even with a zero limit, and once more after the last sleep. A condition may itself block, as the
// close-message waits below do, and then the whole call can take longer than `limit`.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kGenerous) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// 20 ms of a 440 Hz tone, 48 kHz stereo, as the other side's meeting audio.
CaptureChunk meeting_block(std::size_t index) {
    CaptureChunk chunk;
    chunk.channels = 2;
    chunk.sample_rate = 48000;
    chunk.source_kind = 1;
    // 960 frames are 20 ms at 48 kHz; two interleaved channels make 1920 floats.
    chunk.samples.resize(960 * 2);
    for (std::size_t i = 0; i < 960; ++i) {
        // Time counts from the start of the stream and not of the block, so the tone runs on
        // without a jump between blocks. Block 1 starts at sample 960, t = 0.02 s, which is 8.8
        // periods in; restarting at zero there would put a click into each block boundary.
        const double t = static_cast<double>(index * 960 + i) / 48000.0;
        const auto v = static_cast<float>(0.3 * std::sin(2.0 * 3.14159265358979 * 440.0 * t));
        chunk.samples[2 * i] = v;
        chunk.samples[2 * i + 1] = v;
    }
    return chunk;
}

// Mono 16-bit little-endian sine with a peak of 4000, two bytes per sample, written byte by byte
// so the result doesn't depend on the host's byte order.
std::vector<std::uint8_t> speech_pcm(std::size_t samples) {
    std::vector<std::uint8_t> pcm(samples * 2);
    for (std::size_t i = 0; i < samples; ++i) {
        // The double goes through int16_t first because converting a negative double straight to
        // an unsigned type is undefined. The second cast keeps the bit pattern: -2 becomes 0xFFFE
        // and is stored as FE, FF.
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(4000.0 * std::sin(0.07 * static_cast<double>(i))));
        pcm[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return pcm;
}

// A TLS fake server whose certificate names the services' built-in hosts, reached through
// resolve overrides, and the engine side of one "I hear" direction.
class DriveAgainstService : public ::testing::Test {
protected:
    // Builds the playback half before a drive exists: worker, then the 64-entry output channel,
    // then the resampler that fills `queue_`. Both tasks run on the `engine_` thread, so this has
    // to stay in the constructor body, where `engine_`, the last member, already exists.
    explicit DriveAgainstService(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {
        queue_->configure_output(48000, 2);
        queue_->set_fill_limit(0);
        // One counter is shared by the resampler and the worker, and its starting value matches
        // the final argument of spawn_audio_worker below. Change the two together.
        auto counter = std::make_shared<std::atomic<std::uint64_t>>(1);
        auto output = make_channel<OutputMessage>(64);
        spawn_task(engine_.executor(), run_output_resampler(std::move(output.receiver), queue_, counter), "output");
        playback_.emplace(spawn_audio_worker(engine_.executor(), std::move(output.sender), counter, 1));
    }

    SessionNetwork network() const {
        std::vector<net::ResolveOverride> overrides;
        for (const auto& host : hosts_) overrides.push_back(net::ResolveOverride{host, 443, "127.0.0.1", server_.port()});
        // System roots are off and the test CA is the one root added, so the handshake depends on
        // the certificate issued in this fixture and not on the machine's trust store.
        auto tls = net::TlsClientConfig::create(net::TlsClientOptions{
            .system_roots = false, .extra_ca_files = {pki_.ca.cert_file()}, .resolve_overrides = std::move(overrides)});
        // A helper that returns a value can't use ASSERT, so a failed TLS setup panics with its
        // error text.
        if (!tls) panic(tls.error().display());
        return SessionNetwork{std::move(*tls), nullptr, {}};
    }

    // Call it once per test: it moves `playback_` into the drive and nothing fills it again. The
    // tests that feed audio call it before feed_blocks, after the capture side has been renewed
    // here.
    void start_drive(std::unique_ptr<ProviderSession> session, ProviderKind kind, StartRequest request) {
        // DriveInputs needs an event receiver before the session has started. This channel's
        // sender stays behind and dies when the function returns, so no event ever comes through
        // it.
        auto placeholder = make_channel<ProviderEvent>(1);
        DriveInputs inputs{ProviderStream(kind, true),
                           capture_->renew(),
                           std::move(placeholder.receiver),
                           stop_.receiver,
                           std::move(session),
                           std::move(request),
                           std::move(playback_),
                           captions_.sender};
        // The drive runs on the engine thread while the test thread goes on; `done_` carries its
        // result back for outcome().
        spawn_task(engine_.executor(), run(drive_translation(std::move(inputs), "e2e-1", bills_.sender), done_),
                   "drive");
    }

    // ASSERT leaves only this helper when a block isn't accepted. The caller carries on, and the
    // test then also fails at its wait for audio.
    void feed_blocks(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // The index is kept across calls, so a second feed continues the tone where the first
            // one stopped.
            ASSERT_EQ(capture_->send_chunk(meeting_block(sent_blocks_++), Clock::now(), nullptr, 0),
                      SendChunkResult::Sent);
        }
    }

    // Waits up to kGenerous for each item, not for the whole set, and gives back what it has when
    // one doesn't come. The result can be shorter than `count`, so check the size before indexing.
    std::vector<CaptionItem> captions(std::size_t count) {
        std::vector<CaptionItem> items;
        while (items.size() < count) {
            auto item = captions_.receiver.receive_for(kGenerous);
            if (!item) break;
            items.push_back(std::move(*item));
        }
        return items;
    }

    // The drive's outcome: none for success, else the error's display text.
    std::optional<std::optional<std::string>> outcome() const { return done_.wait_for(kGenerous); }

    // Doesn't wait, so call it after outcome() has returned; earlier it could miss a bill that is
    // still to be sent. It also drains the channel: a second call finds nothing that the first one
    // took.
    std::vector<StreamBill> bills_after_the_end() {
        std::vector<StreamBill> all;
        while (auto bill = bills_.receiver.try_receive()) {
            if (!bill->interim) all.push_back(std::move(*bill));  // the final bill only
        }
        return all;
    }

    // What one service's fake says and receives in the common scenario.
    struct Scenario {
        // Scenarios are filled in by position, so a field added or moved here shifts the values in
        // each test that builds one.
        ProviderKind kind;
        StartRequest request;
        std::size_t frame_bytes;  // of the captured audio as the service receives it
        // The fake's received audio frames: their sizes, and how many carried sound.
        std::function<std::vector<std::size_t>()> frame_sizes;
        std::function<std::size_t()> sound_frames;
        std::uint32_t speech_rate;  // of the translated speech the fake sends
        std::function<bool(std::span<const std::uint8_t>)> send_speech;
        // Sends a source transcript and then a translation transcript.
        std::function<bool()> send_transcripts;
        // Compared one by one in order of arrival, so the list has to follow the order in which
        // send_transcripts sends.
        std::vector<CaptionUpdate> expected_captions;
        std::function<bool()> send_usage;  // none for services that report no usage
        std::optional<TokenUsage> expected_tokens;
        // A service without a finish message of its own never confirms its usage.
        bool confirms = true;
    };

    // 500 ms of 48 kHz stereo meeting audio in, speech and captions out, a stop, one bill.
    void run_scenario(std::unique_ptr<ProviderSession> session, const Scenario& s) {
        // The order matters. Audio has to reach the fake before it replies, speech and captions
        // have to come out before the stop, and the bill is read after the drive has ended. A stop
        // sent earlier could cut off output that the checks wait for.
        start_drive(std::move(session), s.kind, s.request);
        feed_blocks(25);
        // Two frames are within reach for the longest frame in use: 25 blocks of 20 ms give 500
        // ms, which holds two frames of 200 ms with 100 ms left over. Counting only frames with
        // sound keeps silent ones from passing for the tone.
        ASSERT_TRUE(eventually([&] { return s.sound_frames() >= 2; })) << "captured audio reaches the service";
        // Checks what has arrived so far, silent frames included. The sizes are those of 16-bit
        // mono: 200 ms at 24 kHz is 4800 samples, or 9600 bytes.
        for (const std::size_t size : s.frame_sizes()) EXPECT_EQ(size, s.frame_bytes);

        // A fifth of a second at the service's own rate: 4800 samples at 24 kHz, 3200 at 16 kHz.
        const auto speech = speech_pcm(s.speech_rate / 5);  // 200 ms
        ASSERT_TRUE(s.send_speech(speech));
        ASSERT_TRUE(s.send_transcripts());
        if (s.send_usage) {
            ASSERT_TRUE(s.send_usage());
        }
        // 200 ms at 48 kHz is 9600 samples per channel. The bar is 9600 * 9 / 10 = 8640, so the
        // test doesn't depend on the last tenth having come through the resampler.
        ASSERT_TRUE(eventually([&] { return queue_->pushed() >= 9600 * 9 / 10; }))
            << "200 ms of speech readable at 48 kHz; pushed " << queue_->pushed();
        const auto items = captions(s.expected_captions.size());
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(items.size(), s.expected_captions.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(items[i].other_side);
            EXPECT_EQ(items[i].update.text, s.expected_captions[i].text);
            EXPECT_EQ(items[i].update.side, s.expected_captions[i].side);
            EXPECT_EQ(items[i].update.phase, s.expected_captions[i].phase);
        }

        stop_.sender.send(true);
        const auto ended = outcome();
        // Two optionals are nested here: the outer one is empty when the drive didn't end in time,
        // the inner one when it ended without an error. The outer one has to be checked before it
        // is dereferenced.
        ASSERT_TRUE(ended.has_value()) << "the drive did not end";
        EXPECT_EQ(*ended, std::nullopt) << ended->value_or("");
        const auto bills = bills_after_the_end();
        ASSERT_EQ(bills.size(), 1u);
        EXPECT_EQ(bills[0].id, "e2e-1");
        EXPECT_EQ(bills[0].direction, "listen");
        EXPECT_EQ(bills[0].model, stream_model_name(s.kind));
        // Either way the drive itself has succeeded, as checked above. An unconfirmed usage shows
        // up only on the bill, through `finalized` and `error`.
        if (s.confirms) {
            EXPECT_TRUE(bills[0].finalized) << "the service closed in order";
            EXPECT_EQ(bills[0].error, std::nullopt);
        } else {
            EXPECT_FALSE(bills[0].finalized) << "nothing confirmed the usage";
            EXPECT_EQ(bills[0].error, std::optional<std::string>("usage_stream_closed"));
        }
        // An empty expectation means that the bill must carry no token counts at all, which is
        // different from counts of zero.
        EXPECT_EQ(bills[0].tokens, s.expected_tokens);
        EXPECT_GT(bills[0].connected_ms, 0u);
    }

    // One stream whose service may report usage (`report`) and then answers the stop's close
    // message (`asked_to_close`) by ending the connection with `end` instead of its finish: the
    // drive ends normally, and the bill and its history record say that the usage was not
    // confirmed, keeping what was reported.
    void expect_unconfirmed_end(std::unique_ptr<ProviderSession> session, ProviderKind kind, StartRequest request,
                                const std::function<std::size_t()>& sound_frames, const std::function<bool()>& report,
                                const std::function<bool()>& asked_to_close, const std::function<bool()>& end,
                                const std::optional<TokenUsage>& expected_tokens) {
        // Must be given a fake that is already set not to finish; otherwise its finish would
        // confirm the bill before `end` runs.
        start_drive(std::move(session), kind, std::move(request));
        // Ten blocks are 200 ms, the length of one frame of the service with the longest frames,
        // and one frame with sound is enough to show that the stream is live.
        feed_blocks(10);
        ASSERT_TRUE(eventually([&] { return sound_frames() >= 1; })) << "the drive runs";
        // Empty for a service that reports no usage. Otherwise the report goes out before the
        // stop, while the stream is still running.
        if (report) {
            ASSERT_TRUE(report());
        }
        stop_.sender.send(true);
        // The connection may end only after the close message has arrived. Ending it sooner would
        // test a connection lost in mid-stream, not an unanswered close.
        ASSERT_TRUE(eventually(asked_to_close)) << "the close message reaches the service";
        ASSERT_TRUE(end());
        const auto ended = outcome();
        ASSERT_TRUE(ended.has_value()) << "the drive did not end";
        EXPECT_EQ(*ended, std::nullopt) << ended->value_or("");
        const auto bills = bills_after_the_end();
        ASSERT_EQ(bills.size(), 1u);
        EXPECT_FALSE(bills[0].finalized);
        // Not "usage_confirmation_timeout": the end of the connection ends the wait at once.
        EXPECT_EQ(bills[0].error, std::optional<std::string>("usage_stream_closed"));
        EXPECT_EQ(bills[0].tokens, expected_tokens);

        // The same bill goes through the history view, so this also covers how an unconfirmed
        // usage is shown to the user.
        Session archived;
        archived.bills.push_back(ArchivedBill{bills[0], true});
        // Points into `archived.bills`; adding another bill after this line could move the storage
        // and leave the pointer dangling.
        const ArchivedBill* group[] = {&archived.bills[0]};
        // The last argument selects the language, false for Chinese and true for English. Only the
        // end of the title is matched, so what comes before it may change freely.
        EXPECT_THAT(usage_record(group, archived, false).title, ::testing::EndsWith(" · 部分用量，未取得完整确认"));
        EXPECT_THAT(usage_record(group, archived, true).title,
                    ::testing::EndsWith(" · Partial usage; final confirmation unavailable"));
    }

    // The cast is there because count_if returns a signed difference type.
    static std::size_t count_sound(const std::vector<fakes::ReceivedAudio>& frames) {
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const auto& f) { return !f.silent; }));
    }
    static std::vector<std::size_t> sizes(const std::vector<fakes::ReceivedAudio>& frames) {
        std::vector<std::size_t> out;
        for (const auto& f : frames) out.push_back(f.pcm.size());
        return out;
    }

    // Members are built in the order of declaration, and these build on each other: the
    // certificate needs the host names and the CA, and the server needs the certificate. Moving
    // one above what it reads would use an object that isn't constructed yet.
    const std::vector<std::string> hosts_;
    fakes::TestPki pki_ = fakes::TestPki::make();
    fakes::CertFiles cert_ = pki_.ca.issue(
        "service", fakes::CertRequest{.common_name = "fake service", .dns_names = hosts_, .ip_addresses = {}, .expired = false});
    fakes::FakeServer server_{fakes::FakeServerOptions{.tls = cert_, .behaviour = {}}};
    std::shared_ptr<CaptureSender> capture_ = CaptureSender::create(128);
    std::shared_ptr<PlaybackQueue> queue_ = PlaybackQueue::create(5'760'000);
    // Optional because the sender exists only once the constructor body has spawned the worker.
    std::optional<ChannelSender<PlaybackItem>> playback_;
    ChannelEnds<CaptionItem> captions_ = make_channel<CaptionItem>(128);
    ChannelEnds<StreamBill> bills_ = make_unbounded_channel<StreamBill>();
    // Starts as false; a test sends true to ask the drive to end.
    Watch<bool> stop_ = make_watch(false);
    // Filled once, by run(), when the drive ends: empty text for success, else the error's display
    // text.
    OnceCell<std::optional<std::string>> done_;
    std::size_t sent_blocks_ = 0;
    // Last, so it goes first: nothing on it outlives what it uses.
    IoThread engine_{"orvane-test-engine"};

private:
    // Static, with both parameters by value, so the coroutine frame owns them. It outlives the
    // start_drive call that created it, and references to that call's temporaries would dangle at
    // the first resumption.
    static boost::asio::awaitable<void> run(boost::asio::awaitable<DriveResult> drive,
                                            OnceCell<std::optional<std::string>> done) {
        DriveResult result = co_await std::move(drive);
        std::optional<std::string> error;
        if (!result) error = result.error().display();
        done.set(std::move(error));
    }
};

// How a service may end the connection after the client's close message, without its finish.
struct ServiceEnd {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    std::string name;
    fakes::WsAction action;
};

// Covers a normal close, a close that reports an internal error, and a connection that drops
// without a close frame. The bill is expected to be the same for each of them.
std::vector<ServiceEnd> service_ends() {
    return {{"CloseFrame", fakes::WsAction::close(1000)},
            {"CloseFrameWithReason", fakes::WsAction::close(1011, "internal")},
            {"EndWithoutCloseFrame", fakes::WsAction::drop()}};
}

std::string service_end_name(const ::testing::TestParamInfo<ServiceEnd>& info) { return info.param.name; }

class DriveAgainstOpenAi : public DriveAgainstService {
protected:
    // The base is built first, so `server_` is already running when `service_` attaches to it
    // below.
    DriveAgainstOpenAi() : DriveAgainstService({std::string(kOpenAiApiHost)}) {}

    fakes::FakeOpenAiService service_{server_, fakes::FakeOpenAiOptions{.api_key = "sk-e2e"}};
};

TEST_F(DriveAgainstOpenAi, TranslatesOneDirectionEndToEndWithOneBill) {
    ProviderKeys keys;
    keys.openai = "sk-e2e";
    using Fake = fakes::FakeOpenAiService;
    const Scenario scenario{
        ProviderKind::OpenAiTranslate,
        StartRequest{"de", std::string("en"), false},
        9600,  // 200 ms at 24 kHz
        [&] { return sizes(service_.appended_audio()); },
        [&] { return count_sound(service_.appended_audio()); },
        24000,
        [&](std::span<const std::uint8_t> pcm) { return service_.send(Fake::output_audio_delta(pcm)); },
        [&] { return service_.send(Fake::input_transcript_delta("Hello")) && service_.send(Fake::output_transcript_delta("Hallo")); },
        {CaptionUpdate{"Hello", CaptionSide::Original, CaptionPhase::Delta},
         CaptionUpdate{"Hallo", CaptionSide::Translation, CaptionPhase::Delta}},
        nullptr,
        std::nullopt,  // OpenAI reports no usage
        true,
    };
    run_scenario(open_provider_session(ProviderKind::OpenAiTranslate, keys, SessionOptions{}, network()), scenario);
    // The stop has to reach the service as a message of its own and not just as a closed
    // connection.
    EXPECT_TRUE(service_.wait_for_kind("session.close", kGenerous));
}

// The fake puts the key into its error text. The key must be gone from both the drive's error and
// the bill, while the useful part, "over quota", is still on the bill.
TEST_F(DriveAgainstOpenAi, AServiceErrorEndsTheDirectionAndReachesTheBillRedacted) {
    ProviderKeys keys;
    keys.openai = "sk-e2e";
    start_drive(open_provider_session(ProviderKind::OpenAiTranslate, keys, SessionOptions{}, network()),
                ProviderKind::OpenAiTranslate, StartRequest{"de", std::nullopt, false});
    // Waits until the session has sent its configuration, so that the error reaches a connected
    // session and the fake has someone to send to.
    ASSERT_TRUE(service_.wait_for_kind("session.update", kGenerous));
    ASSERT_TRUE(service_.send(fakes::FakeOpenAiService::error("over quota; Authorization: Bearer sk-e2e")));
    const auto ended = outcome();
    ASSERT_TRUE(ended.has_value());
    // The inner optional is the error text. It must be present before the next line dereferences
    // it.
    ASSERT_TRUE(ended->has_value()) << "the drive fails";
    EXPECT_EQ((*ended)->find("sk-e2e"), std::string::npos) << **ended;
    const auto bills = bills_after_the_end();
    ASSERT_EQ(bills.size(), 1u);
    ASSERT_TRUE(bills[0].error.has_value());
    EXPECT_NE(bills[0].error->find("over quota"), std::string::npos) << *bills[0].error;
    EXPECT_EQ(bills[0].error->find("sk-e2e"), std::string::npos);
    EXPECT_FALSE(bills[0].finalized);
}

TEST_F(DriveAgainstOpenAi, AMissingKeyFailsTheStartAndIsBilled) {
    // Opening a session without a key still returns one; the error appears when the drive starts
    // it. That start must leave exactly one bill too, with the same text and no connected time.
    start_drive(open_provider_session(ProviderKind::OpenAiTranslate, ProviderKeys{}, SessionOptions{}, network()),
                ProviderKind::OpenAiTranslate, StartRequest{"de", std::nullopt, false});
    const auto ended = outcome();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, std::optional<std::string>("missing api key for OpenAiTranslate"));
    const auto bills = bills_after_the_end();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].error, "missing api key for OpenAiTranslate");
    EXPECT_EQ(bills[0].connected_ms, 0u);
}

class OpenAiEndsWithoutFinish : public DriveAgainstOpenAi, public ::testing::WithParamInterface<ServiceEnd> {};

TEST_P(OpenAiEndsWithoutFinish, BillsTheStreamAsUnconfirmed) {
    // Built from the defaults, so the key has to be set again next to the one option this test
    // changes. The options go in before the drive starts.
    fakes::FakeOpenAiOptions options;
    options.api_key = "sk-e2e";
    options.finish_on_close = false;
    service_.set_options(options);
    ProviderKeys keys;
    keys.openai = "sk-e2e";
    expect_unconfirmed_end(
        open_provider_session(ProviderKind::OpenAiTranslate, keys, SessionOptions{}, network()),
        ProviderKind::OpenAiTranslate, StartRequest{"de", std::nullopt, false},
        [&] { return count_sound(service_.appended_audio()); }, nullptr,
        [&] { return service_.wait_for_kind("session.close", kGenerous); },
        [&] { return service_.act(GetParam().action); }, std::nullopt);
}

// Runs the test once for each way to end, with a new fixture each time, under names such as
// ServiceEnds/OpenAiEndsWithoutFinish.BillsTheStreamAsUnconfirmed/CloseFrame.
INSTANTIATE_TEST_SUITE_P(ServiceEnds, OpenAiEndsWithoutFinish, ::testing::ValuesIn(service_ends()), service_end_name);

class DriveAgainstQwen : public DriveAgainstService {
protected:
    DriveAgainstQwen() : DriveAgainstService({std::string(kQwenIntlHost)}) {}

    fakes::FakeQwenService service_{server_, fakes::FakeQwenOptions{.api_key = "dsk-e2e"}};
};

TEST_F(DriveAgainstQwen, TranslatesOneDirectionEndToEndAndBillsTheLastSnapshot) {
    ProviderKeys keys;
    keys.qwen = "dsk-e2e";
    SessionOptions options;
    // Has to match the host given to the fixture: only the international host is redirected to the
    // fake and named in its certificate.
    options.qwen_region = QwenRegion::Intl;
    using Fake = fakes::FakeQwenService;
    // Equal to the second snapshot sent below. Adding the two up would give a total of 65 + 90 =
    // 155, and keeping the first would give 65, so both mistakes fail the comparison.
    TokenUsage last;
    last.total_tokens = 90;
    last.input_tokens = 55;
    last.output_tokens = 35;
    const Scenario scenario{
        ProviderKind::QwenLiveTranslate,
        StartRequest{"en", std::string("zh"), false},
        3200,  // 100 ms at 16 kHz
        [&] { return sizes(service_.appended_audio()); },
        [&] { return count_sound(service_.appended_audio()); },
        24000,
        [&](std::span<const std::uint8_t> pcm) { return service_.send(Fake::audio_delta(pcm)); },
        [&] {
            // The source goes first, in the order of the expected captions. The incremental
            // message is expected as a Delta, the done message as a Final.
            return service_.send(Fake::input_transcription_delta("你好")) &&
                   service_.send(Fake::audio_transcript_done("Hello."));
        },
        {CaptionUpdate{"你好", CaptionSide::Original, CaptionPhase::Delta},
         CaptionUpdate{"Hello.", CaptionSide::Translation, CaptionPhase::Final}},
        // Cumulative snapshots per response: the bill holds the last one.
        [&] {
            return service_.send(Fake::response_done(R"({"input_tokens":40,"output_tokens":25,"total_tokens":65})", "resp_1")) &&
                   service_.send(Fake::response_done(R"({"input_tokens":55,"output_tokens":35,"total_tokens":90})", "resp_2"));
        },
        last,
        true,
    };
    run_scenario(open_provider_session(ProviderKind::QwenLiveTranslate, keys, options, network()), scenario);
    // Nothing may follow the finish message, so no late audio is sent after the stop.
    EXPECT_EQ(service_.kinds().back(), "session.finish");
}

class QwenEndsWithoutFinish : public DriveAgainstQwen, public ::testing::WithParamInterface<ServiceEnd> {};

// The snapshot arrives before the stop and stays on the bill, although the service never confirms
// it as the last one.
TEST_P(QwenEndsWithoutFinish, BillsTheStreamAsUnconfirmedWithItsLastSnapshot) {
    fakes::FakeQwenOptions fake_options;
    fake_options.api_key = "dsk-e2e";
    fake_options.finish_on_finish = false;
    service_.set_options(fake_options);
    ProviderKeys keys;
    keys.qwen = "dsk-e2e";
    SessionOptions options;
    options.qwen_region = QwenRegion::Intl;
    // The same numbers as in the JSON below; change them together.
    TokenUsage snapshot;
    snapshot.total_tokens = 65;
    snapshot.input_tokens = 40;
    snapshot.output_tokens = 25;
    expect_unconfirmed_end(
        open_provider_session(ProviderKind::QwenLiveTranslate, keys, options, network()),
        ProviderKind::QwenLiveTranslate, StartRequest{"en", std::string("zh"), false},
        [&] { return count_sound(service_.appended_audio()); },
        [&] {
            return service_.send(fakes::FakeQwenService::response_done(
                R"({"input_tokens":40,"output_tokens":25,"total_tokens":65})", "resp_1"));
        },
        [&] { return service_.wait_for_kind("session.finish", kGenerous); },
        [&] { return service_.act(GetParam().action); }, snapshot);
}

INSTANTIATE_TEST_SUITE_P(ServiceEnds, QwenEndsWithoutFinish, ::testing::ValuesIn(service_ends()), service_end_name);

class DriveAgainstGemini : public DriveAgainstService {
protected:
    DriveAgainstGemini() : DriveAgainstService({std::string(kGeminiApiHost)}) {}

    // The scripted reply to the session's setup message, which tells the client that the setup is
    // complete.
    fakes::FakeGeminiService service_{server_, fakes::FakeGeminiOptions{.api_key = "gm-e2e", .setup_replies = {R"({"setupComplete":{}})"}}};
};

TEST_F(DriveAgainstGemini, TranslatesOneDirectionEndToEndWithoutTokensAndUnconfirmed) {
    ProviderKeys keys;
    keys.gemini = "gm-e2e";
    using Fake = fakes::FakeGeminiService;
    // The one scenario with `confirms` set to false: the drive ends without an error, yet its bill
    // is expected to be unfinalized with "usage_stream_closed".
    const Scenario scenario{
        ProviderKind::GeminiLiveTranslate,
        StartRequest{"pt-PT", std::string("en"), false},
        3200,  // 100 ms at 16 kHz
        [&] { return sizes(service_.realtime_audio()); },
        [&] { return count_sound(service_.realtime_audio()); },
        24000,
        [&](std::span<const std::uint8_t> pcm) { return service_.send(Fake::model_audio(pcm)); },
        [&] { return service_.send(Fake::input_transcription("Good morning")) && service_.send(Fake::output_transcription("Bom dia")); },
        {CaptionUpdate{"Good morning", CaptionSide::Original, CaptionPhase::Final},
         CaptionUpdate{"Bom dia", CaptionSide::Translation, CaptionPhase::Final}},
        nullptr,
        std::nullopt,  // Gemini reports no usage
        // Without a close message of its own the connection ends from this side at once.
        false,
    };
    run_scenario(open_provider_session(ProviderKind::GeminiLiveTranslate, keys, SessionOptions{}, network()), scenario);
}

class DriveAgainstDoubao : public DriveAgainstService {
protected:
    DriveAgainstDoubao() : DriveAgainstService({"openspeech.bytedance.com"}) {}

    // Requests are told apart by their event number: 200 carries audio, 102 is the finish request.
    std::vector<fakes::ReceivedDoubaoRequest> audio_requests() const { return fake_.received_of(200); }

    fakes::FakeDoubao fake_{server_};
};

TEST_F(DriveAgainstDoubao, TranslatesOneDirectionEndToEndAndAddsUpIncrements) {
    ProviderKeys keys;
    keys.doubao = "dk-e2e";
    namespace replies = fakes::doubao_replies;
    // The sum of the two reports below: 40 + 5 = 45 and 60 + 7 = 67. Keeping only the last report,
    // as is right for Qwen's snapshots, would give 5 and 7.
    TokenUsage sum;
    sum.input_audio_tokens = 45;
    sum.output_audio_tokens = 67;
    const Scenario scenario{
        ProviderKind::DoubaoAst,
        StartRequest{"en", std::string("zh"), false},
        2560,  // 80 ms at 16 kHz
        [&] {
            std::vector<std::size_t> out;
            // A request without audio counts as a frame of 0 bytes and so fails the size check
            // instead of being passed over.
            for (const auto& r : audio_requests()) out.push_back(r.request->audio ? r.request->audio->size() : 0);
            return out;
        },
        [&] {
            const auto requests = audio_requests();
            return static_cast<std::size_t>(
                std::count_if(requests.begin(), requests.end(), [](const auto& r) { return !r.request->is_silence(); }));
        },
        16000,
        [&](std::span<const std::uint8_t> pcm) { return fake_.send(replies::translated_speech(pcm)); },
        [&] { return fake_.send(replies::subtitle(651, "你好")) && fake_.send(replies::subtitle(655, "Hello, world.")); },
        {CaptionUpdate{"你好", CaptionSide::Original, CaptionPhase::Replacement},
         CaptionUpdate{"Hello, world.", CaptionSide::Translation, CaptionPhase::Final}},
        // Increments without ids: the bill holds their sum.
        [&] {
            return fake_.send(replies::usage({{"input_audio_tokens", 40.0f}, {"output_audio_tokens", 60.0f}})) &&
                   fake_.send(replies::usage({{"input_audio_tokens", 5.0f}, {"output_audio_tokens", 7.0f}}));
        },
        sum,
        true,
    };
    run_scenario(open_provider_session(ProviderKind::DoubaoAst, keys, SessionOptions{}, network()), scenario);
    // Exactly one, so a finish request that is sent twice fails here.
    EXPECT_EQ(fake_.received_of(102).size(), 1u) << "the finish request";
}

// Doubao's own reader: a service that answers the finish request with nothing of its own.
class DoubaoEndsWithoutFinish : public DriveAgainstService, public ::testing::WithParamInterface<ServiceEnd> {
protected:
    DoubaoEndsWithoutFinish() : DriveAgainstService({"openspeech.bytedance.com"}) {}

    // Static, as it is called while `fake_` is being initialised and depends on no other member.
    // The emptied `on_finish` leaves the finish request without a reply, so the connection stays
    // open until the test ends it.
    static fakes::FakeDoubaoOptions without_finish() {
        fakes::FakeDoubaoOptions options;
        options.on_finish = {};
        return options;
    }

    fakes::FakeDoubao fake_{server_, without_finish()};
};

TEST_P(DoubaoEndsWithoutFinish, BillsTheStreamAsUnconfirmedWithItsIncrements) {
    ProviderKeys keys;
    keys.doubao = "dk-e2e";
    // A single report, so the bill's sum is the report itself.
    TokenUsage increment;
    increment.input_audio_tokens = 40;
    increment.output_audio_tokens = 60;
    expect_unconfirmed_end(
        open_provider_session(ProviderKind::DoubaoAst, keys, SessionOptions{}, network()), ProviderKind::DoubaoAst,
        StartRequest{"en", std::string("zh"), false},
        [&] {
            // The same count as in the end-to-end test: audio requests that aren't silence.
            const auto requests = fake_.received_of(200);
            return static_cast<std::size_t>(
                std::count_if(requests.begin(), requests.end(), [](const auto& r) { return !r.request->is_silence(); }));
        },
        [&] {
            return fake_.send(fakes::doubao_replies::usage({{"input_audio_tokens", 40.0f}, {"output_audio_tokens", 60.0f}}));
        },
        [&] { return fake_.wait_for(102, 1, kGenerous); }, [&] { return fake_.act(GetParam().action); }, increment);
}

INSTANTIATE_TEST_SUITE_P(ServiceEnds, DoubaoEndsWithoutFinish, ::testing::ValuesIn(service_ends()), service_end_name);

}  // namespace
}  // namespace orvane

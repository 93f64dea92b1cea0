// The pieces the latency benchmarks of the "I speak" path share: a session that time-stamps the
// hand-off to its writer, a 20 ms block of 48 kHz stereo, the percentile counters, and the
// reference path from CaptureSender straight into a drive on its own engine thread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "orvane/audio/audio_worker.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/async.hpp"
#include "orvane/engine/drive_loop.hpp"
#include "orvane/providers/session.hpp"

namespace orvane::bench {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t kSamples = 10'000;
inline constexpr std::size_t kWarmUpFrames = 20;
inline constexpr std::uint32_t kCaptureRate = 48000;
inline constexpr std::size_t kBlockFrames = 960;  // 20 ms
inline constexpr std::size_t kEventSamples = 960;  // 40 ms at 24 kHz

// Stands in for a service session: the writer hand-off is a time stamp.
struct BenchSessionState {
    std::mutex mutex;
    std::optional<ProviderEventSender> events;
    std::atomic<std::uint64_t> audio_frames{0};
    std::atomic<std::int64_t> last_frame_ns{0};
    // Every frame's bytes, in order, while recording is on.
    bool record = false;
    std::vector<std::uint8_t> received;
};

class BenchSession final : public ProviderSession {
public:
    BenchSession(ProviderKind kind, std::shared_ptr<BenchSessionState> state) : kind_(kind), state_(std::move(state)) {}

    ProviderKind kind() const noexcept override { return kind_; }

    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest,
                                                                          ProviderEventSender events) override {
        {
            std::lock_guard lock(state_->mutex);
            state_->events = std::move(events);
        }
        co_return session_audio_format(kind_);
    }

    Status<EngineError> send_audio(AudioChunk chunk) override {
        const auto now = Clock::now().time_since_epoch().count();
        const auto bytes = chunk.bytes();
        {
            std::lock_guard lock(state_->mutex);
            if (state_->record) state_->received.insert(state_->received.end(), bytes.begin(), bytes.end());
        }
        // Keep-alive silence is not a captured block's frame.
        if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; })) {
            state_->last_frame_ns.store(now, std::memory_order_relaxed);
            state_->audio_frames.fetch_add(1, std::memory_order_release);
        }
        return {};
    }

    void mark_closing() override {
        std::lock_guard lock(state_->mutex);
        state_->events.reset();
    }

private:
    ProviderKind kind_;
    std::shared_ptr<BenchSessionState> state_;
};

inline std::vector<float> stereo_block(std::size_t index) {
    std::vector<float> samples(kBlockFrames * 2);
    for (std::size_t i = 0; i < kBlockFrames; ++i) {
        const double t = static_cast<double>(index * kBlockFrames + i) / kCaptureRate;
        const auto v = static_cast<float>(0.4 * std::sin(2.0 * 3.14159265358979 * 440.0 * t));
        samples[2 * i] = v;
        samples[2 * i + 1] = v;
    }
    return samples;
}

inline void report(benchmark::State& state, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[(micros.size() * 99) / 100];
    state.counters["max_us"] = micros.back();
    state.counters["samples"] = static_cast<double>(micros.size());
}

// One meeting drive ("I speak") on its own engine thread, with the real audio worker and output
// resampler feeding a PlaybackQueue at 48 kHz stereo.
class SpeakPath {
public:
    explicit SpeakPath(ProviderKind kind) : kind_(kind) {
        capture_ = CaptureSender::create(128);
        queue_ = PlaybackQueue::create(5'760'000);
        queue_->configure_output(48000, 2);
        queue_->set_fill_limit(0);
        auto counter = std::make_shared<std::atomic<std::uint64_t>>(1);
        auto output = make_channel<OutputMessage>(64);
        const auto executor = engine_.executor();
        spawn_task(executor, run_output_resampler(std::move(output.receiver), queue_, counter), "bench output");
        ChannelSender<PlaybackItem> playback = spawn_audio_worker(executor, std::move(output.sender), counter, 1);

        DriveInputs inputs{ProviderStream(kind, false),
                           capture_->renew(),
                           std::move(placeholder_.receiver),
                           stop_.receiver,
                           std::make_unique<BenchSession>(kind, session_),
                           StartRequest{"en", std::string("zh"), false},
                           std::move(playback),
                           std::nullopt};
        spawn_task(executor, run(std::move(inputs), bills_.sender), "bench drive");
        while (!started()) std::this_thread::yield();
    }

    ~SpeakPath() {
        stop_.sender.send(true);
        engine_.stop();
    }

    // Waits until the engine thread has run everything queued before this call.
    void wait_idle() {
        std::promise<void> done;
        auto future = done.get_future();
        boost::asio::post(engine_.executor(), [&done] { done.set_value(); });
        future.wait();
    }

    // Sends one block and waits until the drive has taken and converted it.
    void feed(std::size_t index) {
        (void)capture_->send_chunk(block(index), Clock::now(), nullptr, 0);
        wait_idle();
    }

    CaptureChunk block(std::size_t index) const {
        CaptureChunk chunk;
        chunk.samples = stereo_block(index);
        chunk.channels = 2;
        chunk.source_kind = 0;
        chunk.sample_rate = kCaptureRate;
        return chunk;
    }

    std::size_t blocks_per_frame() const {
        return static_cast<std::size_t>(keepalive_period(kind_) / std::chrono::milliseconds(20));
    }

    // Latency of the block that completes a frame, in microseconds.
    double capture_to_writer(std::size_t& index) {
        for (std::size_t i = 1; i < blocks_per_frame(); ++i) feed(index++);
        const auto before = session_->audio_frames.load(std::memory_order_acquire);
        CaptureChunk last = block(index++);
        const auto t0 = Clock::now();
        (void)capture_->send_chunk(std::move(last), t0, nullptr, 0);
        while (session_->audio_frames.load(std::memory_order_acquire) == before) {
        }
        const auto t1 = session_->last_frame_ns.load(std::memory_order_relaxed);
        wait_idle();
        return static_cast<double>(t1 - t0.time_since_epoch().count()) / 1000.0;
    }

    // Latency of one audio event until its samples are in the playback queue, in microseconds.
    double event_to_output() {
        std::vector<std::uint8_t> pcm(kEventSamples * 2);
        for (std::size_t i = 0; i < kEventSamples; ++i) {
            const auto v = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
            pcm[2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF);
            pcm[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
        }
        auto event = ProviderEvent::audio(AudioChunk::from_bytes(std::move(pcm), 24000));
        const auto before = queue_->pushed();
        const auto t0 = Clock::now();
        {
            std::lock_guard lock(session_->mutex);
            (void)session_->events->try_send(std::move(event));
        }
        while (queue_->pushed() == before) {
        }
        const auto t1 = Clock::now();
        wait_idle();
        // The output callback's part: read what was queued, so the queue never fills.
        while (queue_->queued_samples() > 0) queue_->read_frames(scratch_.data(), scratch_.size(), 2);
        return std::chrono::duration<double, std::micro>(t1 - t0).count();
    }

    // Milliseconds of stream time from a tone's onset in the captured 48 kHz stereo to the same
    // onset in the frames the service receives: the capture-side conversion's delay.
    double capture_onset_delay_ms() {
        constexpr std::size_t kSilentBlocks = 10;  // 200 ms
        {
            std::lock_guard lock(session_->mutex);
            session_->record = true;
        }
        for (std::size_t i = 0; i < kSilentBlocks; ++i) {
            CaptureChunk chunk = block(0);
            std::fill(chunk.samples.begin(), chunk.samples.end(), 0.0f);
            (void)capture_->send_chunk(std::move(chunk), Clock::now(), nullptr, 0);
            wait_idle();
        }
        // Half a second of tone from phase 0: whole frames of every service.
        for (std::size_t i = 0; i < 25; ++i) feed(i);
        std::vector<std::uint8_t> bytes;
        {
            std::lock_guard lock(session_->mutex);
            bytes = session_->received;
        }
        const double rate = ProviderStream(kind_, false).target_rate();
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
            if (std::abs(static_cast<int>(s)) > 1000) {
                return static_cast<double>(i / 2) * 1000.0 / rate - 200.0;
            }
        }
        return -1.0;
    }

    // Milliseconds of stream time from the start of the service's first translated audio (a
    // tone from its first 24 kHz sample) to the tone in the playback queue at 48 kHz: the
    // output-side conversion's delay.
    double output_onset_delay_ms() {
        std::vector<std::uint8_t> pcm(2400 * 2);  // 100 ms at 24 kHz
        for (std::size_t i = 0; i < 2400; ++i) {
            const auto v = static_cast<std::int16_t>(13107.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(i) / 24000.0));
            pcm[2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF);
            pcm[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
        }
        const auto before = queue_->pushed();
        {
            std::lock_guard lock(session_->mutex);
            (void)session_->events->try_send(ProviderEvent::audio(AudioChunk::from_bytes(std::move(pcm), 24000)));
        }
        while (queue_->pushed() < before + 4800) std::this_thread::yield();
        wait_idle();
        std::vector<float> out(queue_->queued_samples() * 2);
        (void)queue_->read_frames(out.data(), out.size(), 2);
        for (std::size_t i = 0; i < out.size(); i += 2) {
            if (std::fabs(out[i]) > 0.03f) return static_cast<double>(i / 2) * 1000.0 / 48000.0;
        }
        return -1.0;
    }

private:
    bool started() {
        std::lock_guard lock(session_->mutex);
        return session_->events.has_value();
    }

    static boost::asio::awaitable<void> run(DriveInputs inputs, ChannelSender<StreamBill> bills) {
        (void)co_await drive_translation(std::move(inputs), "bench", std::move(bills));
    }

    ProviderKind kind_;
    std::shared_ptr<CaptureSender> capture_;
    std::shared_ptr<PlaybackQueue> queue_;
    std::shared_ptr<BenchSessionState> session_ = std::make_shared<BenchSessionState>();
    Watch<bool> stop_ = make_watch(false);
    ChannelEnds<ProviderEvent> placeholder_ = make_channel<ProviderEvent>(1);
    ChannelEnds<StreamBill> bills_ = make_unbounded_channel<StreamBill>();
    std::vector<float> scratch_ = std::vector<float>(4096 * 2);
    // Last, so it goes first: the drive's frame is destroyed before the channels it refers to.
    IoThread engine_{"orvane-bench-engine"};
};

}  // namespace orvane::bench

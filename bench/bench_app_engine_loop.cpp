// The hop the engine loop adds to "I speak": a 20 ms block of 48 kHz stereo entering the
// microphone channel, taken by the engine loop, offered to the session's forward channel and
// taken by the drive, until the frame it completes is handed to the session's writer. Measured
// beside the reference path without the loop (the block entering CaptureSender straight into the
// drive), both on an idle engine thread of their own, 10 000 blocks each, alternating in rounds of
// 500 so both see the same machine load. Counters in microseconds, and the ratio of the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <boost/asio/post.hpp>

#include "drive_bench_support.hpp"
#include "engine/engine_loop.hpp"
#include "orvane/core/async.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

constexpr std::size_t kRound = 500;

class NoWindow final : public EngineUi {
public:
    void post(Step) override {}
};

// The engine loop on its own engine thread with one "I speak" session of `kind` running.
class EngineLoopPath {
public:
    explicit EngineLoopPath(ProviderKind kind) : kind_(kind) {
        auto speak_queue = PlaybackQueue::create(5'760'000);
        auto listen_queue = PlaybackQueue::create(5'760'000);
        speak_queue->configure_output(48000, 2);
        speak_queue->set_fill_limit(0);
        auto ends = SessionCommands::create(32, speak_queue, listen_queue);
        commands_.emplace(ends.commands);

        EngineLoopInputs inputs;
        inputs.commands = ends.commands;
        inputs.command_receiver.emplace(std::move(ends.receiver));
        inputs.microphone_chunks.emplace(std::move(microphone_.receiver));
        inputs.shutdown.emplace(shutdown_.sender.subscribe());
        inputs.listen_capture = CaptureSender::create(128);
        inputs.languages = std::make_shared<Guarded<LanguagePair>>(LanguagePair::zh_to_en());
        inputs.personal_api = std::make_shared<Guarded<bool>>(true);
        inputs.provider_keys = std::make_shared<Guarded<ProviderKeys>>();
        inputs.settings = std::make_shared<Guarded<Settings>>();
        inputs.ui = std::make_shared<NoWindow>();
        auto session = session_;
        inputs.services.service_configured = [] { return true; };
        inputs.services.usable_access_token = [] { return std::optional<std::string>(); };
        inputs.services.relay_url_for_provider = [](std::string_view) -> Result<std::string, std::string> {
            return fail(std::string("no relay"));
        };
        inputs.services.open_provider_session = [session](ProviderKind kind, const ProviderKeys&,
                                                          const SessionOptions&) -> std::unique_ptr<ProviderSession> {
            return std::make_unique<BenchSession>(kind, session);
        };
        inputs.services.personal_route_config = [](std::unique_ptr<ProviderSession> s, std::string_view) -> RouteResult {
            return s;
        };
        inputs.services.managed_route_config = [](ProviderKind, const ProviderKeys&, const SessionOptions&,
                                                  NodePreference) -> RouteResult { return fail(std::string("off")); };
        inputs.services.managed_route_config_for_engine =
            [](std::unique_ptr<ProviderSession> s, bool, ProviderKind, bool, std::shared_ptr<const PreparedManagedRoute>,
               AdmissionRefusal) -> RouteResult { return s; };
        spawn_task(engine_.executor(), run_engine_loop(std::move(inputs)), "bench engine loop");

        const auto sequence = commands_->advance_sequence(Direction::Speak);
        (void)commands_->send(SessionCommand::start(LanguagePair::zh_to_en(), Direction::Speak, kind), Direction::Speak,
                              sequence);
        while (!started()) std::this_thread::yield();
    }

    ~EngineLoopPath() {
        shutdown_.sender.send(true);
        engine_.stop();
    }

    // Lets the engine thread run what is queued, several times over: a block passes two
    // channels (loop, then drive), each a posted wake-up.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            std::promise<void> done;
            auto future = done.get_future();
            boost::asio::post(engine_.executor(), [&done] { done.set_value(); });
            future.wait();
        }
    }

    CaptureChunk block(std::size_t index) const {
        CaptureChunk sink;
        sink.samples = stereo_block(index);
        sink.captured_at = Clock::now();
        sink.sample_rate = kCaptureRate;
        sink.channels = 2;
        return sink;
    }

    std::size_t blocks_per_frame() const {
        return static_cast<std::size_t>(keepalive_period(kind_) / std::chrono::milliseconds(20));
    }

    // Latency of the block that completes a frame, in microseconds.
    double microphone_to_writer(std::size_t& index) {
        for (std::size_t i = 1; i < blocks_per_frame(); ++i) {
            (void)microphone_.sender.try_send(block(index++));
            settle();
        }
        const auto before = session_->audio_frames.load(std::memory_order_acquire);
        CaptureChunk last = block(index++);
        const auto t0 = Clock::now();
        last.captured_at = t0;
        (void)microphone_.sender.try_send(std::move(last));
        while (session_->audio_frames.load(std::memory_order_acquire) == before) {
        }
        const auto t1 = session_->last_frame_ns.load(std::memory_order_relaxed);
        settle();
        return static_cast<double>(t1 - t0.time_since_epoch().count()) / 1000.0;
    }

private:
    bool started() {
        std::lock_guard lock(session_->mutex);
        return session_->events.has_value();
    }

    ProviderKind kind_;
    std::shared_ptr<BenchSessionState> session_ = std::make_shared<BenchSessionState>();
    std::optional<SessionCommands> commands_;
    ChannelEnds<CaptureChunk> microphone_ = make_channel<CaptureChunk>(128);
    Watch<bool> shutdown_ = make_watch(false);
    // Last, so it goes first: the loop and its tasks end before the channels they refer to.
    IoThread engine_{"orvane-bench-engine"};
};

void report_both(benchmark::State& state, std::vector<double> loop, std::vector<double> reference) {
    const auto percentile = [](std::vector<double>& v, std::size_t per_cent) {
        std::sort(v.begin(), v.end());
        return v[(v.size() * per_cent) / 100];
    };
    const double loop_p50 = percentile(loop, 50);
    const double reference_p50 = percentile(reference, 50);
    state.counters["loop_p50_us"] = loop_p50;
    state.counters["loop_p99_us"] = percentile(loop, 99);
    state.counters["direct_p50_us"] = reference_p50;
    state.counters["direct_p99_us"] = percentile(reference, 99);
    state.counters["ratio_p50"] = loop_p50 / reference_p50;
    state.counters["samples"] = static_cast<double>(loop.size());
}

void BM_MicrophoneThroughEngineLoopToWriter(benchmark::State& state) {
    const auto kind = static_cast<ProviderKind>(state.range(0));
    std::vector<double> loop;
    std::vector<double> reference;
    for (auto _ : state) {
        EngineLoopPath through_loop(kind);
        SpeakPath direct(kind);
        std::size_t loop_index = 0;
        std::size_t direct_index = 0;
        // The resampler's first blocks and the first allocations stay out of the numbers.
        for (std::size_t i = 0; i < kWarmUpFrames; ++i) {
            (void)through_loop.microphone_to_writer(loop_index);
            (void)direct.capture_to_writer(direct_index);
        }
        loop.reserve(kSamples);
        reference.reserve(kSamples);
        while (loop.size() < kSamples) {
            for (std::size_t i = 0; i < kRound; ++i) loop.push_back(through_loop.microphone_to_writer(loop_index));
            for (std::size_t i = 0; i < kRound; ++i) reference.push_back(direct.capture_to_writer(direct_index));
        }
    }
    report_both(state, std::move(loop), std::move(reference));
}
BENCHMARK(BM_MicrophoneThroughEngineLoopToWriter)
    ->Arg(static_cast<int>(ProviderKind::QwenLiveTranslate))
    ->Arg(static_cast<int>(ProviderKind::DoubaoAst))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#include "orvane/audio/audio_worker.hpp"

#include <span>
#include <string>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "orvane/audio/stream_resampler.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/log.hpp"

namespace orvane {

namespace {

// What an output resampler's stage was built for; any change means a new stage.
struct OutputStageKey {
    std::uint64_t generation = 0;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t sequence = 0;
    friend bool operator==(const OutputStageKey&, const OutputStageKey&) = default;
};

struct OutputStage {
    StreamResampler resampler;
    OutputStageKey key;
};

// Drains a stage at the end of its stream, if its session and the queue's format are still
// the ones it was built for; then releases it.
boost::asio::awaitable<void> drain_output_stream(std::shared_ptr<PlaybackQueue> queue, SequenceCounter counter,
                                                 OutputStage stage) {
    if (current_sequence(counter) != stage.key.sequence) co_return;
    const std::optional<OutputFormat> format = queue->output_format();
    if (!format || format->rate != stage.key.rate || format->channels != stage.key.channels ||
        format->generation != stage.key.generation) {
        co_return;
    }
    auto tail = stage.resampler.drain();
    if (!tail) {
        log_line(LogStream::Err, "ORVANE_PLAYBACK", "resampler drain failed: " + tail.error().display());
        co_return;
    }
    (void)co_await push_with_retry(std::move(queue), std::move(*tail), std::move(counter), stage.key.sequence,
                                   stage.key.generation);
}

}  // namespace

boost::asio::awaitable<bool> push_with_retry(std::shared_ptr<PlaybackQueue> queue, std::vector<float> samples,
                                             SequenceCounter counter, std::uint64_t sequence,
                                             std::uint64_t generation) {
    std::size_t written = 0;
    while (written < samples.size()) {
        if (current_sequence(counter) != sequence) break;
        // Nobody will make room in a queue whose output has gone.
        if (queue->output_ended()) break;
        const std::optional<std::size_t> queued =
            queue->push_for_generation(std::span<const float>(samples).subspan(written), generation);
        if (!queued) break;
        written += *queued;
        if (written >= samples.size()) break;
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, kPushRetryInterval);
        auto [error] = co_await timer.async_wait(use_tuple);
        if (error) break;
    }
    co_return written == samples.size();
}

boost::asio::awaitable<void> run_audio_worker(AudioWorker worker) {
    for (;;) {
        std::optional<TranslatedAudio> block = co_await worker.input.receive();
        if (!block) {
            if (current_sequence(worker.counter) == worker.sequence) {
                if (worker.tap) worker.tap->send_end(worker.sequence);
                OutputMessage end = OutputEnd{worker.sequence};
                (void)co_await worker.output.send(std::move(end));
            }
            co_return;
        }
        if (current_sequence(worker.counter) != worker.sequence) continue;
        if (worker.tap) worker.tap->send_audio(worker.sequence, block->sample_rate, block->samples);
        // Built as a named value: g++ 12 miscompiles a braced temporary inside a co_await
        // expression (the receiver got garbage or the task crashed).
        OutputMessage message = OutputAudio{std::move(block->samples), worker.sequence, block->sample_rate};
        auto sent = co_await worker.output.send(std::move(message));
        if (!sent) co_return;
    }
}

boost::asio::awaitable<void> run_output_resampler(ChannelReceiver<OutputMessage> input,
                                                  std::shared_ptr<PlaybackQueue> queue, SequenceCounter counter) {
    std::optional<OutputStage> held;
    for (;;) {
        std::optional<OutputMessage> message = co_await input.receive();
        if (!message) {
            if (held) co_await drain_output_stream(queue, counter, std::move(*held));
            co_return;
        }
        if (const auto* end = std::get_if<OutputEnd>(&*message)) {
            if (!held || held->key.sequence != end->sequence) continue;
            OutputStage stage = std::move(*held);
            held.reset();
            co_await drain_output_stream(queue, counter, std::move(stage));
            continue;
        }
        auto& audio = std::get<OutputAudio>(*message);
        if (current_sequence(counter) != audio.sequence) continue;
        const std::optional<OutputFormat> format = queue->output_format();
        if (!format) continue;
        const OutputStageKey key{format->generation, format->rate, format->channels, audio.sequence};
        // A stage built for another format or session is dropped undrained: its audio belongs
        // to an output or a session that is gone.
        if (!held || held->key != key) held.emplace(OutputStage{StreamResampler(format->rate), key});
        std::vector<float> out = held->resampler.process(audio.samples, audio.sample_rate);
        if (current_sequence(counter) != audio.sequence) continue;
        (void)co_await push_with_retry(queue, std::move(out), counter, audio.sequence, format->generation);
    }
}

ChannelSender<TranslatedAudio> spawn_audio_worker_task(boost::asio::any_io_executor executor,
                                                       ChannelSender<OutputMessage> output, SequenceCounter counter,
                                                       std::uint64_t sequence, std::shared_ptr<SpeakMonitor> monitor,
                                                       std::optional<ChannelSender<MonitorMessage>> monitor_sender) {
    auto ends = make_channel<TranslatedAudio>(kAudioWorkerChannelCapacity);
    std::optional<MonitorTap> tap;
    if (monitor && monitor_sender) tap.emplace(std::move(monitor), std::move(*monitor_sender));
    AudioWorker worker{std::move(ends.receiver), std::move(output), std::move(counter), sequence, std::move(tap)};
    spawn_task(std::move(executor), run_audio_worker(std::move(worker)), "audio worker");
    return std::move(ends.sender);
}

ChannelSender<TranslatedAudio> spawn_audio_worker(boost::asio::any_io_executor executor,
                                                  ChannelSender<OutputMessage> output, SequenceCounter counter,
                                                  std::uint64_t sequence) {
    return spawn_audio_worker_task(std::move(executor), std::move(output), std::move(counter), sequence, nullptr,
                                   std::nullopt);
}

}  // namespace orvane

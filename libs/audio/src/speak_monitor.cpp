// g++ 12 reports a false -Wmaybe-uninitialized for the monitor message moved out of the
// channel inside its receive coroutine; the diagnostic is placed in the channel's header, so
// it is silenced for the includes only.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "orvane/audio/speak_monitor.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "orvane/audio/audio_worker.hpp"
#include "orvane/audio/stream_resampler.hpp"
#include "orvane/core/panic.hpp"
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace orvane {

namespace {

constexpr const char* kControlLock = "monitor control";
constexpr std::uint32_t kMinCopyRate = 8000;
constexpr std::uint32_t kMaxCopyRate = 192000;

bool switch_on(std::uint64_t word) noexcept { return (word & 1) != 0; }

}  // namespace

std::shared_ptr<SpeakMonitor> SpeakMonitor::create(SequenceCounter speak_sequence, bool enabled, std::uint32_t volume) {
    return std::shared_ptr<SpeakMonitor>(new SpeakMonitor(std::move(speak_sequence), enabled, volume));
}

SpeakMonitor::SpeakMonitor(SequenceCounter speak_sequence, bool enabled, std::uint32_t volume)
    : queue_(PlaybackQueue::create(kSpeakMonitorQueueSamples)),
      speak_sequence_(std::move(speak_sequence)),
      word_(enabled ? 1 : 0),
      volume_(std::min<std::uint32_t>(volume, 100)) {}

Guarded<std::monostate>::Guard SpeakMonitor::control() {
    auto locked = control_.lock();
    if (!locked) panic(kControlLock);
    return std::move(*locked);
}

void SpeakMonitor::advance(bool enabled) {
    const std::uint64_t next = (word_.load(std::memory_order_acquire) & ~std::uint64_t{1}) + 2;
    word_.store(next, std::memory_order_seq_cst);
    queue_->clear();
    fed_sequence_.store(0, std::memory_order_seq_cst);
    word_.store(next | (enabled ? 1 : 0), std::memory_order_seq_cst);
}

void SpeakMonitor::set_enabled(bool enabled) {
    auto guard = control();
    if (enabled == switch_on(word_.load(std::memory_order_acquire))) return;
    advance(enabled);
}

void SpeakMonitor::set_volume(std::uint32_t volume) {
    auto guard = control();
    const std::uint32_t next = std::min<std::uint32_t>(volume, 100);
    const std::uint32_t old = volume_.exchange(next, std::memory_order_acq_rel);
    if (next != old && (next == 0 || old == 0)) advance(switch_on(word_.load(std::memory_order_acquire)));
}

void SpeakMonitor::flush() {
    auto guard = control();
    advance(switch_on(word_.load(std::memory_order_acquire)));
}

void SpeakMonitor::attach_output(std::uint32_t rate, std::uint16_t channels) {
    auto guard = control();
    const std::uint64_t word = word_.load(std::memory_order_acquire);
    word_.store(word & ~std::uint64_t{1}, std::memory_order_seq_cst);
    queue_->configure_output(rate, channels);
    advance(switch_on(word));
}

void SpeakMonitor::apply_enabled(bool ready) {
    output_ready_.store(ready, std::memory_order_release);
    if (!ready) flush();
}

bool SpeakMonitor::accepts(std::uint64_t speak_sequence, std::uint64_t word) const noexcept {
    const std::uint64_t current = word_.load(std::memory_order_acquire);
    return switch_on(current) && output_ready() && volume() != 0 && word == current &&
           speak_sequence == current_speak_sequence();
}

SpeakMonitor::Handle SpeakMonitor::handle() {
    auto ends = make_channel<MonitorMessage>(kMonitorChannelCapacity);
    return Handle{shared_from_this(), std::move(ends.sender), std::move(ends.receiver)};
}

std::uint64_t MonitorTap::audible_word(std::uint64_t speak_sequence) const noexcept {
    const SpeakMonitor& m = *monitor_;
    const std::uint64_t first = m.word();
    if (!switch_on(first) || !m.output_ready() || m.volume() == 0) return 0;
    const std::uint64_t second = m.word();
    if (!switch_on(second) || !m.output_ready() || second != first || m.volume() == 0) return 0;
    if (speak_sequence != m.current_speak_sequence()) return 0;
    return first;
}

void MonitorTap::send_audio(std::uint64_t speak_sequence, std::uint32_t rate,
                            std::span<const std::int16_t> samples) const {
    if (rate < kMinCopyRate || rate > kMaxCopyRate || samples.empty()) return;
    const std::uint64_t word = audible_word(speak_sequence);
    if (word == 0) return;
    MonitorAudio copy{std::vector<std::int16_t>(samples.begin(), samples.end()), rate, speak_sequence, word};
    if (!sender_.try_send(std::move(copy))) monitor_->flush();
}

void MonitorTap::send_end(std::uint64_t speak_sequence) const {
    const std::uint64_t word = audible_word(speak_sequence);
    if (word == 0) return;
    if (!sender_.try_send(MonitorEnd{speak_sequence, word})) monitor_->flush();
}

namespace {

struct MonitorStageKey {
    std::uint64_t speak_sequence = 0;
    std::uint64_t word = 0;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const MonitorStageKey&, const MonitorStageKey&) = default;
};

struct MonitorStage {
    StreamResampler resampler;
    MonitorStageKey key;
};

}  // namespace

boost::asio::awaitable<void> run_monitor_resampler(ChannelReceiver<MonitorMessage> receiver,
                                                   std::shared_ptr<SpeakMonitor> monitor) {
    const std::shared_ptr<PlaybackQueue> queue = monitor->queue();
    std::optional<MonitorStage> held;
    for (;;) {
        std::optional<MonitorMessage> message = co_await receiver.receive();
        if (!message) co_return;

        if (auto* audio = std::get_if<MonitorAudio>(&*message)) {
            const std::uint64_t s = audio->speak_sequence;
            const std::uint64_t w = audio->word;
            if (!monitor->accepts(s, w)) continue;
            const std::optional<OutputFormat> format = queue->output_format();
            if (!format) continue;
            const MonitorStageKey key{s, w, format->rate, format->channels, format->generation};
            if (!held || held->key != key) held.emplace(MonitorStage{StreamResampler(format->rate), key});
            std::vector<float> out = held->resampler.process(audio->samples, audio->sample_rate);
            if (!monitor->accepts(s, w)) continue;
            monitor->fed_sequence_.store(s, std::memory_order_seq_cst);
            (void)co_await push_with_retry(queue, std::move(out), monitor->speak_sequence(), s, format->generation);
            continue;
        }

        const auto& end = std::get<MonitorEnd>(*message);
        if (!held || held->key.speak_sequence != end.speak_sequence || held->key.word != end.word) continue;
        MonitorStage stage = std::move(*held);
        held.reset();
        if (!monitor->accepts(end.speak_sequence, end.word)) continue;
        const std::optional<OutputFormat> format = queue->output_format();
        if (!format || format->rate != stage.key.rate || format->channels != stage.key.channels ||
            format->generation != stage.key.generation) {
            continue;
        }
        // A drain error only costs the monitor its last partial block; nobody needs to hear of it.
        auto tail = stage.resampler.drain();
        if (!tail) continue;
        (void)co_await push_with_retry(queue, std::move(*tail), monitor->speak_sequence(), end.speak_sequence,
                                       stage.key.generation);
    }
}

}  // namespace orvane

// The way of translated speech from a service session to a playback queue: one audio worker per
// session of a direction, one output resampler per queue, and the waiting write they share
// with the speak monitor.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/session_sequence.hpp"
#include "orvane/audio/speak_monitor.hpp"
#include "orvane/core/channel.hpp"

namespace orvane {

inline constexpr std::size_t kAudioWorkerChannelCapacity = 64;
inline constexpr auto kPushRetryInterval = std::chrono::milliseconds(5);

// One block of a service's translated speech: mono 16-bit samples at the session's output
// rate. The end of a session's audio is the closing of the channel, not a message.
struct TranslatedAudio {
    std::uint32_t sample_rate = 0;
    std::vector<std::int16_t> samples;
};

// From an audio worker to its output resampler: a block of the session `sequence`...
struct OutputAudio {
    std::vector<std::int16_t> samples;
    std::uint64_t sequence = 0;
    std::uint32_t sample_rate = 0;
};

// ...or the end of that session's audio.
struct OutputEnd {
    std::uint64_t sequence = 0;
};

using OutputMessage = std::variant<OutputAudio, OutputEnd>;

// The state of one audio worker.
struct AudioWorker {
    ChannelReceiver<TranslatedAudio> input;
    ChannelSender<OutputMessage> output;
    // The direction's counter and the session the worker was started for.
    SequenceCounter counter;
    std::uint64_t sequence = 0;
    // "I speak" only.
    std::optional<MonitorTap> tap;
};

// Starts run_audio_worker as a detached task on `executor` and returns the sending end of its
// new channel of capacity 64 (the drive's playback output). With both `monitor` and
// `monitor_sender` the worker copies every accepted block to the speak monitor.
ChannelSender<TranslatedAudio> spawn_audio_worker_task(boost::asio::any_io_executor executor,
                                                       ChannelSender<OutputMessage> output, SequenceCounter counter,
                                                       std::uint64_t sequence, std::shared_ptr<SpeakMonitor> monitor,
                                                       std::optional<ChannelSender<MonitorMessage>> monitor_sender);

// The same without a monitor ("I hear" and venue outputs).
ChannelSender<TranslatedAudio> spawn_audio_worker(boost::asio::any_io_executor executor,
                                                  ChannelSender<OutputMessage> output, SequenceCounter counter,
                                                  std::uint64_t sequence);

// Forwards the blocks of a session that is still current (copying them to the monitor tap)
// and, when its channel closes while the session is current, an end mark. Ends when its
// channel closes or the output resampler is gone.
boost::asio::awaitable<void> run_audio_worker(AudioWorker worker);

// Resamples current blocks to the queue's output format and writes them with
// push_with_retry; an end mark, or the closing of its channel, drains the held stage so the
// last partial block is heard. A drain that fails is reported as one line,
// "ORVANE_PLAYBACK resampler drain failed: <error>", on standard error. Ends when its channel
// closes.
boost::asio::awaitable<void> run_output_resampler(ChannelReceiver<OutputMessage> input,
                                                  std::shared_ptr<PlaybackQueue> queue, SequenceCounter counter);

// Writes `samples` into `queue` under `generation`, retrying every 5 ms while the queue is
// full. Gives up, returning false, once the counter leaves `sequence`, the queue rejects the
// generation (cleared or reconfigured), the queue's output has ended (detached, or its stream
// final or closed), or the waiting coroutine is cancelled. True when everything was queued.
boost::asio::awaitable<bool> push_with_retry(std::shared_ptr<PlaybackQueue> queue, std::vector<float> samples,
                                             SequenceCounter counter, std::uint64_t sequence,
                                             std::uint64_t generation);

}  // namespace orvane

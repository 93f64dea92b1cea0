// The speak monitor: the user's own translated speech, copied from the "I speak" audio worker,
// resampled into a queue of its own and mixed into the output that plays on the user's
// speakers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/session_sequence.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/guarded.hpp"

namespace orvane {

inline constexpr std::size_t kSpeakMonitorQueueSamples = 192000;  // 4 s at 48 kHz
inline constexpr std::size_t kMonitorChannelCapacity = 8;

// A copy of one accepted block of "I speak" audio, stamped with the speak sequence and the
// monitor word it was accepted under.
struct MonitorAudio {
    std::vector<std::int16_t> samples;
    std::uint32_t sample_rate = 0;
    std::uint64_t speak_sequence = 0;
    std::uint64_t word = 0;
};

// The end of a speak stream.
struct MonitorEnd {
    std::uint64_t speak_sequence = 0;
    std::uint64_t word = 0;
};

using MonitorMessage = std::variant<MonitorAudio, MonitorEnd>;

// Shared by the program, the engine loop, the UI handlers, the "I speak" audio worker, the
// monitor resampler and the speak-monitor mix of the output that carries it.
//
// The monitor word holds the user's switch in bit 0 and a generation above it, which moves on
// every flush, switch change, change of the volume to or from 0 and attachment to an output;
// while such a change runs the switch reads off. The fed sequence names the speak session
// whose audio was last queued (0 after every flush: no session is 0). Together they let every
// stage drop stale audio without a lock. Changes of the word, the queue's contents and the fed
// sequence are serialised by the "monitor control" lock, taken before the queue's own locks;
// a holder that panicked leaves it poisoned, and the next operation panics with its name.
class SpeakMonitor : public std::enable_shared_from_this<SpeakMonitor> {
public:
    // A monitor with its own queue of 192000 samples, the switch as given, the volume capped
    // at 100 and output ready off. `speak_sequence` is the "I speak" counter of the session
    // command channel.
    static std::shared_ptr<SpeakMonitor> create(SequenceCounter speak_sequence, bool enabled, std::uint32_t volume);

    SpeakMonitor(const SpeakMonitor&) = delete;
    SpeakMonitor& operator=(const SpeakMonitor&) = delete;

    // The user's switch. A change advances the generation and empties the queue; setting
    // the value it already has changes nothing.
    void set_enabled(bool enabled);
    // Stores min(volume, 100). Muting or unmuting (to or from 0) also advances and empties;
    // a change between two non-zero volumes only stores.
    void set_volume(std::uint32_t volume);
    // Advances the generation, keeping the switch, and empties the queue.
    void flush();
    // Attaches the queue to the output that carries the monitor (rate and channels of that
    // stream), then advances. Called by stream opening.
    void attach_output(std::uint32_t rate, std::uint16_t channels);
    // Stores output ready; false also flushes. Stream opening sets it once the carrying
    // stream has started, its close clears it, and an output follower clears it while it
    // replaces the device.
    void apply_enabled(bool ready);

    // True exactly when the switch is on, output ready, the volume above 0, `word` is the
    // current word and `speak_sequence` the current speak session. Lock-free.
    bool accepts(std::uint64_t speak_sequence, std::uint64_t word) const noexcept;

    struct Handle {
        std::shared_ptr<SpeakMonitor> monitor;
        ChannelSender<MonitorMessage> sender;
        ChannelReceiver<MonitorMessage> receiver;
    };
    // The monitor once more, with both ends of a new monitor channel of capacity 8. The engine
    // loop keeps the sender for the "I speak" workers' taps and hands the receiver to
    // run_monitor_resampler.
    Handle handle();

    // Lock-free reads (acquire) for the taps, the resampler, the mix and tests.
    std::uint64_t word() const noexcept { return word_.load(std::memory_order_acquire); }
    bool output_ready() const noexcept { return output_ready_.load(std::memory_order_acquire); }
    std::uint32_t volume() const noexcept { return volume_.load(std::memory_order_acquire); }
    std::uint64_t fed_sequence() const noexcept { return fed_sequence_.load(std::memory_order_acquire); }
    std::uint64_t current_speak_sequence() const noexcept { return current_sequence(speak_sequence_); }
    const SequenceCounter& speak_sequence() const noexcept { return speak_sequence_; }
    const std::shared_ptr<PlaybackQueue>& queue() const noexcept { return queue_; }

private:
    friend boost::asio::awaitable<void> run_monitor_resampler(ChannelReceiver<MonitorMessage>,
                                                              std::shared_ptr<SpeakMonitor>);
    SpeakMonitor(SequenceCounter speak_sequence, bool enabled, std::uint32_t volume);

    // Holds "monitor control", or panics with its name when a holder panicked.
    Guarded<std::monostate>::Guard control();
    // Generation + 1 with the switch off, empty queue, fed sequence 0, then the switch as
    // `enabled`. Caller holds the control lock.
    void advance(bool enabled);

    std::shared_ptr<PlaybackQueue> queue_;
    SequenceCounter speak_sequence_;
    std::atomic<std::uint64_t> word_;
    std::atomic<std::uint64_t> fed_sequence_{0};
    std::atomic<std::uint32_t> volume_;
    std::atomic<bool> output_ready_{false};
    Guarded<std::monostate> control_;
};

// What the "I speak" audio worker holds of the monitor: the monitor and the monitor channel's
// sending end. Neither operation ever waits.
class MonitorTap {
public:
    MonitorTap(std::shared_ptr<SpeakMonitor> monitor, ChannelSender<MonitorMessage> sender)
        : monitor_(std::move(monitor)), sender_(std::move(sender)) {}

    // Copies the block to the monitor channel while the monitor is audible (checked twice
    // around one read of the word), the rate lies within 8000..192000 Hz, the block is not
    // empty and `speak_sequence` is current. A full or closed channel drops the copy and
    // flushes the monitor, so it restarts cleanly instead of playing a stream with a hole.
    void send_audio(std::uint64_t speak_sequence, std::uint32_t rate, std::span<const std::int16_t> samples) const;
    // The end mark of a speak stream, under the same checks (without rate and block).
    void send_end(std::uint64_t speak_sequence) const;

    const std::shared_ptr<SpeakMonitor>& monitor() const noexcept { return monitor_; }

private:
    // The word when both reads agree that the monitor is audible and `speak_sequence` is
    // current; 0 (never a valid word with the switch on) otherwise.
    std::uint64_t audible_word(std::uint64_t speak_sequence) const noexcept;

    std::shared_ptr<SpeakMonitor> monitor_;
    ChannelSender<MonitorMessage> sender_;
};

// Converts the monitor channel's copies to the rate of the output that carries the monitor and
// queues them, until the channel is closed (what it still holds is then released undrained).
// One stage per (speak sequence, word, output format); an end mark of the held stage drains
// it so the last partial block is heard. Runs as a task on the engine's runtime.
boost::asio::awaitable<void> run_monitor_resampler(ChannelReceiver<MonitorMessage> receiver,
                                                   std::shared_ptr<SpeakMonitor> monitor);

}  // namespace orvane

/*
 * Plays a reference recording on the chosen output from its own thread, and starts microphone
 * recordings from a device preference. spawn_reference_preview opens the stream, works out how
 * long sound continues after the queue runs empty and moves the parts into a PreviewThread. Its
 * loop feeds the queue until playback finishes, is stopped or fails. Caller and thread communicate
 * through Shared: an atomic stop flag in one direction, a status guarded by a mutex in the other.
 */
#include "orvane/cables/reference_preview.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "orvane/audio/audition.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/core/thread.hpp"

namespace orvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPreviewQueueSamples = 384000;
constexpr auto kTailMargin = 50ms;
// Longest time without any sample pushed or frame played before the loop gives up.
constexpr auto kStallLimit = 3s;
constexpr auto kIdleWait = 5ms;

// Owns the stream, player and queue while the thread runs; the thread's lambda keeps the object
// alive.
struct PreviewThread {
    StreamHandle stream;
    AuditionPlayer player;
    std::shared_ptr<PlaybackQueue> queue;
    Clock::duration tail;
    std::shared_ptr<ReferencePreview::Shared> shared;

    // Returns nullopt both when the recording has played out and when a stop was requested; other
    // endings return an error.
    std::optional<ReferencePreviewError> loop() {
        auto last_progress = Clock::now();
        std::uint64_t last_played = 0;
        std::optional<Clock::time_point> drain_start;
        for (;;) {
            if (shared->stop.load(std::memory_order_acquire)) return std::nullopt;
            if (stream.has_ended()) return ReferencePreviewError::OutputEnded;
            const AuditionFeed fed = player.feed(*queue);
            if (fed.code == AuditionFeed::kFailed) return ReferencePreviewError::AuditionFailed;
            const bool pushed = fed.code == AuditionFeed::kProgress;
            const std::uint64_t played = stream.status()->played_frames.load(std::memory_order_acquire);
            const auto now = Clock::now();
            // Either side counts as progress. A full queue accepts nothing while the device still
            // plays from it, so looking at pushes alone would report a stall too early.
            if (played != last_played || pushed) {
                last_progress = now;
                last_played = played;
            }
            {
                std::lock_guard lock(shared->mutex);
                shared->status.played_frames = played;
                shared->status.fed_samples = player.queued_total();
            }
            // An empty queue does not mean silence, as the device still holds buffered audio. The
            // first drained pass starts the clock and the loop ends once tail has elapsed; the
            // stall test is skipped meanwhile, since no progress is expected.
            if (fed.complete && queue->is_drained()) {
                if (!drain_start) drain_start = now;
                if (now - *drain_start >= tail) return std::nullopt;
            } else if (now - last_progress > kStallLimit) {
                return ReferencePreviewError::Stalled;
            }
            // After a push the loop goes round at once to keep filling the queue.
            if (!pushed) std::this_thread::sleep_for(kIdleWait);
        }
    }

    // end and running change under one lock, after the stream is closed, so a reader that sees
    // running as false also sees the final result.
    void run() {
        const auto end = loop();
        stream.close();
        queue->clear();
        std::lock_guard lock(shared->mutex);
        shared->status.end = end;
        shared->status.running = false;
    }
};

}  // namespace

// Can be called repeatedly or on an object without a thread. The flag has to be set before join(),
// which would otherwise wait for the recording to play to its end.
void ReferencePreview::stop() {
    if (shared_) shared_->stop.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

Result<ReferencePreview, ReferencePreviewError> spawn_reference_preview(std::shared_ptr<const ReferenceAudio> reference,
                                                                        std::string_view output_preference) {
    auto output = resolve_listen_output(output_preference);
    if (!output) return fail(ReferencePreviewError::OutputUnavailable);
    auto queue = PlaybackQueue::create(kPreviewQueueSamples);
    auto stream = open_playback_stream_on(output->id, queue);
    if (!stream) return fail(ReferencePreviewError::OutputUnavailable);
    queue->set_fill_limit(0);
    auto controller = audio_controller();
    if (!controller) return fail(ReferencePreviewError::LatencyUnavailable);
    auto latency = controller->output_latency(*stream);
    if (!latency) return fail(ReferencePreviewError::LatencyUnavailable);
    const std::uint32_t rate = stream->rate();
    // Latency is in frames, so dividing by the rate gives seconds: 480 frames at 48000 Hz are 10
    // ms, and the margin makes the tail 60 ms.
    const auto tail = std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(static_cast<double>(*latency) / static_cast<double>(rate))) +
                      kTailMargin;
    auto player = audition_state_new(std::move(reference), rate);
    if (!player) return fail(ReferencePreviewError::AuditionFailed);

    auto shared = std::make_shared<ReferencePreview::Shared>();
    shared->status.sample_rate = rate;
    // shared is copied here, not moved, because the returned ReferencePreview needs it as well.
    auto body = std::make_shared<PreviewThread>(
        PreviewThread{std::move(*stream), std::move(*player), std::move(queue), tail, shared});
    try {
        std::thread thread = spawn_named_thread("orvane-reference-preview", [body] { body->run(); });
        return ReferencePreview(std::move(shared), std::move(thread));
    } catch (const std::system_error&) {
        return fail(ReferencePreviewError::ThreadStartFailed);
    }
}

// Returns a copy made while the lock is held, so its fields belong together.
ReferencePreviewStatus reference_io_status(const ReferencePreview& preview) {
    std::lock_guard lock(preview.shared()->mutex);
    return preview.shared()->status;
}

// preference is either "uid:" followed by an exact device id or a plain device name: "uid:abc"
// looks for the id "abc".
Result<VoiceRecording, ReferenceAudioError> start_recording_from(std::string_view preference) {
    const auto inputs = list_input_devices();
    if (!inputs) return fail(ReferenceAudioError::MicrophoneUnavailable);
    std::string selector;
    if (preference.starts_with("uid:")) {
        const auto id = preference.substr(4);
        const auto found = std::find_if(inputs->begin(), inputs->end(), [&](const DeviceEntry& e) { return e.id == id; });
        if (found == inputs->end()) return fail(ReferenceAudioError::MicrophoneUnavailable);
        selector = found->id;
    } else {
        const DeviceEntry* match = nullptr;
        for (const auto& entry : *inputs) {
            if (entry.name != preference) continue;
            // Two inputs with the same name are refused, as the name alone cannot tell which one
            // was meant.
            if (match != nullptr) return fail(ReferenceAudioError::MicrophoneUnavailable);
            match = &entry;
        }
        if (match == nullptr) return fail(ReferenceAudioError::MicrophoneUnavailable);
        selector = match->id;
    }
    auto controller = audio_controller();
    if (!controller) return fail(ReferenceAudioError::MicrophoneUnavailable);
    return VoiceRecording::start(*controller, DeviceSelector{DeviceSelector::Kind::Id, selector});
}

}  // namespace orvane

// Playing a reference recording on the chosen output on a thread of its own, with its progress
// readable at any time, and starting a voice-sample recording from a microphone preference.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "orvane/audio/reference_audio.hpp"
#include "orvane/audio/voice_recording.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// Append only: the codes are what the voice pages map to their messages.
enum class ReferencePreviewError : std::uint8_t {
    OutputUnavailable = 0,
    LatencyUnavailable = 1,
    AuditionFailed = 2,
    OutputEnded = 3,
    Stalled = 4,
    ThreadStartFailed = 5,
};

struct ReferencePreviewStatus {
    std::uint64_t played_frames = 0;
    std::uint64_t fed_samples = 0;
    std::uint32_t sample_rate = 0;
    // None while playing, after finishing and after a stop on request.
    std::optional<ReferencePreviewError> end;
    bool running = true;
};

// A running (or ended) preview. Dropping it stops the thread and waits for it. Move-only.
class ReferencePreview {
public:
    struct Shared {
        std::atomic<bool> stop{false};
        std::mutex mutex;
        ReferencePreviewStatus status;
    };

    ReferencePreview(std::shared_ptr<Shared> shared, std::thread thread)
        : shared_(std::move(shared)), thread_(std::move(thread)) {}
    ReferencePreview(ReferencePreview&&) noexcept = default;
    ReferencePreview& operator=(ReferencePreview&& other) noexcept {
        if (this != &other) {
            stop();
            shared_ = std::move(other.shared_);
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    ~ReferencePreview() { stop(); }

    // Sets the stop flag and waits for the thread; ends within one pass (at most the feed time
    // plus 5 ms).
    void stop();
    const std::shared_ptr<Shared>& shared() const { return shared_; }

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// Plays `reference` on the output the preference names ("default" or "uid:<id>") on the thread
// "orvane-reference-preview". Errors: OutputUnavailable, LatencyUnavailable, AuditionFailed,
// ThreadStartFailed. The preview ends by itself once the reference and the output's latency
// plus 50 ms have played, with OutputEnded when the stream ends, or with Stalled after 3 s
// without progress.
Result<ReferencePreview, ReferencePreviewError> spawn_reference_preview(std::shared_ptr<const ReferenceAudio> reference,
                                                                        std::string_view output_preference);

// A copy of the preview's status.
ReferencePreviewStatus reference_io_status(const ReferencePreview& preview);

// Starts a voice recording on the microphone "uid:<id>" names, or on the one device with that
// exact name. Every failure to find or open it is MicrophoneUnavailable.
Result<VoiceRecording, ReferenceAudioError> start_recording_from(std::string_view preference);

}  // namespace orvane

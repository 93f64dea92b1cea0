// Recording a voice sample from a microphone: mono 16-bit samples at 24000 Hz, at most 60
// seconds, returned as a ReferenceAudio once it is known that nothing was lost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/reference_audio.hpp"
#include "orvane/audio/stream_resampler.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

inline constexpr std::uint32_t kRecordingRate = 24000;
inline constexpr std::uint64_t kRecordingLimitSeconds = 60;

struct RecordingProgress {
    // frames_captured x 1000 / capture rate (24000 before the first block).
    std::uint64_t elapsed_ms = 0;
    // Peak magnitude of the last accepted block, at most 1.0.
    float level = 0.0f;
    // kReferenceAudioHealthy (13), or a ReferenceAudioError code.
    std::uint8_t status = kReferenceAudioHealthy;
    // 60 seconds captured: later blocks are ignored.
    bool limit_reached = false;

    friend bool operator==(const RecordingProgress&, const RecordingProgress&) = default;
};

// What a recording has gathered so far. Shared between the capture consumer (which appends on
// the stream's "orvane-capture" thread) and the VoiceRecording, behind one lock.
class RecordingState {
public:
    RecordingState() : resampler_(kRecordingRate) {}

    // Appends one block of interleaved samples (whole frames of `channels`) captured at
    // `rate`. Does nothing once a status is set or the 60 seconds are full. Sets
    // InvalidCaptureData for channels outside 1..32, a rate outside 8000..192000 Hz, a partial
    // frame, a non-finite sample, or a format other than the first block's; none of such a
    // block is used. The block that reaches the limit is cut so the limit is met exactly.
    void append(std::span<const float> samples, std::uint16_t channels, std::uint32_t rate);

    RecordingProgress progress() const;

    // The recording as a 24000 Hz mono WAV: the stored status, Silent when nothing was
    // captured (or only zeros), ResampleFailed when the conversion falls short of
    // frames_captured x 24000 / rate samples; longer output is cut to exactly that length.
    Result<ReferenceAudio, ReferenceAudioError> finish();

    std::uint64_t frames_captured() const noexcept { return frames_captured_; }
    std::optional<ReferenceAudioError> status() const noexcept { return status_; }
    // The capture rate once known, else 24000.
    std::uint32_t rate() const noexcept { return format_known_ ? rate_ : kRecordingRate; }
    const std::vector<std::int16_t>& pcm() const noexcept { return pcm_; }

private:
    StreamResampler resampler_;
    std::vector<std::int16_t> pcm_;
    std::uint64_t frames_captured_ = 0;
    bool format_known_ = false;
    std::uint16_t channels_ = 0;
    std::uint32_t rate_ = 0;
    float level_ = 0.0f;
    std::optional<ReferenceAudioError> status_;
};

using SharedRecordingState = std::shared_ptr<Guarded<RecordingState>>;

// A running voice recording: its input stream and its state. Move-only; dropping it closes
// the stream.
class VoiceRecording {
public:
    // Opens the recording stream on `device`; MicrophoneUnavailable when that fails (the
    // controller's error text is not kept).
    static Result<VoiceRecording, ReferenceAudioError> start(AudioController& controller, DeviceSelector device);

    // Never waits for the capture thread for longer than one block's append. The status
    // becomes CaptureInterrupted while the stream has ended (or when a panic on the capture
    // thread left the state's lock poisoned), and AudioLost (which wins) once the capture
    // pipeline dropped frames or found a gap.
    RecordingProgress progress() const;

    // Closes the stream (which stops its capture thread), then checks in this order: the
    // stream had ended, or ended in error, drain or device change while closing
    // (CaptureInterrupted); frames were lost (AudioLost); the state is still shared, as when
    // the close did not complete (CaptureInterrupted); then RecordingState::finish.
    Result<ReferenceAudio, ReferenceAudioError> finish() &&;

    const StreamHandle& stream() const noexcept { return stream_; }
    const SharedRecordingState& state() const noexcept { return state_; }

private:
    VoiceRecording(StreamHandle stream, SharedRecordingState state)
        : stream_(std::move(stream)), state_(std::move(state)) {}

    StreamHandle stream_;
    SharedRecordingState state_;
};

}  // namespace orvane

#include "orvane/audio/voice_recording.hpp"

#include <algorithm>
#include <cmath>

#include "orvane/capture/samples.hpp"

namespace orvane {

namespace {

std::uint64_t limit_frames(std::uint32_t rate) { return std::uint64_t{rate} * kRecordingLimitSeconds; }

bool lost_frames(const StreamHandle& stream) {
    const auto& stats = stream.capture_stats();
    return stats && (stats->dropped_frames.load(std::memory_order_acquire) != 0 ||
                     stats->discontinuities.load(std::memory_order_acquire) != 0);
}

}  // namespace

void RecordingState::append(std::span<const float> samples, std::uint16_t channels, std::uint32_t rate) {
    if (status_) return;
    if (frames_captured_ >= limit_frames(this->rate())) return;
    const bool invalid = channels < 1 || channels > 32 || rate < 8000 || rate > 192000 ||
                         samples.size() % channels != 0 ||
                         !std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); }) ||
                         (format_known_ && (channels != channels_ || rate != rate_));
    if (invalid) {
        status_ = ReferenceAudioError::InvalidCaptureData;
        return;
    }
    if (samples.empty()) return;
    format_known_ = true;
    channels_ = channels;
    rate_ = rate;

    const std::uint64_t room = limit_frames(rate) - frames_captured_;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), room * channels));
    const std::vector<float> mono = downmix_to_mono(samples.first(take), channels);
    frames_captured_ += mono.size();
    float peak = 0.0f;
    for (const float s : mono) peak = std::max(peak, std::fabs(s));
    level_ = std::min(peak, 1.0f);

    const std::vector<float> converted = resampler_.process(f32_to_pcm16(mono), rate);
    const std::vector<std::int16_t> pcm = f32_to_pcm16(converted);
    pcm_.insert(pcm_.end(), pcm.begin(), pcm.end());
}

RecordingProgress RecordingState::progress() const {
    const std::uint32_t r = rate();
    RecordingProgress p;
    p.elapsed_ms = frames_captured_ * 1000 / r;
    p.level = level_;
    p.status = status_ ? reference_audio_error_code(*status_) : kReferenceAudioHealthy;
    p.limit_reached = frames_captured_ >= limit_frames(r);
    return p;
}

Result<ReferenceAudio, ReferenceAudioError> RecordingState::finish() {
    if (status_) return fail(*status_);
    if (frames_captured_ == 0) return fail(ReferenceAudioError::Silent);
    auto tail = resampler_.drain();
    if (!tail) return fail(ReferenceAudioError::ResampleFailed);
    const std::vector<std::int16_t> tail_pcm = f32_to_pcm16(*tail);
    pcm_.insert(pcm_.end(), tail_pcm.begin(), tail_pcm.end());
    const std::uint64_t expected = frames_captured_ * kRecordingRate / rate_;
    if (pcm_.size() < expected) return fail(ReferenceAudioError::ResampleFailed);
    pcm_.resize(static_cast<std::size_t>(expected));
    return encode_wav_mono16(kRecordingRate, pcm_);
}

Result<StreamHandle, AudioError> AudioController::open_recording_capture_stream(DeviceSelector selector,
                                                                               SharedRecordingState recording) {
    CaptureConsumer consumer = [recording = std::move(recording)](CaptureSink block) {
        if (!block.is_live()) return;
        // A recording whose lock a panicking holder left behind takes no more audio; its
        // finish reports the interruption.
        auto guard = recording->lock();
        if (!guard) return;
        (*guard)->append(block.samples, block.channels, block.sample_rate);
    };
    return open_capture_stream(std::move(selector), std::move(consumer));
}

Result<VoiceRecording, ReferenceAudioError> VoiceRecording::start(AudioController& controller, DeviceSelector device) {
    auto state = std::make_shared<Guarded<RecordingState>>();
    auto stream = controller.open_recording_capture_stream(std::move(device), state);
    if (!stream) return fail(ReferenceAudioError::MicrophoneUnavailable);
    return VoiceRecording(std::move(*stream), std::move(state));
}

RecordingProgress VoiceRecording::progress() const {
    RecordingProgress p;
    if (auto guard = state_->lock()) {
        p = (*guard)->progress();
    } else {
        // A capture thread that panicked while appending left the recording unusable.
        p.status = reference_audio_error_code(ReferenceAudioError::CaptureInterrupted);
    }
    if (stream_.has_ended()) p.status = reference_audio_error_code(ReferenceAudioError::CaptureInterrupted);
    if (lost_frames(stream_)) p.status = reference_audio_error_code(ReferenceAudioError::AudioLost);
    return p;
}

Result<ReferenceAudio, ReferenceAudioError> VoiceRecording::finish() && {
    const auto state_of = [this] { return stream_.status()->state.load(std::memory_order_acquire); };
    const std::uint8_t before = state_of();
    stream_.close();
    if (is_final_state(before)) return fail(ReferenceAudioError::CaptureInterrupted);
    const auto after = static_cast<StreamState>(state_of());
    if (after == StreamState::Error || after == StreamState::Drained || after == StreamState::DeviceChanged) {
        return fail(ReferenceAudioError::CaptureInterrupted);
    }
    if (lost_frames(stream_)) return fail(ReferenceAudioError::AudioLost);

    SharedRecordingState state = std::move(state_);
    if (state.use_count() != 1) return fail(ReferenceAudioError::CaptureInterrupted);
    auto guard = state->lock();
    if (!guard) return fail(ReferenceAudioError::CaptureInterrupted);
    return (*guard)->finish();
}

}  // namespace orvane

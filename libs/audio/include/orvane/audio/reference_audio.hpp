// Reference audio: the voice sample a custom voice is made from, as a mono 16-bit PCM WAV
// image under 10,000,000 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane {

// One-byte codes shared by reference audio and voice recording. The voice pages map the
// numbers to their messages: never renumber. 5 to 7 are not produced here.
enum class ReferenceAudioError : std::uint8_t {
    ReadFailed = 0,             // open, metadata or read failed; an unusable audition rate
    TooLarge = 1,               // 10,000,000 bytes or more
    InvalidWav = 2,             // RIFF/WAVE structure, chunks, block align, rate or byte rate
    UnsupportedFormat = 3,      // not PCM, not mono or not 16-bit
    Silent = 4,                 // every sample zero, or nothing recorded
    MicrophoneUnavailable = 8,  // the recording stream could not be opened
    CaptureInterrupted = 9,     // the recording stream ended or changed device
    AudioLost = 10,             // the recording lost captured frames
    InvalidCaptureData = 11,    // unusable capture blocks
    ResampleFailed = 12,        // the conversion to 24000 Hz fell short
};

// In a status byte, the value that means "no error".
inline constexpr std::uint8_t kReferenceAudioHealthy = 13;

// The code's name, e.g. "InvalidWav".
std::string_view reference_audio_error_name(ReferenceAudioError error) noexcept;

constexpr std::uint8_t reference_audio_error_code(ReferenceAudioError error) noexcept {
    return static_cast<std::uint8_t>(error);
}

inline constexpr std::size_t kReferenceAudioMaxBytes = 10'000'000;

// A validated voice sample: the whole WAV file, unchanged, and what was measured in it.
// Immutable once built; share it read-only.
class ReferenceAudio {
public:
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    // Position of the first sample byte in bytes().
    std::uint64_t data_offset() const noexcept { return data_offset_; }
    // 16-bit samples in the data chunk.
    std::uint64_t sample_count() const noexcept { return sample_count_; }
    // sample_count x 1000 / sample_rate, rounded down.
    std::uint64_t duration_ms() const noexcept { return duration_ms_; }
    // Samples equal to 32767 or -32768.
    std::uint64_t clipped_samples() const noexcept { return clipped_samples_; }
    // 8000..192000 Hz.
    std::uint32_t sample_rate() const noexcept { return sample_rate_; }
    // Largest magnitude / 32768 (-32768 counts as 32768, so at most 1.0).
    float peak() const noexcept { return peak_; }
    // Root mean square / 32768.
    float rms() const noexcept { return rms_; }

    // The data chunk decoded (little-endian).
    std::vector<std::int16_t> samples() const;
    // `count` samples from sample index `first` on (clipped to the data chunk).
    std::vector<std::int16_t> samples(std::uint64_t first, std::uint64_t count) const;

private:
    friend Result<ReferenceAudio, ReferenceAudioError> parse_reference_wav(std::vector<std::uint8_t> bytes);
    ReferenceAudio() = default;

    std::vector<std::uint8_t> bytes_;
    std::uint64_t data_offset_ = 0;
    std::uint64_t sample_count_ = 0;
    std::uint64_t duration_ms_ = 0;
    std::uint64_t clipped_samples_ = 0;
    std::uint32_t sample_rate_ = 0;
    float peak_ = 0.0f;
    float rms_ = 0.0f;
};

// Reads the file (blocking) and parses it. A file of 10,000,000 bytes or more is TooLarge
// before anything is read; the read stops at 10,000,000 bytes even if the file has grown
// meanwhile. Open, metadata and read failures are ReadFailed.
Result<ReferenceAudio, ReferenceAudioError> read_reference_audio_file(const std::string& path);

// Accepts only a RIFF/WAVE image of one PCM format chunk (mono, 16-bit, block align 2,
// 8000..192000 Hz, byte rate twice the rate) and one non-empty, even-sized data chunk; other
// chunks are skipped, odd-sized ones with their pad byte. Errors in the order checked:
// TooLarge, InvalidWav for the frame and chunk layout, UnsupportedFormat as soon as the format
// chunk is not PCM mono 16-bit, InvalidWav for the remaining format fields, Silent for all-zero
// samples.
Result<ReferenceAudio, ReferenceAudioError> parse_reference_wav(std::vector<std::uint8_t> bytes);

// The 44-byte-header WAV image of mono 16-bit samples, parsed as above (so pure silence is
// Silent). TooLarge from 4,999,979 samples on (the image would reach 10,000,000 bytes);
// InvalidWav for a rate beyond a signed 32-bit number.
Result<ReferenceAudio, ReferenceAudioError> encode_wav_mono16(std::uint32_t sample_rate,
                                                              std::span<const std::int16_t> samples);

}  // namespace orvane

// Cutting 16-bit PCM into the fixed-size frames a translation service expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

using PcmFrame = std::vector<std::uint8_t>;

// Frame sizes of the services, in bytes of 16-bit mono PCM: 80 ms at 16 kHz for Doubao, 100 ms
// at 16 kHz for Gemini and Qwen, 200 ms at 24 kHz for OpenAI.
inline constexpr std::size_t kDoubaoFrameBytes = 2560;
inline constexpr std::size_t kGeminiFrameBytes = 3200;
inline constexpr std::size_t kOpenAiFrameBytes = 9600;
inline constexpr std::size_t kQwenFrameBytes = 3200;

// A byte accumulator that hands out whole frames of one size. Bytes short of a frame wait for
// the next push. A plain value used by one task at a time; not real-time safe (allocates).
class PcmFrameChunker {
public:
    // frame_size_bytes must be positive (panics otherwise).
    explicit PcmFrameChunker(std::size_t frame_size_bytes);

    // Appends `pcm` and returns every complete frame now available, oldest first, each exactly
    // frame_size() bytes; possibly none.
    std::vector<PcmFrame> push(std::span<const std::uint8_t> pcm);

    // frame_size() zero bytes. Waiting bytes are neither flushed nor dropped.
    PcmFrame silence_frame() const;

    // Drops the waiting bytes and switches to `frame_size_bytes` (positive), for when the audio
    // source changes.
    void reset(std::size_t frame_size_bytes);

    std::size_t frame_size() const { return frame_size_; }
    // Bytes waiting for the next frame; always less than frame_size().
    std::size_t buffered_bytes() const { return buffer_.size(); }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t frame_size_;
};

}  // namespace orvane

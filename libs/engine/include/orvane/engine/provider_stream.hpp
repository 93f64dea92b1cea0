// The per-session state of a drive loop. This is its input side: captured chunks of any rate
// and channel count become the service's frames of mono 16-bit PCM, and a tick without input
// becomes a frame of silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvane/api/pcm_framing.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/audio/resampler.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/capture/capture_sender.hpp"

namespace orvane {

// What a service takes: the rate of its frames and their size in bytes (16-bit mono).
struct ProviderInputFormat {
    std::uint32_t target_rate = 0;
    std::size_t frame_bytes = 0;
    friend bool operator==(const ProviderInputFormat&, const ProviderInputFormat&) = default;
};

// Doubao 16000 Hz / 2560 bytes (80 ms), Gemini and Qwen 16000 Hz / 3200 bytes (100 ms),
// OpenAI 24000 Hz / 9600 bytes (200 ms).
ProviderInputFormat provider_input_format(ProviderKind provider);

// Owned by one drive loop's task; used by one task at a time, no locks. Only the capture
// target's flags are shared with other threads, and they are read at every check, so a target
// disabled or replaced elsewhere stops feeding the stream from its next chunk or tick on.
class ProviderStream {
public:
    // A stream for `provider`, accepting the user's microphone (source kind 0) or, with
    // `other_side`, the other side's captures (kinds 1, 2 and 3).
    ProviderStream(ProviderKind provider, bool other_side);

    // The complete frames that `chunk` finishes, in order; bytes short of a frame wait for the
    // next chunk. Chunks of a target that is no longer live, of a kind the stream does not
    // take, or after the stream closed give nothing. The first chunk of another capture target
    // resets the input, so no frame mixes two targets.
    std::vector<PcmFrame> accept_chunk(CaptureChunk chunk);

    // One frame of zeros when no accepted chunk arrived since the previous tick; nothing after
    // a tick with input, or once closed. A capture target that stopped being live is forgotten
    // here (with a reset).
    std::optional<PcmFrame> keepalive_frame();

    // Drops the resampler, its pending input, the bytes waiting for a frame and the activity
    // mark.
    void reset_input();

    // The stream is stopping: from now on nothing is converted and no keep-alive is made.
    void mark_closed() noexcept { closed_ = true; }
    bool is_closed() const noexcept { return closed_; }

    ProviderKind provider() const noexcept { return provider_; }
    std::uint32_t target_rate() const noexcept { return target_rate_; }
    std::size_t frame_bytes() const noexcept { return frame_bytes_; }
    bool other_side() const noexcept { return other_side_; }
    bool input_since_tick() const noexcept { return input_since_tick_; }
    std::size_t pending_input_samples() const noexcept { return pending_input_.size(); }
    bool has_resampler() const noexcept { return resampler_.has_value(); }
    std::size_t buffered_bytes() const noexcept { return chunker_.buffered_bytes(); }
    // The capture target whose chunks the stream currently takes, if any.
    const std::optional<CaptureTarget>& sink() const noexcept { return sink_; }

private:
    std::vector<PcmFrame> convert(const CaptureChunk& chunk);
    bool accepts_kind(std::uint8_t source_kind) const noexcept;

    ProviderKind provider_;
    std::uint32_t target_rate_;
    std::size_t frame_bytes_;
    bool other_side_;
    bool closed_ = false;
    PcmFrameChunker chunker_;
    std::vector<float> pending_input_;
    std::optional<Resampler> resampler_;
    std::optional<CaptureTarget> sink_;
    bool input_since_tick_ = false;
};

}  // namespace orvane

/*
 * Turns captured audio into PCM frames for one provider: mono, resampled to the provider's rate,
 * 16-bit and cut to its frame size. accept_chunk guards this conversion with the capture target's
 * live flag, and keepalive_frame supplies silence when no input came. Both share the last sink and
 * the input flag.
 */
#include "orvane/engine/provider_stream.hpp"

#include "orvane/capture/samples.hpp"

namespace orvane {

ProviderInputFormat provider_input_format(ProviderKind provider) {
    switch (provider) {
        case ProviderKind::DoubaoAst: return {16000, kDoubaoFrameBytes};
        case ProviderKind::GeminiLiveTranslate: return {16000, kGeminiFrameBytes};
        case ProviderKind::OpenAiTranslate: return {24000, kOpenAiFrameBytes};
        case ProviderKind::QwenLiveTranslate: return {16000, kQwenFrameBytes};
    }
    return {16000, kQwenFrameBytes};
}

ProviderStream::ProviderStream(ProviderKind provider, bool other_side)
    : provider_(provider),
      target_rate_(provider_input_format(provider).target_rate),
      frame_bytes_(provider_input_format(provider).frame_bytes),
      other_side_(other_side),
      chunker_(frame_bytes_) {}

// Drops samples still waiting in the resampler and chunker, so audio from one target never runs
// into the next.
void ProviderStream::reset_input() {
    resampler_.reset();
    pending_input_.clear();
    // A fresh chunker rather than a cleared one, so a burst's buffer is given back.
    chunker_ = PcmFrameChunker(frame_bytes_);
    input_since_tick_ = false;
}

// The two sides take separate kinds: 0 for one, 1 to 3 for the other.
bool ProviderStream::accepts_kind(std::uint8_t source_kind) const noexcept {
    return other_side_ ? (source_kind >= 1 && source_kind <= 3) : source_kind == 0;
}

std::vector<PcmFrame> ProviderStream::accept_chunk(CaptureChunk chunk) {
    if (chunk.sink.live) {
        // Captured before its target was disabled: the stream keeps what it has.
        if (!chunk.sink.is_live()) return {};
        // A different live flag means a new target, even if the old one is still live.
        if (!sink_ || sink_->live != chunk.sink.live) reset_input();
    }
    sink_ = chunk.sink;
    std::vector<PcmFrame> frames = convert(chunk);
    // Checked again because the target may be disabled during the conversion; its frames are then
    // discarded.
    if (sink_->live && !sink_->is_live()) {
        reset_input();
        return {};
    }
    return frames;
}

std::vector<PcmFrame> ProviderStream::convert(const CaptureChunk& chunk) {
    if (closed_) return {};
    const std::vector<float> mono = downmix_to_mono(chunk.samples, chunk.channels);
    if (!accepts_kind(chunk.source_kind)) return {};
    // Also an empty chunk counts as input: it suppresses the next keep-alive.
    input_since_tick_ = true;
    const std::vector<float> converted =
        Resampler::resample(resampler_, pending_input_, mono, chunk.sample_rate, target_rate_);
    const std::vector<std::int16_t> pcm = f32_to_pcm16(converted);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pcm.size() * 2);
    for (const std::int16_t s : pcm) {
        // Low byte first: -2 is 0xFFFE and is written as FE FF.
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return chunker_.push(bytes);
}

// Meant to be called at intervals. The first call after input returns nothing and clears the flag;
// the next, if no input came between, returns one frame of zeros.
std::optional<PcmFrame> ProviderStream::keepalive_frame() {
    if (sink_ && sink_->live && !sink_->is_live()) {
        reset_input();
        sink_.reset();
    }
    if (closed_ || frame_bytes_ == 0) return std::nullopt;
    if (input_since_tick_) {
        input_since_tick_ = false;
        return std::nullopt;
    }
    // Straight to the service: bytes waiting in the chunker stay where they are.
    return PcmFrame(chunker_.frame_size(), 0);
}

}  // namespace orvane

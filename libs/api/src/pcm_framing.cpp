#include "orvane/api/pcm_framing.hpp"

#include <algorithm>

#include "orvane/core/panic.hpp"

namespace orvane {

PcmFrameChunker::PcmFrameChunker(std::size_t frame_size_bytes) : frame_size_(frame_size_bytes) {
    if (frame_size_bytes == 0) panic("PcmFrameChunker frame size must be positive");
    buffer_.reserve(frame_size_);
}

std::vector<PcmFrame> PcmFrameChunker::push(std::span<const std::uint8_t> pcm) {
    std::vector<PcmFrame> frames;
    // Top up the waiting bytes first; then cut whole frames straight from the input, so each byte
    // is copied once into its frame and at most once more into the buffer.
    if (!buffer_.empty()) {
        const std::size_t take = std::min(frame_size_ - buffer_.size(), pcm.size());
        buffer_.insert(buffer_.end(), pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(take));
        pcm = pcm.subspan(take);
        if (buffer_.size() < frame_size_) return frames;
        frames.push_back(std::move(buffer_));
        buffer_ = {};
        buffer_.reserve(frame_size_);
    }
    frames.reserve(frames.size() + pcm.size() / frame_size_);
    while (pcm.size() >= frame_size_) {
        frames.emplace_back(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(frame_size_));
        pcm = pcm.subspan(frame_size_);
    }
    buffer_.insert(buffer_.end(), pcm.begin(), pcm.end());
    return frames;
}

PcmFrame PcmFrameChunker::silence_frame() const { return PcmFrame(frame_size_, 0); }

void PcmFrameChunker::reset(std::size_t frame_size_bytes) {
    if (frame_size_bytes == 0) panic("PcmFrameChunker frame size must be positive");
    frame_size_ = frame_size_bytes;
    buffer_.clear();
    buffer_.reserve(frame_size_);
}

}  // namespace orvane

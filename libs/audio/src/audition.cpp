#include "orvane/audio/audition.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace orvane {

Result<AuditionPlayer, ReferenceAudioError> audition_state_new(std::shared_ptr<const ReferenceAudio> reference,
                                                               std::uint32_t output_rate) {
    if (!reference || output_rate < 8000 || output_rate > 192000) return fail(ReferenceAudioError::ReadFailed);
    return AuditionPlayer(std::move(reference), output_rate);
}

AuditionFeed AuditionPlayer::feed(PlaybackQueue& queue) {
    if (read_position_ < pending_.size()) {
        const std::span<const float> rest = std::span<const float>(pending_).subspan(read_position_);
        const std::size_t taken = rest.size() - queue.push(rest);
        read_position_ += taken;
        queued_total_ += taken;
        const std::uint8_t code = taken > 0 ? AuditionFeed::kProgress : AuditionFeed::kNothingQueued;
        if (read_position_ < pending_.size()) return {false, code};
        pending_.clear();
        read_position_ = 0;
        return {finished_, code};
    }

    const ReferenceAudio& reference = *reference_;
    const std::uint64_t data_bytes = reference.sample_count() * 2;
    if (fed_bytes_ >= data_bytes) {
        if (finished_) return {true, AuditionFeed::kNothingQueued};
        auto tail = resampler_.drain();
        if (!tail) return {true, AuditionFeed::kFailed};
        pending_ = std::move(*tail);
        finished_ = true;
    } else {
        // 20 ms of the data chunk (what is left, at the end).
        const std::uint64_t block_bytes = 2 * (reference.sample_rate() / 50);
        const std::uint64_t bytes = std::min(block_bytes, data_bytes - fed_bytes_);
        const std::vector<std::int16_t> samples = reference.samples(fed_bytes_ / 2, bytes / 2);
        pending_ = resampler_.process(samples, reference.sample_rate());
        fed_bytes_ += bytes;
    }
    read_position_ = 0;
    if (!std::all_of(pending_.begin(), pending_.end(), [](float s) { return std::isfinite(s); })) {
        return {true, AuditionFeed::kFailed};
    }
    return {finished_ && pending_.empty(), AuditionFeed::kProgress};
}

}  // namespace orvane

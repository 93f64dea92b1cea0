// Playing a reference audio back through a playback queue, 20 ms ahead of what the queue has
// accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/reference_audio.hpp"
#include "orvane/audio/stream_resampler.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// The outcome of one AuditionPlayer::feed.
struct AuditionFeed {
    // Progress codes.
    static constexpr std::uint8_t kNothingQueued = 0;
    static constexpr std::uint8_t kProgress = 1;
    static constexpr std::uint8_t kFailed = 2;

    bool complete = false;
    std::uint8_t code = kNothingQueued;

    friend bool operator==(const AuditionFeed&, const AuditionFeed&) = default;
};

// Feeds one reference audio into a playback queue at the queue's output rate. Used by one
// thread (the preview thread); the queue's output callback reads concurrently.
class AuditionPlayer {
public:
    // One step: hands the pending block to the queue, or else converts the next 20 ms of the
    // data chunk (or, once all is fed, drains the resampler's tail). Code 0 means the queue
    // took nothing (it is full: call again later; nothing is lost or repeated), 1 progress,
    // 2 a failure, which is final. Completion comes once the drained tail is queued, or with
    // a failure.
    AuditionFeed feed(PlaybackQueue& queue);

    std::uint64_t fed_bytes() const noexcept { return fed_bytes_; }
    std::uint64_t queued_total() const noexcept { return queued_total_; }
    bool finished() const noexcept { return finished_; }
    std::size_t pending_samples() const noexcept { return pending_.size() - read_position_; }

private:
    friend Result<AuditionPlayer, ReferenceAudioError> audition_state_new(std::shared_ptr<const ReferenceAudio>,
                                                                          std::uint32_t);
    AuditionPlayer(std::shared_ptr<const ReferenceAudio> reference, std::uint32_t output_rate)
        : resampler_(output_rate), reference_(std::move(reference)) {}

    StreamResampler resampler_;
    std::vector<float> pending_;
    std::size_t read_position_ = 0;
    std::shared_ptr<const ReferenceAudio> reference_;
    std::uint64_t fed_bytes_ = 0;
    std::uint64_t queued_total_ = 0;
    bool finished_ = false;
};

// A player of `reference` for an output at `output_rate`; ReadFailed for a rate outside
// 8000..192000 Hz.
Result<AuditionPlayer, ReferenceAudioError> audition_state_new(std::shared_ptr<const ReferenceAudio> reference,
                                                               std::uint32_t output_rate);

}  // namespace orvane

// Releasing replaced playback rings away from the thread that replaced them.
#pragma once

#include <cstdint>
#include <memory>

#include "orvane/audio/playback_queue.hpp"

namespace orvane::audio_detail {

// Hands a replaced ring to "orvane-audio-retire", started on first use (once per process),
// which frees it. Nothing to do for an empty pointer. When that thread cannot be started the
// ring is freed here, and every later call does the same.
void retire_ring(std::unique_ptr<PlaybackQueue::Ring> ring);

// Rings handed to retire_ring so far (tests read it).
std::uint64_t retired_ring_count() noexcept;

}  // namespace orvane::audio_detail

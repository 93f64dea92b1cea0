// The direction sequence counters of the session command channel, as the audio side reads
// them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvane {

// One direction's counter: the session command channel advances it by one for every start
// or stop of that direction before the command is delivered, so its value names the
// direction's current session. Work stamped with an older value is stale. The audio side
// only reads it, with sequentially consistent loads.
using SequenceCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// The counters of both directions, each starting at 0. The session command channel owns the
// writing side; it hands the "I speak" counter to the speak monitor and each direction's
// counter to that direction's audio workers.
struct SessionSequences {
    SequenceCounter speak = std::make_shared<std::atomic<std::uint64_t>>(0);
    SequenceCounter listen = std::make_shared<std::atomic<std::uint64_t>>(0);
};

inline std::uint64_t current_sequence(const SequenceCounter& counter) noexcept {
    return counter->load(std::memory_order_seq_cst);
}

}  // namespace orvane

// The venue session driver: one session from its device check to its end. It publishes the
// outputs, checks the devices, starts the capture task, each output's audio worker, playback
// pump and caption task, runs the venue runner, opens the streams once every output is ready,
// watches the devices every 100 ms, and at a natural end lets the speakers play out what was
// translated. It reports only through the shared venue state.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/watch.hpp"
#include "orvane/engine/engine_clock.hpp"
#include "venue/blocking_pool.hpp"
#include "venue/controller.hpp"
#include "venue/devices.hpp"
#include "venue/failure_notice.hpp"
#include "venue/start_request.hpp"

namespace orvane::venue {

inline constexpr std::chrono::milliseconds kVenueHealthPeriod{100};
inline constexpr std::chrono::milliseconds kVenueDrainPoll{20};
inline constexpr std::chrono::seconds kVenueDrainDeadline{125};
inline constexpr std::size_t kVenueCaptureChannelCapacity = 128;
inline constexpr std::size_t kVenueEngineInputCapacity = 128;
inline constexpr std::size_t kVenueSpeechCapacity = 64;
inline constexpr std::size_t kVenueTranscriptCapacity = 128;

// What every session of one worker shares: the device layer, the clock, the pick seed and the
// blocking pool.
struct VenueRuntime {
    std::shared_ptr<const VenueDevices> devices;
    std::shared_ptr<const EngineClock> clock;
    std::optional<std::uint64_t> seed;
    std::shared_ptr<BlockingPool> pool;
};

// redact_secrets(text, personal_keys): the text as it is shown, every occurrence of every
// non-empty key replaced by "<redacted>" (also one split by a line break, an invalid byte or an
// invisible character; overlapping ones together), then the markers' values.
std::string redact_session_secrets(const std::vector<std::string>& personal_keys, std::string_view text);

// Runs one session on the calling single-threaded runtime. None: it ended without an error
// (also when stopped or superseded); else the failure the session reports: its text and its
// cause (a refusal of the device check, a device that went away, a connection that broke after
// it was made, else a service that could not be reached or refused).
boost::asio::awaitable<std::optional<VenueFailure>> run_venue_session(VenueStartRequest request, VenueShared shared,
                                                                     WatchReceiver<bool> stop,
                                                                     std::uint64_t generation,
                                                                     std::shared_ptr<const VenueRuntime> runtime);

}  // namespace orvane::venue

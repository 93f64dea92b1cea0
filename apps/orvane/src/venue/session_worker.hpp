// The venue session worker: the body of the thread "orvane-venue-session", its own
// single-threaded runtime and the command loop that runs one session at a time.
#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/channel.hpp"
#include "venue/controller.hpp"
#include "venue/session_driver.hpp"

namespace orvane::venue {

// Threads of the blocking pool (device checks and stream openings of at most two sessions
// overlap: an abandoned one and its successor).
inline constexpr std::size_t kVenueBlockingThreads = 2;

// Builds the runtime and the blocking pool, runs the command loop until it returns, then drops
// the runtime (sessions still alive are cancelled). A runtime that cannot be built or fails
// while it runs is a Panic ("venue runtime: <error>"): the worker ends and takes its receiver
// with it, so later starts answer "venue worker unavailable"; the program goes on.
void venue_runtime_thread_main(ChannelReceiver<VenueMessage> commands, VenueShared shared,
                               VenueEnvironment environment);

// Each message first stops the current session: its stop signal is set and it is awaited for
// at most `abandon_after`; a session that has not ended by then is written off
// ("ORVANE_VENUE previous_session_abandoned generation=N") and cancelled. Then: a Start whose
// generation is still current starts its session task; Stop does nothing more; Shutdown, or
// the channel's end, returns.
boost::asio::awaitable<void> venue_runtime_loop(ChannelReceiver<VenueMessage> commands, VenueShared shared,
                                                std::shared_ptr<const VenueRuntime> runtime,
                                                std::chrono::steady_clock::duration abandon_after);

}  // namespace orvane::venue

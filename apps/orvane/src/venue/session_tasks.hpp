// The tasks of a venue session: the session task the worker starts, the capture task between
// the capture stream and the engine, and one caption task per output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/engine/drive_loop.hpp"
#include "orvane/engine/venue_runner.hpp"
#include "venue/controller.hpp"
#include "venue/readiness.hpp"
#include "venue/session_driver.hpp"

namespace orvane::venue {

// Runs the driver, clears the playback after an error, empties the extra-playback list and
// reports finish_session once.
boost::asio::awaitable<void> venue_session_task(VenueStartRequest request, VenueShared shared,
                                                WatchReceiver<bool> stop, std::uint64_t generation,
                                                std::shared_ptr<const VenueRuntime> runtime);

// Root mean square of the samples as a 32-bit float (0 for none). Allocates nothing.
float venue_input_level(std::span<const float> samples) noexcept;

// Publishes the level of every live block of the current session, and passes a block on to
// the engine only when it was captured no earlier than the streams opened and the input gate
// is open at its capture instant. Ends when the capture channel is closed and empty, or when
// the engine input is closed.
boost::asio::awaitable<void> venue_capture_task(VenueShared shared, std::uint64_t generation,
                                                ChannelReceiver<CaptureSink> capture,
                                                CaptureStartedAt capture_started_at,
                                                std::shared_ptr<VenueInputGate> gate,
                                                ChannelSender<VenueAudioChunk> engine_input);

// Turns one output's transcript updates into its caption row; with more than one output every
// translation reads "[target] text". Ends when the transcript channel is closed and empty.
boost::asio::awaitable<void> venue_caption_task(std::string source_label, std::string target_language,
                                                ChannelReceiver<CaptionItem> transcripts, VenueShared shared,
                                                std::size_t output_count, std::uint64_t generation,
                                                std::size_t output_index);

// The caption row of a chat log (what the caption task publishes).
VenueCaptionRow venue_caption_row(const ChatLog& log, std::string_view target_language, std::size_t output_count);

}  // namespace orvane::venue

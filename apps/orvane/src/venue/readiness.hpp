// Venue output readiness: every output's service session connects before any venue audio is
// captured. The readiness connector wraps each output's connection and keeps the input gate,
// the all-ready signal and the phase up to date; open_streams_when_ready opens the devices
// once every output is ready.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/guarded.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/engine/venue_runner.hpp"
#include "orvane/providers/session.hpp"
#include "venue/controller.hpp"
#include "venue/devices.hpp"

namespace orvane::venue {

using CaptureStartedAt = std::shared_ptr<Guarded<std::optional<std::chrono::steady_clock::time_point>>>;

// Shared by every connection of one output.
struct VenueReadinessContext {
    // The output's connector: its start is the connection the hook wraps.
    std::unique_ptr<ProviderSession> connect;
    VenueShared shared;
    std::shared_ptr<VenueInputGate> gate;
    // True when every output of the session is ready; shared by the session's outputs.
    std::shared_ptr<WatchSender<bool>> all_ready;
    CaptureStartedAt capture_started_at;
    std::uint64_t session_generation = 0;
    std::size_t output_index = 0;
    std::size_t output_count = 1;
};

// The output's session as the venue runner starts it: each start marks the output not ready
// (Connecting while current), runs the wrapped start, and on success marks it ready, writes
// "ORVANE_VENUE output=N ready_outputs=R total_outputs=T setup_ms=MS", sets started_at once
// and the phase Running when every output is ready and capture has started (else Connecting).
// A failed start passes its error through and leaves the output not ready.
class VenueReadyConnector final : public ProviderSession {
public:
    explicit VenueReadyConnector(VenueReadinessContext context);

    ProviderKind kind() const noexcept override { return context_->connect->kind(); }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                          ProviderEventSender events) override;
    Status<EngineError> send_audio(AudioChunk chunk) override { return context_->connect->send_audio(std::move(chunk)); }
    void mark_closing() override { context_->connect->mark_closing(); }

private:
    std::shared_ptr<VenueReadinessContext> context_;
};

// The readiness hook itself, as the connector runs it.
boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> venue_output_ready_hook(
    std::shared_ptr<VenueReadinessContext> context, StartRequest request, ProviderEventSender events);

struct VenueStreamsOpened {
    VenueStreams streams;
};
struct VenueStreamsFailed {
    VenueDeviceRefusal refusal;
};
struct VenueStreamsStopped {};
using VenueStreamsOutcome = std::variant<VenueStreamsOpened, VenueStreamsFailed, VenueStreamsStopped>;

// Runs blocking work on the venue runtime's pool.
class BlockingPool;

// What the stream opening needs.
struct VenueOpenRequest {
    std::string input_selection;
    std::vector<VenueSpeaker> speakers;
    CaptureConsumer capture;
    VenueShared shared;
    std::uint64_t session_generation = 0;
};

// Waits, while the session is current and `stop` neither holds true nor has lost its sender,
// until `all_ready` holds true; then opens the streams on the pool. Stopped when it gave up
// (streams opened after a stop are closed at once), Failed with the opening's text or the
// pool's failure text.
boost::asio::awaitable<VenueStreamsOutcome> open_streams_when_ready(VenueOpenRequest request,
                                                                    std::shared_ptr<const VenueDevices> devices,
                                                                    std::shared_ptr<BlockingPool> pool,
                                                                    WatchReceiver<bool> stop,
                                                                    WatchReceiver<bool> all_ready);

}  // namespace orvane::venue

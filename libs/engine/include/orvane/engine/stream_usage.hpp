// The usage accounting of one service stream of a meeting direction: when it ran, how long it
// was connected, the tokens the service reported, whether the service closed it in order, and
// exactly one final StreamBill at the end (interim bills before it while connected).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "orvane/api/direction.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/api/token_usage.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/engine/engine_clock.hpp"
#include "orvane/engine/stream_bill.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {

// The display name of the service's model on bills: "Doubao AST 2.0",
// "gemini-3.5-live-translate-preview", "gpt-realtime-translate",
// "qwen3.8-livetranslate-flash-realtime".
std::string_view stream_model_name(ProviderKind provider);

// Bill error codes. Other bill errors are redacted texts of the service or the engine.
inline constexpr std::string_view kUsageUnavailable = "usage_unavailable";
inline constexpr std::string_view kUsageSnapshotRegressed = "usage_snapshot_regressed";
inline constexpr std::string_view kSessionInterrupted = "session_interrupted";
inline constexpr std::string_view kUsageStreamClosed = "usage_stream_closed";
inline constexpr std::string_view kUsageConfirmationTimeout = "usage_confirmation_timeout";

// Owned by one drive loop's task and never shared, so it is neither copied nor moved: it
// stays where the drive created it. Destroying it finishes it, so a drive that is cancelled or
// destroyed mid-way still emits its one bill.
//
// Calling order the drive keeps: construction, mark_connected once the session has started,
// apply_usage for every session event (also while waiting for the closing), set_error for its
// own failures and end codes, mark_ended as soon as the stream is over, finish last.
class StreamUsage {
public:
    // While connected, an interim bill (StreamBill::interim) goes out at the connect and then
    // with the session's events at most this often, so a record whose program is killed still
    // holds the usage of its running streams.
    static constexpr std::chrono::seconds kInterimBillInterval{5};

    // Starts the record now (wall clock of `clock`): no tokens, no error, not connected.
    StreamUsage(std::string id, ChannelSender<StreamBill> bills, Direction direction, ProviderKind provider,
                std::shared_ptr<const EngineClock> clock = system_engine_clock());
    StreamUsage(const StreamUsage&) = delete;
    StreamUsage& operator=(const StreamUsage&) = delete;
    // finish(): never throws; a bill whose receiver is gone is dropped.
    ~StreamUsage();

    // Stamps the connect instant (monotonic), replacing an earlier one, and sends an interim
    // bill.
    void mark_connected();

    // Merges a usage report (Qwen's cumulative snapshots per response id, Doubao's increments),
    // or records the closing (Closed: the service's finish), an error text (redacted) or the
    // "usage_unavailable" notice. Other events are ignored, Ended too: a connection that just
    // ended confirms nothing (the drive loop records "usage_stream_closed" for it). Sends an interim bill when the last is kInterimBillInterval old.
    void apply_usage(const ProviderEvent& event);

    // The error becomes redact_secrets(text), replacing an earlier one.
    void set_error(std::string_view text);

    // Freezes connected_ms and ended_at_ms; only the first call counts.
    void mark_ended();

    // Emits the bill on the first call (after mark_ended); later calls do nothing. A stream
    // neither closed by the service nor failed is billed "session_interrupted".
    void finish();

    const std::string& id() const noexcept { return id_; }
    std::string_view direction() const noexcept { return direction_; }
    std::string_view model() const noexcept { return model_; }
    const std::optional<TokenUsage>& tokens() const noexcept { return tokens_; }
    const std::optional<std::string>& error() const noexcept { return error_; }
    bool finalized() const noexcept { return finalized_; }
    bool is_billed() const noexcept { return billed_; }
    std::uint64_t started_at_ms() const noexcept { return started_at_ms_; }
    std::uint64_t ended_at_ms() const noexcept { return ended_at_ms_; }
    std::uint64_t connected_ms() const noexcept { return connected_ms_; }

private:
    void apply_event(const ProviderEvent& event);
    void apply_report(const UsageReport& report);
    void send_interim(EngineClock::time_point now);

    std::shared_ptr<const EngineClock> clock_;
    std::optional<TokenUsage> tokens_;
    std::string id_;
    std::string_view direction_;
    std::string_view model_;
    std::optional<std::string> error_;
    std::uint64_t started_at_ms_ = 0;
    std::uint64_t ended_at_ms_ = 0;
    std::uint64_t connected_ms_ = 0;
    bool finalized_ = false;
    std::optional<EngineClock::time_point> connected_at_;
    std::optional<EngineClock::time_point> last_interim_;
    ChannelSender<StreamBill> bills_;
    std::set<std::string, std::less<>> seen_response_ids_;
    bool ended_marked_ = false;
    bool billed_ = false;
};

}  // namespace orvane

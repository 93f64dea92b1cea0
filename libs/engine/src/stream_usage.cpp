/*
 * Keeps the account of one stream and sends it as bills through a channel. Provider events update
 * the tokens, the error and the finalized flag; while the stream is connected, usage also triggers
 * interim bills with the state so far. Ending takes two steps: mark_ended freezes the times, and
 * finish sends the one final bill, marking the end itself if that was not done. Interim and final
 * bills carry the same id, and the last member of the bill tells them apart.
 */
#include "orvane/engine/stream_usage.hpp"

#include <array>
#include <cmath>

#include "orvane/api/redact.hpp"

namespace orvane {

namespace {

bool usable_counter(const std::optional<double>& counter) {
    // Negative zero is not below zero, so it passes.
    return !counter || (std::isfinite(*counter) && !(*counter < 0.0));
}

// Every present counter, and the total, finite and not negative.
bool usable_report(const TokenUsage& usage) {
    const std::array<const std::optional<double>*, 8> counters = {
        &usage.total_tokens,       &usage.input_tokens,       &usage.output_tokens,       &usage.input_audio_tokens,
        &usage.input_text_tokens,  &usage.input_image_tokens, &usage.output_audio_tokens, &usage.output_text_tokens,
    };
    for (const auto* counter : counters) {
        if (!usable_counter(*counter)) return false;
    }
    const std::optional<double> total = usage.total();
    // A report without a total is refused even when its present counters pass.
    return total && std::isfinite(*total) && !(*total < 0.0);
}

}  // namespace

std::string_view stream_model_name(ProviderKind provider) {
    // There is no default case; a value outside the enumerators falls through to "unknown".
    switch (provider) {
        case ProviderKind::DoubaoAst: return "Doubao AST 2.0";
        case ProviderKind::GeminiLiveTranslate: return "gemini-3.5-live-translate-preview";
        case ProviderKind::OpenAiTranslate: return "gpt-realtime-translate";
        case ProviderKind::QwenLiveTranslate: return "qwen3.8-livetranslate-flash-realtime";
    }
    return "unknown";
}

// The clock must not be null: it is read here for the start time. Members initialize in
// declaration order, so clock_ has to be declared before started_at_ms_.
StreamUsage::StreamUsage(std::string id, ChannelSender<StreamBill> bills, Direction direction, ProviderKind provider,
                         std::shared_ptr<const EngineClock> clock)
    : clock_(std::move(clock)),
      id_(std::move(id)),
      direction_(direction_text(direction)),
      model_(stream_model_name(provider)),
      started_at_ms_(clock_->unix_time_ms()),
      bills_(std::move(bills)) {}

// Sends the final bill for an owner that never called finish; after an explicit finish it does
// nothing more.
StreamUsage::~StreamUsage() { finish(); }

void StreamUsage::mark_connected() {
    connected_at_ = clock_->now();
    // The first interim bill goes out at once, before any usage has arrived.
    send_interim(*connected_at_);
}

void StreamUsage::send_interim(EngineClock::time_point now) {
    if (!connected_at_ || ended_marked_ || billed_) return;
    last_interim_ = now;
    const auto elapsed = now - *connected_at_;
    const auto connected_ms = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    // What the bill would say if the stream ended now without the service's closing.
    StreamBill bill{id_,          std::string(direction_), std::string(model_), started_at_ms_,
                    clock_->unix_time_ms(), connected_ms, tokens_, false,
                    error_ ? error_ : std::optional<std::string>(kSessionInterrupted), true};
    (void)bills_.try_send(std::move(bill));
}

void StreamUsage::apply_usage(const ProviderEvent& event) {
    apply_event(event);
    // The event is applied before this check, so usage or a closing that arrives between
    // mark_ended and finish still reaches the final bill.
    if (!connected_at_ || ended_marked_) return;
    const auto now = clock_->now();
    if (!last_interim_ || now - *last_interim_ >= kInterimBillInterval) send_interim(now);
}

void StreamUsage::apply_event(const ProviderEvent& event) {
    if (event.get_if<ProviderEvent::Closed>() != nullptr) {
        finalized_ = true;
    } else if (const auto* error = event.get_if<ProviderEvent::Error>()) {
        set_error(error->text);
    } else if (const auto* notice = event.get_if<ProviderEvent::UsageUnavailable>()) {
        // Notices with another code are ignored.
        if (notice->code == kUsageUnavailable) error_ = std::string(kUsageUnavailable);
    } else if (const auto* usage = event.get_if<ProviderEvent::Usage>()) {
        apply_report(usage->report);
    }
}

void StreamUsage::apply_report(const UsageReport& report) {
    // A service that resends the usage of a response is counted once; the id stays recorded
    // even when the report turns out unusable.
    if (!report.response_id.empty() && !seen_response_ids_.insert(report.response_id).second) return;
    if (!usable_report(report.usage)) {
        error_ = std::string(kUsageUnavailable);
        return;
    }
    if (report.cumulative) {
        if (tokens_) {
            const auto held = tokens_->total();
            const auto offered = report.usage.total();
            // A running total may stay equal or grow, but not shrink: with 500 held and 450
            // offered, the 500 stays and the error is set.
            if (held && offered && *offered < *held) {
                error_ = std::string(kUsageSnapshotRegressed);
                return;
            }
        }
        tokens_ = report.usage;
        return;
    }
    // Reports that are not cumulative are added up: 100 and then 40 give 140.
    if (!tokens_) tokens_.emplace();
    tokens_->accumulate(report.usage);
}

void StreamUsage::set_error(std::string_view text) { error_ = redact_secrets(text); }

void StreamUsage::mark_ended() {
    // The first call fixes the end, so a later finish does not stretch the connected time.
    if (ended_marked_) return;
    if (connected_at_) {
        const auto elapsed = clock_->now() - *connected_at_;
        connected_ms_ = static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    }
    ended_at_ms_ = clock_->unix_time_ms();
    ended_marked_ = true;
}

void StreamUsage::finish() {
    mark_ended();
    if (billed_) return;
    // Without a closing or an earlier error the stream counts as interrupted. An error already
    // held is kept, even beside a closing.
    if (!finalized_ && !error_) error_ = std::string(kSessionInterrupted);
    StreamBill bill{id_,     std::string(direction_), std::string(model_), started_at_ms_, ended_at_ms_,
                    connected_ms_, tokens_, finalized_, error_, false};
    // Unbounded: never full. A receiver that is gone loses the bill without a report.
    (void)bills_.try_send(std::move(bill));
    billed_ = true;
}

}  // namespace orvane

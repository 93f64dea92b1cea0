#include "venue/failure_notice.hpp"

#include <charconv>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "bindings/fault_texts.hpp"
#include "orvane/ui/runtime_text.hpp"

namespace orvane::venue {
namespace {

constexpr std::string_view kSpeakerPrefix = "venue speaker ";
constexpr std::string_view kSpeakerSuffix = " interrupted";
constexpr std::string_view kOutputPrefix = "venue output ";
constexpr std::string_view kOutputSeparator = ": ";

// The output number at the front of `text` (digits only, at least 1), and what follows it.
std::optional<std::pair<std::size_t, std::string_view>> leading_number(std::string_view text) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || number == 0 || end == text.data()) return std::nullopt;
    return std::pair{number, text.substr(static_cast<std::size_t>(end - text.data()))};
}

}  // namespace

std::string speaker_interrupted_result(std::size_t number) {
    return fmt::format("{}{}{}", kSpeakerPrefix, number, kSpeakerSuffix);
}

std::string venue_failure_notice(std::string_view result, std::string_view capture_label,
                                 std::span<const std::string> output_labels, const VenueDeviceRefusal& refusal,
                                 std::string_view refused_name) {
    if (refusal.text == kVenueSpeakerUnavailable && refusal.output > 0) {
        if (refused_name.empty()) return fmt::format(fmt::runtime(ui::kVenueSpeakerNumberRefusedNotice), refusal.output);
        return fmt::format(fmt::runtime(ui::kVenueSpeakerRefusedNotice), refusal.output, refused_name);
    }
    if (refusal.text == kVenueSpeakerTwice && refusal.output > 0 && refusal.earlier_output > 0) {
        return fmt::format(fmt::runtime(ui::kVenueSpeakerSharedNotice), refusal.earlier_output, refusal.output,
                           refused_name.empty() ? std::string_view(refusal.device_id) : refused_name);
    }
    if (refusal.text == kVenueInputUnavailable && !refused_name.empty()) {
        return fmt::format(fmt::runtime(ui::kVenueCaptureRefusedNotice), refused_name);
    }
    if (result == kVenueCaptureInterrupted) {
        if (capture_label.empty()) return std::string(ui::kVenueCaptureUnnamedLostNotice);
        return fmt::format(fmt::runtime(ui::kVenueCaptureLostNotice), capture_label);
    }
    if (result == kVenueSpeakerInterruptedWhileDraining) return std::string(ui::kVenueSpeakerLostWhileDrainingNotice);
    if (result == kVenueDrainTimedOut) return std::string(ui::kVenueSpeakersStuckNotice);
    if (result.starts_with(kSpeakerPrefix)) {
        const auto number = leading_number(result.substr(kSpeakerPrefix.size()));
        if (number && number->second == kSpeakerSuffix) {
            const std::size_t k = number->first;
            if (k <= output_labels.size() && !output_labels[k - 1].empty()) {
                return fmt::format(fmt::runtime(ui::kVenueSpeakerLostNotice), k, output_labels[k - 1]);
            }
            return fmt::format(fmt::runtime(ui::kVenueSpeakerNumberLostNotice), k);
        }
    }
    if (result.starts_with(kOutputPrefix)) {
        const auto number = leading_number(result.substr(kOutputPrefix.size()));
        if (number && number->second.starts_with(kOutputSeparator)) {
            return fmt::format(fmt::runtime(ui::kVenueOutputFailedNotice), number->first,
                               session_fault_text(number->second.substr(kOutputSeparator.size())));
        }
    }
    return std::string(result);
}

}  // namespace orvane::venue

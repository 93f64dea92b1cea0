/*
 * Turns a venue failure into the text the page shows, and recognises the failures that mean a lost
 * device. A refusal of a known kind is tried first; when its kind or numbers do not settle the
 * notice, the result string is matched against fixed texts and prefixes, and one that matches
 * nothing is returned as it came. The speaker text is built and parsed back from the same prefix
 * and suffix constants, so writer and readers stay in step. No state is kept between calls.
 */
#include "venue/failure_notice.hpp"

#include <charconv>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "bindings/fault_texts.hpp"
#include "orvane/ui/runtime_text.hpp"

namespace orvane::venue {
namespace {

// The trailing space matters: it keeps "venue speakers did not drain translated speech" from
// matching as a numbered speaker.
constexpr std::string_view kSpeakerPrefix = "venue speaker ";
constexpr std::string_view kSpeakerSuffix = " interrupted";
constexpr std::string_view kOutputPrefix = "venue output ";
constexpr std::string_view kOutputSeparator = ": ";

// The output number at the front of `text` (digits only, at least 1), and what follows it.
std::optional<std::pair<std::size_t, std::string_view>> leading_number(std::string_view text) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // An unsigned parse takes no sign or leading space, and a number too large for size_t reports
    // an error. So "3 interrupted" gives 3 and " interrupted", while "-3", " 3" and "0" give
    // nothing.
    if (error != std::errc() || number == 0 || end == text.data()) return std::nullopt;
    return std::pair{number, text.substr(static_cast<std::size_t>(end - text.data()))};
}

}  // namespace

std::string speaker_interrupted_result(std::size_t number) {
    return fmt::format("{}{}{}", kSpeakerPrefix, number, kSpeakerSuffix);
}

bool is_device_loss(std::string_view result) {
    // The draining text also begins with the speaker prefix but has no number after it, so it has
    // to be matched whole; the parse below would turn it down.
    if (result == kVenueCaptureInterrupted || result == kVenueSpeakerInterruptedWhileDraining) return true;
    if (!result.starts_with(kSpeakerPrefix)) return false;
    const auto number = leading_number(result.substr(kSpeakerPrefix.size()));
    return number && number->second == kSpeakerSuffix;
}

std::string venue_failure_notice(std::string_view result, std::string_view capture_label,
                                 std::span<const std::string> output_labels, const VenueDeviceRefusal& refusal,
                                 std::string_view refused_name) {
    using Kind = VenueDeviceRefusal::Kind;
    // Numbers are passed before the name, so the named templates must take their arguments in that
    // order. The templates are checked only at run time: a placeholder without an argument throws
    // here.
    const auto told = [](std::string_view named, std::string_view unnamed, std::string_view name, auto... numbers) {
        if (name.empty()) return fmt::format(fmt::runtime(unnamed), numbers...);
        return fmt::format(fmt::runtime(named), numbers..., name);
    };
    switch (refusal.kind) {
        case Kind::SpeakerUnavailable:
            // Output numbers are 1-based, so 0 means no output is known and the notice falls back
            // to `result`.
            if (refusal.output == 0) break;
            return told(ui::kVenueSpeakerRefusedNotice, ui::kVenueSpeakerNumberRefusedNotice, refused_name,
                        refusal.output);
        case Kind::SpeakerTwice:
            if (refusal.output == 0 || refusal.earlier_output == 0) break;
            // A speaker never listed has no name to tell; its id is no word for the user.
            return told(ui::kVenueSpeakerSharedNotice, ui::kVenueSpeakerSharedNumberNotice, refused_name,
                        refusal.earlier_output, refusal.output);
        case Kind::InputUnavailable:
            if (refused_name.empty()) return std::string(kVenueInputUnavailable);
            return fmt::format(fmt::runtime(ui::kVenueCaptureRefusedNotice), refused_name);
        case Kind::OpenFailed:
            // Here 0 stands for the capture device, not for a missing number.
            if (refusal.output == 0) {
                return told(ui::kVenueCaptureOpenFailedNotice, ui::kVenueCaptureUnnamedOpenFailedNotice, refused_name);
            }
            return told(ui::kVenueSpeakerOpenFailedNotice, ui::kVenueSpeakerNumberOpenFailedNotice, refused_name,
                        refusal.output);
        case Kind::ListFailed:
            // The program's own words (already in the user's terms) stay; the system's never reach the page.
            if (ui::localize_runtime_text_default(refusal.text, true) != refusal.text) return refusal.text;
            return std::string(ui::kVenueDeviceListFailedNotice);
        case Kind::Other: break;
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
            // leading_number never yields 0, so k - 1 cannot wrap. With two labels of which the
            // second is empty, speaker 1 is told with its label, speakers 2 and 3 by number alone.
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

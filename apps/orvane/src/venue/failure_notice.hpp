// The venue session's failure texts: the results the session driver reports (the log's and the
// state's words), and the notice the venue page shows for them in the user's terms.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "venue/devices.hpp"

namespace orvane::venue {

inline constexpr std::string_view kVenueCaptureInterrupted = "venue capture device interrupted";
inline constexpr std::string_view kVenueSpeakerInterruptedWhileDraining = "venue speaker interrupted while draining";
inline constexpr std::string_view kVenueDrainTimedOut = "venue speakers did not drain translated speech";

// "venue speaker N interrupted" for the output with the 1-based `number`.
std::string speaker_interrupted_result(std::size_t number);

// Whether the session's failure `result` is one of its devices going away: the capture device,
// a speaker, a speaker while the translated speech played out. Pure.
bool is_device_loss(std::string_view result);

// The page's notice, in Chinese (the window's runtime localizer gives the English form), for the
// session's failure `result`: a speaker or the capture device that went away named by its
// number and its label (from the session's `capture_label` and `output_labels`, the number
// alone where no label is known) with what the user can do; an output's own failure ("venue
// output N: TEXT") as "会场第N路：TEXT", a failed read of its connection told as the connection
// that broke; a start refused by the device check or by a stream that did not open
// (`refusal`, told by its kind) by the output's number and the refused device's name
// `refused_name` (the number alone, or the check's own text for the input, where no name is
// known) with what the user can do, a device list that could not be read as such, never in the
// system's words; any other result as it is. Pure; any thread.
std::string venue_failure_notice(std::string_view result, std::string_view capture_label,
                                 std::span<const std::string> output_labels, const VenueDeviceRefusal& refusal = {},
                                 std::string_view refused_name = {});

}  // namespace orvane::venue

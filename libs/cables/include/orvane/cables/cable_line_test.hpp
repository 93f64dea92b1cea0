// The cable line test: a tone played into each cable's render end must arrive on its own
// capture end and stay off the other cable's capture end. It refuses to measure while something
// else already sends audio through a cable.
#pragma once

#include <string>

#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

inline constexpr char kListenRatesMustMatchText[] = "Hi-Fi Cable input/output sample rates must match; use stereo 48 kHz";
inline constexpr char kCableBusyText[] =
    "Cable is busy or capture is unavailable. Stop meeting audio and disable Windows 'Listen to this device', then "
    "retry";
inline constexpr char kCableSignalFailedText[] =
    "Cable signal/isolation test failed. Check both cables, sample rates and Windows 'Listen to this device'";

// Runs the test on the process's audio controller with both pairs of `routes`. Blocks the
// calling thread: a passing run takes 4.8 s plus the time the streams take to open. Errors: the
// controller's texts, the route resolution's texts, the three texts above. Changes nothing
// persistent; every stream it opened is closed when it returns.
Status<std::string> run_cable_line_test(const WindowsAudioRoutes& routes);

}  // namespace orvane

// Why a session stopped, as the failure banner, the session chip and the banner's buttons tell
// it. The code that fails a session sets it on the window (`meeting_failure_cause`,
// `venue_failure_cause`) as it fails the session; nothing reads it back from a notice.
#pragma once

namespace orvane::ui {

enum class SessionFailureCause : int {
    Unreachable = 0,        // the service could not be reached, or refused
    ConnectionDropped = 1,  // the connection to the service broke after it was made
    DeviceLost = 2,         // a device of the running session went away
    DeviceRefused = 3,      // the start's own device check refused a device
    BalanceSpent = 4,       // the Orvane service ended or refused it: the balance does not cover it
    SoundServerLost = 5,    // the sound server went away under the running session, its devices with it
};

constexpr int failure_cause_value(SessionFailureCause cause) noexcept { return static_cast<int>(cause); }

}  // namespace orvane::ui

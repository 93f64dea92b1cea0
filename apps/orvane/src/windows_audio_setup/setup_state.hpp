// Keeping the stored cable choices in line with the installed cables: the reconciliation after
// every detection, the installation of the effective routes into the route registry, and the
// fingerprint of every setting a prepared or running session depends on.
//
// All three work on a Settings value the caller has locked; none takes the settings lock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bindings/shared_settings.hpp"
#include "orvane/cables/cable_detection.hpp"
#include "orvane/core/result.hpp"
#include "settings/settings.hpp"

namespace orvane {

// Brings the stored routes, the other-side source and the one-time default flags in line with
// the detection, and saves through `save` when one of them changed (windows_audio_auto alone
// never causes a save). A meeting bus that a not-ready Hi-Fi Cable takes away as the source
// comes back with the cable: the one-time default counts as not applied until then. The only
// error is the save's text; the changes stay in `settings`.
Status<std::string> apply_detected_cables_to_settings(Settings& settings, const AudioDriverDetection& detection,
                                                      const SaveSettings& save);

// apply_detected_cables_to_settings, then installs the stored routes into the process's route
// registry, with the Listen pair left empty unless the detected Hi-Fi Cable is ready and is
// the stored pair. A save that fails does not hold the routes back: they are installed as
// applied (they hold for this run) and the save's text is the error. Errors: the registry's
// validation or poisoning text, else the save's text.
Status<std::string> install_windows_audio_routes(Settings& settings, const AudioDriverDetection& detection,
                                                 const SaveSettings& save);

// A compact JSON array: the routes object, listen_source, mic_source, listen_output, provider,
// access_mode and the node choice ("auto", "shanghai", "singapore").
std::string audio_preferences_fingerprint(const Settings& settings);

// The background refresh: detects the cables afresh and runs install_windows_audio_routes on
// the shared record under the settings lock, so a change saved meanwhile by the user is kept.
// Errors: the detection's, the save's, the registry's texts.
Status<std::string> refresh_cable_detection(
    const SharedSettings& settings, const SaveSettings& save,
    const std::function<Result<AudioDriverDetection, std::string>()>& detect = [] {
        return detect_audio_driver_identities();
    });

// What start-up's cable step leaves for the window: the routes' problem, or the failed save of
// routes that were installed all the same.
struct StartupRoutes {
    // The registry's text (also logged as "ORVANE_ROUTES <text>").
    std::optional<std::string> problem;
    // The save of the changed cable settings failed; the routes hold for this run.
    std::optional<IoError> save_failure;
};

// Start-up: detects the cables and runs install_windows_audio_routes on `settings` (saving with
// `save`). When the detection itself fails there is no check and nothing to tell; that failure
// is logged as "ORVANE_DRIVERS detection failed: <text>".
StartupRoutes detect_and_install_windows_audio_routes(Settings& settings,
                                                      const SaveSettings& save = default_settings_saver());

}  // namespace orvane

/*
 * Runs one blocking job per worker function and passes its result, success or error alike, to the
 * deliver callback on the same thread.
 */
#include "windows_audio_setup/setup_workers.hpp"

#include <chrono>

#include "orvane/core/log.hpp"

namespace orvane {

void audio_preflight_worker(const WindowsAudioRoutes& selection, const ApplyHifiFormat& apply,
                            const std::function<void(HifiFormatOutcome)>& deliver) {
    // steady_clock keeps the figure right when the system time is changed during the run.
    const auto started = std::chrono::steady_clock::now();
    auto outcome = apply(selection);
    // Taken before deliver, so the logged time covers apply alone, for failed outcomes too.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    log_linef(LogStream::Err, "ORVANE_START", "phase=audio_preflight elapsed_ms={}", elapsed);
    deliver(std::move(outcome));
}

void hifi_cable_format_worker(const ApplyHifiFormat& apply, const std::function<void(HifiFormatOutcome)>& deliver) {
    deliver(apply(std::nullopt));
}

void driver_install_worker(const std::function<Status<std::string>()>& install,
                           const std::function<void(Status<std::string>)>& deliver) {
    deliver(install());
}

}  // namespace orvane

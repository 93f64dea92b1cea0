// One instance per user: the start claims the session's instance lock before it reads the
// user's files or opens a device. A later start hands its request to the running instance,
// whose window then comes to the front (and opens the Hi-Fi Cable guide for --hifi-setup), and
// ends with status 0: two instances would both write the keys, the settings and the sign-in, and
// the last writer would win.
#pragma once

#include <memory>
#include <optional>

#include "orvane/platform/single_instance.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane::startup {

// What the start does after its claim.
struct InstanceStart {
    // Held by the running program until it ends; none when the lock could not be used (the
    // program then runs unguarded, as it would where no lock exists).
    std::unique_ptr<platform::InstanceGuard> guard;
    // Set when this start must end here with that status: 0 after a hand-over, 1 when the
    // running instance did not answer.
    std::optional<int> exit_status;
};

// The request this command line hands over: OpenHifiSetup for --hifi-setup, else Show.
platform::HandoverRequest handover_request(int argc, char** argv);

// Claims the lock, or hands this start's request over. The one line on standard error of a
// start that hands over: "ORVANE_INSTANCE already running pid=N: brought its window to the
// front" (or "...: opened the Hi-Fi Cable guide in its window"); of one whose request was not
// taken: "ORVANE_INSTANCE the running instance did not answer; this start ends"; of one that
// runs unguarded: "ORVANE_INSTANCE unguarded: ERROR".
InstanceStart claim_instance(platform::SingleInstance& layer, int argc, char** argv);

// What a later start's request does to the window: brings it to the front, and for
// OpenHifiSetup opens the Hi-Fi Cable guide at its first step. UI thread.
void apply_handover(ui::MainWindow& window, platform::HandoverRequest request);

// From now on each request the guard takes is applied to the window on the UI thread
// ("ORVANE_INSTANCE request=show" or "request=hifi-setup" on standard output as it is), and a
// connection passed over is logged ("ORVANE_INSTANCE ignored hand-over: malformed message" or
// "...: another user"). Call on the UI thread once the window shows its start-up values.
void serve_later_starts(platform::InstanceGuard& guard, std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window);

}  // namespace orvane::startup

// A private X display for one test (Xvfb on a free display number, local connections only), for a program that
// must run in a real window: the one the desktop shows, whose input methods, focus and
// accessibility bridge differ from the offscreen platform's. Stopped on destruction.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane::fakes {

class VirtualDisplay {
public:
    // Starts Xvfb with one 1400 × 1000 screen and waits until it serves (it names its display
    // once it does). `folder` keeps its answer; it must exist.
    static Result<std::unique_ptr<VirtualDisplay>, std::string> start(const std::filesystem::path& folder);

    // The display's name, as DISPLAY takes it (":N").
    const std::string& name() const { return name_; }

    // The variables a program shown on this display takes ("NAME", value), over the test's own:
    // DISPLAY and the xcb platform, and the test's session bus, or without one an address where
    // none answers: a program with a display and no session bus has libdbus start one for it
    // (dbus-launch --autolaunch), a bus daemon that outlives the test where dbus-x11 is
    // installed and a failed start whose buffer libdbus never frees where it is not. A desktop
    // always has its session bus. Mesa's software rasteriser on two threads, unless the test's
    // environment chooses. In an AddressSanitizer build also Mesa's software driver,
    // preloaded: the toolkit's first OpenGL probe loads that driver and unloads it again when it
    // closes the display connection it probed on, before the leak check at exit, which then finds
    // the blocks the driver keeps in its own data unreachable, names none of their frames
    // ("<unknown module>"), and no suppression can single them out. Preloaded, it stays mapped
    // until the end. A program started without these variables on a display the test process
    // names (PrivateDesktop) has none of this. The preload comes before
    // the sanitizer's runtime in the library list, which the runtime would refuse at start; the
    // driver replaces none of its functions (it exports only its entry points), so that check
    // is switched off for this program alone.
    std::vector<std::pair<std::string, std::string>> program_environment() const;

private:
    VirtualDisplay(ChildProcess server, std::string name, std::filesystem::path folder)
        : server_(std::move(server)), name_(std::move(name)), folder_(std::move(folder)) {}

    ChildProcess server_;
    std::string name_;
    std::filesystem::path folder_;
};

}  // namespace orvane::fakes

// A private X display for one test (Xvfb on a free display number, local connections only), for a program that
// must run in a real window: the one the desktop shows, whose input methods, focus and
// accessibility bridge differ from the offscreen platform's. Stopped on destruction.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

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

private:
    VirtualDisplay(ChildProcess server, std::string name) : server_(std::move(server)), name_(std::move(name)) {}

    ChildProcess server_;
    std::string name_;
};

}  // namespace orvane::fakes

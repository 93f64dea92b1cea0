#include "orvane/fakes/virtual_display.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvane::fakes {

using namespace std::chrono_literals;

Result<std::unique_ptr<VirtualDisplay>, std::string> VirtualDisplay::start(const std::filesystem::path& folder) {
    const auto answer = folder / "display";
    // -displayfd: the server takes the first free number and writes it, with a line break, once
    // it accepts clients.
    auto server = ChildProcess::spawn(
        {"Xvfb", "-displayfd", "1", "-screen", "0", "1400x1000x24", "-nolisten", "tcp", "-noreset"},
        answer);
    if (!server) return fail("cannot start Xvfb: " + server.error());
    // Generous: a loaded machine can take long to start a server.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        std::ifstream in(answer);
        std::stringstream text;
        text << in.rdbuf();
        const std::string got = text.str();
        if (!got.empty() && got.back() == '\n') {
            return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(std::move(*server), ":" + got.substr(0, got.size() - 1), folder));
        }
        if (!server->running()) return fail(std::string("Xvfb ended before it served a display"));
        if (std::chrono::steady_clock::now() >= deadline) return fail(std::string("Xvfb named no display within 60 s"));
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<std::pair<std::string, std::string>> VirtualDisplay::program_environment() const {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string session_bus = bus != nullptr && *bus != '\0'
                                        ? std::string(bus)
                                        : "unix:path=" + (folder_ / "no-session-bus").string();
    std::vector<std::pair<std::string, std::string>> out = {
        {"DISPLAY", name_}, {"QT_QPA_PLATFORM", "xcb"}, {"DBUS_SESSION_BUS_ADDRESS", session_bus}};
    // Mesa's software rasteriser starts a thread per core by default, each woken for every frame.
    // Twenty windows drawing at once on a loaded machine then spend more time waking them than
    // drawing; two threads draw the same pixels.
    if (const char* threads = std::getenv("LP_NUM_THREADS"); threads == nullptr || *threads == '\0') {
        out.emplace_back("LP_NUM_THREADS", "2");
    }
#ifdef ORVANE_KEPT_DISPLAY_DRIVER
    out.emplace_back("LD_PRELOAD", ORVANE_KEPT_DISPLAY_DRIVER);
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string before = options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string();
    out.emplace_back("ASAN_OPTIONS", before + "verify_asan_link_order=0");
#endif
    return out;
}

}  // namespace orvane::fakes

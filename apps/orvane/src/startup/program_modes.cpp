#include "startup/program_modes.hpp"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "orvane/audio/types.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/core/log.hpp"
#include "orvane/ui/main_window.hpp"

namespace orvane::startup {
namespace {

// The handler's only state: how many signals came, and the pipe that wakes the closing thread.
std::atomic<int> g_exit_signals{0};
int g_signal_pipe = -1;

extern "C" void on_exit_signal(int number) {
    if (g_exit_signals.fetch_add(1) > 0) _exit(128 + number);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signal_pipe, &byte, 1);
}

bool is_monitor(const AudioDeviceInfo& device) { return std::string_view(device.id).ends_with(".monitor"); }

}  // namespace

bool has_option(int argc, char** argv, std::string_view option) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr && option == argv[i]) return true;
    }
    return false;
}

int list_audio_devices() {
    std::vector<AudioDeviceInfo> endpoints;
    for (const bool input : {true, false}) {
        auto listed = list_devices_of_kind(input);
        if (!listed) {
            log_line(LogStream::Err, "ORVANE_DEVICES", listed.error().display());
            return 1;
        }
        for (AudioDeviceInfo& device : *listed) {
            if (!is_monitor(device)) endpoints.push_back(std::move(device));
        }
    }
    for (const AudioDeviceInfo& device : endpoints) {
        log_linef(LogStream::Out, "ORVANE_DEVICE", "direction={} id={} label={} rate={} channels={}",
                  device.direction == StreamDirection::Input ? "Input" : "Output", quoted(device.id),
                  quoted(device.name), device.rate, device.channels);
    }
    std::fflush(stdout);
    return 0;
}

void close_window_on_exit_signals(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window) {
    int ends[2];
    if (::pipe(ends) != 0) {
        log_line(LogStream::Err, "ORVANE_SIGNALS", "pipe failed");
        return;
    }
    g_signal_pipe = ends[1];
    std::thread([read_end = ends[0], loop = std::move(loop), window = std::move(window)] {
        char byte = 0;
        while (::read(read_end, &byte, 1) < 0 && errno == EINTR) {
        }
        loop->post([window] {
            if (auto alive = window.upgrade()) alive->close();
        });
    }).detach();
    struct sigaction action {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

}  // namespace orvane::startup

#include "startup/program_modes.hpp"

#include <cstdio>

#include "orvane/audio/types.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/quoted_text.hpp"
#include "orvane/platform/stop_request.hpp"
#include "orvane/ui/main_window.hpp"

namespace orvane::startup {
namespace {

bool is_monitor(const AudioDeviceInfo& device) { return std::string_view(device.id).ends_with(".monitor"); }

}  // namespace

bool has_option(int argc, char** argv, std::string_view option) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr && option == argv[i]) return true;
    }
    return false;
}

int print_usage() {
    constexpr std::string_view kUsage =
        "usage: orvane [--hifi-setup]\n"
        "       orvane --list-audio-devices\n"
        "\n"
        "Opens the Orvane window: live two-way speech interpretation for online meetings.\n"
        "  --hifi-setup          opens the Hi-Fi Cable guide once the window is up\n"
        "  --list-audio-devices  prints one ORVANE_DEVICE line per capture and playback device the\n"
        "                        sound server lists (monitors left out), then exits; status 1 when\n"
        "                        the devices cannot be listed\n"
        "  --help                prints this text and exits\n";
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    std::fflush(stdout);
    return 0;
}

// Lists the endpoints a meeting application can be given: the sound server's ".monitor"
// sources only mirror an output and are no device of their own, so they are left out. A
// listing that fails ends with status 1 rather than 0, so that a script asking for the list
// can tell a failure from a machine without devices.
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
                  device.direction == StreamDirection::Input ? "Input" : "Output", orvane::quoted_text(device.id),
                  orvane::quoted_text(device.name), device.rate, device.channels);
    }
    std::fflush(stdout);
    return 0;
}

void close_window_on_exit_signals(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window) {
    const auto installed = platform::call_on_stop_request([loop = std::move(loop), window = std::move(window)] {
        loop->post([window] {
            if (auto alive = window.upgrade()) alive->close();
        });
    });
    if (!installed) log_line(LogStream::Err, "ORVANE_SIGNALS", "pipe failed");
}

}  // namespace orvane::startup

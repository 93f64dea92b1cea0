#include "devices/device_startup.hpp"

#include "audio_sources/audio_host_path.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane::devices {

void install_stored_audio_routes(const Settings& settings) {
    if (auto installed = set_windows_audio_routes(settings.windows_audio); !installed) {
        log_line(LogStream::Err, "ORVANE_ROUTES", installed.error());
    }
}

std::filesystem::path announce_audio_host() {
    auto path = audio_sources::audio_host_path();
    log_line(LogStream::Out, "ORVANE_HELPER", platform::path_text(path));
    return path;
}

std::optional<VirtualMicFollower> start_virtual_mic_follower(std::shared_ptr<PlaybackQueue> speak_queue, bool& ready) {
    ready = false;
    auto follower = spawn_virtual_mic_follower(std::move(speak_queue));
    if (!follower) {
        log_line(LogStream::Err, "ORVANE_VIRTUAL_MIC", follower.error());
        return std::nullopt;
    }
    const auto status = read_virtual_mic_status(*follower);
    if (status.ready) {
        ready = true;
        log_linef(LogStream::Out, "ORVANE_OUTPUT", "opened=OrvaneVirtualMic rate={}", status.rate);
    } else if (status.error) {
        log_line(LogStream::Err, "ORVANE_OUTPUT", *status.error);
    }
    return std::move(*follower);
}

std::optional<MicrophoneFollower> start_microphone_follower(std::optional<std::string> selection,
                                                            std::shared_ptr<CaptureSender> sender) {
    auto follower = spawn_microphone_follower(std::move(selection), std::move(sender));
    if (!follower) {
        log_line(LogStream::Err, "ORVANE_MIC", follower.error());
        return std::nullopt;
    }
    const auto status = read_microphone_status(*follower);
    if (status.ready && status.selected) {
        // The status names the selection; the device's name is the user choice it selects.
        std::string name = *status.selected;
        if (auto choices = user_device_choices(true)) {
            const std::string_view id = std::string_view(name).starts_with("uid:") ? std::string_view(name).substr(4) : "";
            for (const auto& choice : *choices) {
                if (choice.id == id) name = choice.name;
            }
        }
        log_linef(LogStream::Out, "ORVANE_MIC", "opened={}", name);
    } else if (status.error) {
        log_line(LogStream::Err, "ORVANE_MIC", *status.error);
    }
    return std::move(*follower);
}

}  // namespace orvane::devices

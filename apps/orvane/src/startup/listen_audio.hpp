// The start-up steps of the "I hear" audio path, one call each, with their diagnostics: the
// output follower, the source and microphone lists, and the source-control worker.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/output_follower.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "startup/device_state.hpp"
#include "workers/source_choices.hpp"
#include "workers/source_control.hpp"

namespace orvane::startup {

// Spawns the output follower and reads its status once. `ready`: it plays on the device the
// setting names ("default": any device it resolved). A follower that did not start is logged
// as "ORVANE_HEADPHONES <error>" and none is returned (its status is then the not-found one).
std::optional<devices::OutputFollower> start_output_follower(std::shared_ptr<PlaybackQueue> listen_queue,
                                                             const std::string& listen_output,
                                                             std::shared_ptr<SpeakMonitor> monitor, bool& ready);

struct ListenSources {
    std::vector<workers::AudioSource> sources;
    std::size_t index = 0;
    bool meeting_bus_listed = false;
    const workers::AudioSource& selected() const { return sources.at(index); }
};

// The audio host's process list (failure: "ORVANE_SOURCES <error>" and the fixed entries) and
// the position of the stored listen_source in it.
ListenSources list_listen_sources(const std::filesystem::path& host, std::string_view listen_source,
                                  bool meeting_bus_listed);

// The same, the meeting bus offered while the installed Listen cable resolves on the live
// devices (`listen_cable_available`): the rule the device refresh lists it by too.
ListenSources list_listen_sources(const std::filesystem::path& host, std::string_view listen_source);

struct MicrophoneChoices {
    std::vector<workers::CaptureSourceSelector> microphones;
    std::size_t index = 0;
};

// The microphone list (failure: "ORVANE_DEVICES <error>" and off alone) and the position of the
// stored mic_source, "default" resolved to the default microphone.
MicrophoneChoices list_microphones(std::string_view mic_source);

// What the capture paths need, with notices that, while their capture is current, set the
// window's notice text; the interrupted capture's and the missing permission's also mark the
// listen source as not ready, the failed capture's leaves its readiness alone.
workers::CaptureContext listen_capture_context(std::filesystem::path host, std::shared_ptr<CaptureSender> sender,
                                               SessionCommands commands, std::shared_ptr<ui::UiLoop> loop,
                                               ui::WeakWindow window);

// Starts the source-control worker on the selected source and reads its status once. Prints
// "ORVANE_TAP <error>" when it did not come up (none returned) or its first answer is an error,
// "ORVANE_TAP source=<label>" when the source taps. `ready` follows the source's kind.
std::unique_ptr<workers::SourceControl> start_listen_source_control(const ListenSources& sources,
                                                                    workers::CaptureContext context, bool& ready);


// The source-control worker and the output follower as the UI thread's timers reach them.
void add_listen_threads(DeviceThreads& threads, std::shared_ptr<workers::SourceControl> source_control,
                        std::shared_ptr<devices::OutputFollower> output);

}  // namespace orvane::startup

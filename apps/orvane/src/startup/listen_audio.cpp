#include "startup/listen_audio.hpp"

#include "audio_sources/host_event_reader.hpp"
#include "audio_sources/host_pcm_reader.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/this_process.hpp"
#include "startup/device_state.hpp"


#include <fmt/format.h>

namespace orvane::startup {

std::optional<devices::OutputFollower> start_output_follower(std::shared_ptr<PlaybackQueue> listen_queue,
                                                             const std::string& listen_output,
                                                             std::shared_ptr<SpeakMonitor> monitor, bool& ready) {
    ready = false;
    auto follower = devices::spawn_output_follower(std::move(listen_queue), listen_output, std::move(monitor));
    if (!follower) {
        log_line(LogStream::Err, "ORVANE_HEADPHONES", follower.error());
        return std::nullopt;
    }
    const auto status = devices::read_output_status(*follower);
    ready = output_serves(status.ready, status.device_id, listen_output);
    return std::move(*follower);
}

ListenSources list_listen_sources(const std::filesystem::path& host, std::string_view listen_source,
                                  bool meeting_bus_listed) {
    ListenSources listed;
    listed.meeting_bus_listed = meeting_bus_listed;
    auto sources = workers::list_audio_processes(host, platform::current_process_id(), meeting_bus_listed);
    if (sources) {
        listed.sources = std::move(*sources);
    } else {
        log_line(LogStream::Err, "ORVANE_SOURCES", sources.error());
        listed.sources = workers::fallback_audio_source_list(meeting_bus_listed);
    }
    listed.index = workers::audio_source_index(listed.sources, listen_source);
    return listed;
}

ListenSources list_listen_sources(const std::filesystem::path& host, std::string_view listen_source) {
    return list_listen_sources(host, listen_source, listen_cable_available());
}

MicrophoneChoices list_microphones(std::string_view mic_source) {
    MicrophoneChoices choices;
    choices.microphones = workers::capture_source_options_or_off(list_input_devices());
    choices.index = workers::capture_source_index_with_default(choices.microphones, mic_source, default_microphone_id);
    return choices;
}

namespace {

// A notice of the capture paths: the text in the notice line and, where `source_stopped`, the
// listen source not ready. A failed capture's notice is the notice alone.
std::function<void()> listen_notice(ui::WeakWindow window, std::string text, bool source_stopped) {
    return [window = std::move(window), text = std::move(text), source_stopped] {
        if (auto live = window.upgrade()) {
            live->set_notice_text(text);
            if (source_stopped) live->set_listen_source_ready(false);
        }
    };
}

}  // namespace

workers::CaptureContext listen_capture_context(std::filesystem::path host, std::shared_ptr<CaptureSender> sender,
                                               SessionCommands commands, std::shared_ptr<ui::UiLoop> loop,
                                               ui::WeakWindow window) {
    workers::CaptureContext context;
    context.host = std::move(host);
    context.own_pid = platform::current_process_id();
    context.sender = std::move(sender);
    context.commands = std::move(commands);
    context.post_to_ui = [loop = std::move(loop)](std::function<void()> work) {
        if (loop) (void)loop->post(std::move(work));
    };
    context.show_capture_interrupted = listen_notice(window, audio_sources::kCaptureInterruptedNotice, true);
    context.show_no_permission = listen_notice(window, std::string(audio_sources::kNoPermissionNotice), true);
    context.show_capture_failed = listen_notice(window, std::string(audio_sources::kCaptureFailedNotice), false);
    return context;
}

std::unique_ptr<workers::SourceControl> start_listen_source_control(const ListenSources& sources,
                                                                    workers::CaptureContext context, bool& ready) {
    ready = false;
    const workers::AudioSource& selected = sources.selected();
    auto control = workers::start_source_control(selected, std::move(context));
    if (!control) {
        log_line(LogStream::Err, "ORVANE_TAP", control.error());
        return nullptr;
    }
    ready = workers::audio_source_can_capture(selected, sources.meeting_bus_listed);
    const workers::SourceStatus status = workers::source_status_snapshot(**control);
    if (status.ready) log_line(LogStream::Out, "ORVANE_TAP", "source=" + workers::audio_source_label(selected));
    if (status.error) log_line(LogStream::Err, "ORVANE_TAP", *status.error);
    return std::move(*control);
}

void add_listen_threads(DeviceThreads& threads, std::shared_ptr<workers::SourceControl> source_control,
                        std::shared_ptr<devices::OutputFollower> output) {
    if (output) {
        threads.output_status = [output] {
            const devices::OutputDeviceStatus status = devices::read_output_status(*output);
            return OutputFollowerStatus{status.version, status.ready, status.device_id, status.device_name, status.error};
        };
        threads.set_output_preference = [output](std::string preference) {
            return devices::set_listen_output_preference(*output, preference);
        };
    }
    if (source_control) {
        threads.source_status = [source_control] {
            const workers::SourceStatus status = workers::source_status_snapshot(*source_control);
            return SourceControlStatus{status.revision, status.selection, status.interruptions, status.ready,
                                       status.source, status.error};
        };
        threads.select_source = [source_control](workers::AudioSource choice) {
            return workers::source_control_request(*source_control, std::move(choice));
        };
    }
}

}  // namespace orvane::startup

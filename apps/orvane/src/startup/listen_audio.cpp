#include "startup/listen_audio.hpp"

#include <unistd.h>

#include "audio_sources/host_event_reader.hpp"
#include "audio_sources/host_pcm_reader.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/log.hpp"

#include <charconv>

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
    // The device id never carries the "uid:" of the setting, so the setting is compared in its
    // own form; "default" counts as met by whatever device it resolved to.
    ready = status.ready && (listen_output == "default" || listen_output == "uid:" + status.device_id);
    return std::move(*follower);
}

bool meeting_bus_routes_found() {
    const auto routes = windows_audio_route_registry();
    if (!routes) return false;
    const auto inputs = list_devices_of_kind(true);
    const auto outputs = list_devices_of_kind(false);
    if (!inputs || !outputs) return false;
    return resolve_cable_pairs(*routes, *inputs, *outputs).has_value();
}

ListenSources list_listen_sources(const std::filesystem::path& host, std::string_view listen_source,
                                  bool meeting_bus_listed) {
    ListenSources listed;
    listed.meeting_bus_listed = meeting_bus_listed;
    auto sources = workers::list_audio_processes(host, static_cast<std::uint32_t>(::getpid()), meeting_bus_listed);
    if (sources) {
        listed.sources = std::move(*sources);
    } else {
        log_line(LogStream::Err, "ORVANE_SOURCES", sources.error());
        listed.sources = workers::fallback_audio_source_list(meeting_bus_listed);
    }
    listed.index = workers::audio_source_index(listed.sources, listen_source);
    return listed;
}

MicrophoneChoices list_microphones(std::string_view mic_source) {
    MicrophoneChoices choices;
    choices.microphones = workers::capture_source_options_or_off(list_input_devices());
    choices.index = workers::capture_source_index_with_default(choices.microphones, mic_source, default_microphone_id);
    return choices;
}

namespace {

// A notice of the capture paths: the text in the notice line, the listen source not ready.
std::function<void()> listen_notice(ui::WeakWindow window, std::string text) {
    return [window = std::move(window), text = std::move(text)] {
        if (auto live = window.upgrade()) {
            live->set_notice_text(text);
            live->set_listen_source_ready(false);
        }
    };
}

}  // namespace

workers::CaptureContext listen_capture_context(std::filesystem::path host, std::shared_ptr<CaptureSender> sender,
                                               SessionCommands commands, std::shared_ptr<ui::UiLoop> loop,
                                               ui::WeakWindow window) {
    workers::CaptureContext context;
    context.host = std::move(host);
    context.own_pid = static_cast<std::uint32_t>(::getpid());
    context.sender = std::move(sender);
    context.commands = std::move(commands);
    context.post_to_ui = [loop = std::move(loop)](std::function<void()> work) {
        if (loop) (void)loop->post(std::move(work));
    };
    context.show_capture_interrupted = listen_notice(window, audio_sources::kCaptureInterruptedNotice);
    context.show_no_permission = listen_notice(window, std::string(audio_sources::kNoPermissionNotice));
    context.show_capture_failed = listen_notice(window, std::string(audio_sources::kCaptureFailedNotice));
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

ListenSourceChoice listen_source_choice(const workers::AudioSource& source) {
    using audio_sources::MeetingBusSource;
    using audio_sources::RunningAppSource;
    using audio_sources::StoppedAppSource;
    using audio_sources::SystemSource;
    if (std::holds_alternative<MeetingBusSource>(source.value)) return ListenSourceChoice::meeting_bus();
    if (std::holds_alternative<SystemSource>(source.value)) return ListenSourceChoice::system();
    if (const auto* stopped = std::get_if<StoppedAppSource>(&source.value)) {
        return ListenSourceChoice::missing_app(stopped->exe);
    }
    if (const auto* app = std::get_if<RunningAppSource>(&source.value)) {
        const std::string start = app->start_time ? std::to_string(*app->start_time) : std::string();
        return ListenSourceChoice{ListenSourceChoice::Kind::App, source.setting_value(),
                                  fmt::format("{}/{}", app->pid, start), workers::audio_source_label(source)};
    }
    return ListenSourceChoice::off();
}

workers::AudioSource audio_source_of(const ListenSourceChoice& choice) {
    using audio_sources::RunningAppSource;
    switch (choice.kind) {
        case ListenSourceChoice::Kind::Off: return workers::AudioSource{audio_sources::OffSource{}};
        case ListenSourceChoice::Kind::MeetingBus: return workers::AudioSource{audio_sources::MeetingBusSource{}};
        case ListenSourceChoice::Kind::System: return workers::AudioSource{audio_sources::SystemSource{}};
        case ListenSourceChoice::Kind::MissingApp:
            return workers::AudioSource{audio_sources::StoppedAppSource{choice.key.substr(std::min<std::size_t>(4, choice.key.size()))}};
        case ListenSourceChoice::Kind::App: break;
    }
    RunningAppSource app;
    app.exe = choice.key.substr(std::min<std::size_t>(4, choice.key.size()));
    const std::string_view identity = choice.identity;
    const auto slash = identity.find('/');
    const std::string_view pid = identity.substr(0, slash);
    (void)std::from_chars(pid.data(), pid.data() + pid.size(), app.pid);
    if (slash != std::string_view::npos && slash + 1 < identity.size()) {
        std::uint64_t start = 0;
        const std::string_view text = identity.substr(slash + 1);
        if (std::from_chars(text.data(), text.data() + text.size(), start).ec == std::errc()) app.start_time = start;
    }
    // The label without the " (<pid>)" that the list shows after it.
    const std::string suffix = fmt::format(" ({})", app.pid);
    app.label = choice.label.ends_with(suffix) ? choice.label.substr(0, choice.label.size() - suffix.size()) : choice.label;
    return workers::AudioSource{std::move(app)};
}

MicrophoneChoice microphone_choice(const workers::CaptureSourceSelector& source) {
    using S = workers::CaptureSourceSelector;
    using K = MicrophoneChoice::Kind;
    if (const auto* device = std::get_if<S::Device>(&source.value)) return {K::Device, device->uid, device->name};
    if (const auto* missing = std::get_if<S::MissingUid>(&source.value)) return {K::MissingUid, missing->uid, ""};
    if (const auto* missing = std::get_if<S::MissingDevice>(&source.value)) return {K::MissingDevice, "", missing->name};
    return {K::Off, "", ""};
}

workers::CaptureSourceSelector capture_source_of(const MicrophoneChoice& choice) {
    using S = workers::CaptureSourceSelector;
    switch (choice.kind) {
        case MicrophoneChoice::Kind::Off: break;
        case MicrophoneChoice::Kind::Device: return S{S::Device{choice.uid, choice.name}};
        case MicrophoneChoice::Kind::MissingUid: return S{S::MissingUid{choice.uid}};
        case MicrophoneChoice::Kind::MissingDevice: return S{S::MissingDevice{choice.name}};
    }
    return S{S::Off{}};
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
                                       listen_source_choice(status.source), status.error};
        };
        threads.select_source = [source_control](ListenSourceChoice choice) {
            return workers::source_control_request(*source_control, audio_source_of(choice));
        };
    }
}

}  // namespace orvane::startup

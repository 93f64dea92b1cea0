/*
 * Moves the Listen direction to another capture source and keeps the worker, the shared device
 * choices, the settings and the window in step. A pick sends Stop first, then asks the worker for
 * a source, records the choice, saves it and only then refreshes the readiness flags. The cable
 * shortcut runs its check, makes sure the meeting bus is in the list and raises the window's own
 * select event, so both ways end in the same pick code.
 */
#include "bindings/meeting/listen_source.hpp"

#include "bindings/meeting/meeting_session.hpp"
#include "orvane/core/log.hpp"

namespace orvane {
namespace {

// Whether the new source's capture counts as open at once (only while idle: a session waits
// for the capture to report itself).
bool ready_after_pick(const AudioDeviceChoices& devices, const AudioSource& source, bool translating) {
    // An idle meeting bus with meeting_bus_ready set gives true; the same bus while translating
    // gives false. Off and a stopped app give false even when idle, since neither has anything to
    // capture.
    switch (listen_source_kind(source)) {
        case ListenSourceKind::System:
        case ListenSourceKind::RunningApp: return !translating;
        case ListenSourceKind::MeetingBus: return devices.meeting_bus_ready && !translating;
        case ListenSourceKind::Off:
        case ListenSourceKind::StoppedApp: return false;
    }
    return false;
}

}  // namespace

void on_select_listen_source(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    auto devices = bindings.devices->borrow();
    // A pick during audio set-up is not taken, so the window's index is put back to the stored
    // one.
    if (window->get_audio_setup_busy()) {
        window->set_listen_source_index(static_cast<int>(devices->listen_source_index));
        return;
    }
    // Checked before the Stop is sent, so a stray index leaves a running direction alone.
    if (index < 0 || static_cast<std::size_t>(index) >= devices->listen_sources.size()) return;
    const AudioSource source = devices->listen_sources[static_cast<std::size_t>(index)];

    const std::uint64_t sequence = bindings.commands->send_stop(Direction::Listen);
    const bool translating = window->get_translating();
    const bool capturable = taps_audio(source);
    std::optional<std::uint64_t>& pending = bindings.pending->listen;
    // The marker is the number of the Stop just sent: if that was 7, a start is pending under 7.
    // When one of the three conditions fails the marker is emptied, which also drops a start left
    // pending by an earlier pick.
    pending = translating && capturable && devices->translation_output_ready ? std::optional(sequence) : std::nullopt;

    std::optional<std::string> error;
    if (bindings.request_listen_source) {
        const AudioSource requested = pending ? source : AudioSource{audio_sources::OffSource{}};
        if (auto sent = bindings.request_listen_source(requested); !sent) {
            pending.reset();
            error = sent.error();
        }
    } else {
        error = kListenWorkerMissing;
        pending.reset();
    }

    // The index moves even when the request was refused, so the pick stays the one that is shown
    // and saved.
    devices->listen_source_index = static_cast<std::size_t>(index);
    devices->listen_source_ready = bindings.request_listen_source && ready_after_pick(*devices, source, translating);

    {
        auto settings = lock_settings(*bindings.settings);
        settings->listen_source = source.setting_value();
        settings->listen_source_user_selected = true;
        settings->windows_hifi_default_applied = true;
        settings->windows_meeting_speaker_default_applied = true;
        window->set_listen_via_meeting_bus(listen_source_kind(source) == ListenSourceKind::MeetingBus);
        if (bindings.show_speaker_route_label) {
            bindings.show_speaker_route_label(*window, settings->windows_audio, window->get_english_ui());
        }
        (void)save_in_place(bindings.save, *settings);
    }

    window->set_listen_source_ready(devices->listen_source_ready);
    const bool any_ready = devices->any_direction_ready();
    devices.release();
    window->set_any_direction_ready(any_ready);
    // With no direction ready and no start pending on either side nothing is left to run, so the
    // translating state ends. A Speak start that still waits keeps it on.
    if (!any_ready && !bindings.pending->speak && !bindings.pending->listen) window->set_translating(false);

    if (error) {
        window->set_notice_text(*error);
    } else if (translating && capturable) {
        window->set_status_text("正在连接对方音频来源");
    }
}

void on_use_hifi_cable(const MeetingBindings& bindings) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    if (window->get_translating() || window->get_venue_running() || window->get_audio_setup_busy() ||
        !window->get_hifi_cable_ready()) {
        return;
    }
    Status<std::string> checked;
    {
        auto settings = lock_settings(*bindings.settings);
        checked = bindings.check_hifi_cable_ready ? bindings.check_hifi_cable_ready(*settings)
                                                  : Status<std::string>(fail(std::string(kHifiCableNotReady)));
    }
    if (!checked) {
        window->set_hifi_cable_test_result_text(checked.error());
        window->set_notice_text(checked.error());
        return;
    }
    std::size_t index = 0;
    {
        auto devices = bindings.devices->borrow();
        devices->meeting_bus_ready = true;
        while (index < devices->listen_sources.size() && !is_meeting_bus(devices->listen_sources[index])) ++index;
        // The loop ends at the list's size when no bus is found, and the appended entry takes
        // exactly that position: in a list of three, index 3.
        if (index == devices->listen_sources.size()) {
            devices->listen_sources.push_back(AudioSource{audio_sources::MeetingBusSource{}});
        }
        devices->meeting_bus_listed = true;
        if (bindings.show_audio_devices) bindings.show_audio_devices(*window, *devices);
    }
    window->set_listen_source_index(static_cast<int>(index));
    // The select handler borrows the devices and locks the settings itself, so this comes after
    // both blocks above have let go of them.
    window->invoke_select_listen_source(static_cast<int>(index));
}

void install_listen_source_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings) {
    window.on_select_listen_source([bindings](int index) { on_select_listen_source(*bindings, index); });
    window.on_use_hifi_cable([bindings] { on_use_hifi_cable(*bindings); });
}

}  // namespace orvane

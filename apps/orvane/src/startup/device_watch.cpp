#include "startup/device_watch.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "bindings/fault_texts.hpp"
#include "orvane/core/log.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "startup/status_texts.hpp"

namespace orvane {
namespace {

constexpr std::string_view kTwoCablePrefix = "Windows virtual audio requires";
constexpr std::size_t kTwoCableMinimumBytes = 30;

// The tick's exclusive use of the device choices, which it gives up while it raises a window
// callback (whose handler may use them) and takes again afterwards.
class ChoicesUse {
public:
    explicit ChoicesUse(UiCell<AudioDeviceChoices>& cell) : cell_(cell) { borrow_.emplace(cell.borrow()); }
    AudioDeviceChoices& operator*() { return **borrow_; }
    AudioDeviceChoices* operator->() { return &**borrow_; }
    template <class F>
    void released(F&& call) {
        borrow_.reset();
        std::forward<F>(call)();
        borrow_.emplace(cell_.borrow());
    }
    void release() { borrow_.reset(); }

private:
    UiCell<AudioDeviceChoices>& cell_;
    std::optional<UiCell<AudioDeviceChoices>::Borrow> borrow_;
};

void push_any_direction_ready(ui::MainWindow& window, const AudioDeviceChoices& choices) {
    window.set_any_direction_ready(choices.any_direction_ready());
}

// The sound server is away, so none of its devices is there: the chosen microphone and output
// read as not connected ("设备未连接 · " and the name they were listed under, "系统默认（未找到
// 扬声器）") until the lists read again after its return. The stored choices and the followers'
// selections stay as they are, and a chosen microphone keeps its key, so the lists of the return
// find it again unchanged.
void show_devices_unavailable(ui::MainWindow& window, DeviceRefreshState& state) {
    ChoicesUse choices(*state.choices);
    std::vector<CaptureSourceSelector> microphones{CaptureSourceSelector{}};
    const CaptureSourceSelector& chosen = choices->microphone();
    if (const auto* device = std::get_if<CaptureSourceSelector::Device>(&chosen.value)) {
        microphones.push_back(CaptureSourceSelector{CaptureSourceSelector::MissingUid{device->uid, device->name}});
    } else if (!std::holds_alternative<CaptureSourceSelector::Off>(chosen.value)) {
        microphones.push_back(chosen);
    }
    std::vector<OutputDeviceChoice> outputs = workers::output_device_choices({}, std::nullopt);
    const std::size_t output_index = workers::find_output_device_index(outputs, choices->translation_output().value);
    workers::keep_last_output_name(outputs[output_index], choices->translation_output());
    choices->microphone_index = microphones.size() - 1;
    choices->microphones = std::move(microphones);
    choices->microphone_ready = false;
    choices->translation_outputs = std::move(outputs);
    choices->translation_output_index = output_index;
    choices->translation_output_ready = false;
    show_audio_devices_in_ui(window, *choices);
    window.set_microphone_name(fmt::format("输入 {}", workers::capture_source_label(choices->microphone())));
    push_any_direction_ready(window, *choices);
}

// The stop of meeting translation that a broken route forces.
void stop_meeting(ui::MainWindow& window, ChoicesUse& choices) {
    choices.released([&window] { window.invoke_stop_translation(); });
    window.set_translating(false);
}

std::string source_failure_notice(const std::string& error, bool server_away) {
    if (error.size() >= kTwoCableMinimumBytes && std::string_view(error).starts_with(kTwoCablePrefix)) {
        return "对方音频来源不可用：请配置两条独立的 Windows 虚拟线缆";
    }
    return fmt::format("对方音频来源不可用：{}", device_fault_text(error, server_away));
}

// While the sound server is away its one notice says why every device fails: the followers'
// own failures are not shown over it (their lines in the log keep the detail).
void watch_output(ui::MainWindow& window, RouteWatchState& state, AudioDeviceChoices& choices, bool server_away) {
    if (!state.threads.output_status) return;
    const OutputFollowerStatus status = state.threads.output_status();
    if (status.revision == state.last_output_revision) return;
    state.last_output_revision = status.revision;
    choices.translation_output_ready = output_serves(status.ready, status.device_id, choices.translation_output().value);
    window.set_translation_output_name(fmt::format("译语输出 {}", status.device_label));
    if (status.error) {
        if (!server_away) {
            window.post_notice(ui::NoticeOwner::translation_output,
                               fmt::format("译语输出不可用：{}", device_fault_text(*status.error, false)));
        }
    } else if (status.ready) {
        // The output works again: its own notice goes, and what stood before it shows again.
        window.withdraw_notice(ui::NoticeOwner::translation_output);
    }
}

void watch_virtual_mic(ui::MainWindow& window, RouteWatchState& state, AudioDeviceChoices& choices, bool server_away) {
    if (!state.threads.virtual_mic_status) return;
    const VirtualMicStatus status = state.threads.virtual_mic_status();
    if (status.revision == state.last_virtual_mic_revision) return;
    state.last_virtual_mic_revision = status.revision;
    choices.virtual_mic_ready = status.ready;
    const bool reopened = status.reopen_count != state.last_virtual_mic_reopen;
    state.last_virtual_mic_reopen = status.reopen_count;
    // A lost stream whose reopen did not succeed at once is recovered by a later ready status
    // (the device or the sound server came back after a while).
    if (status.ready && (reopened || state.virtual_mic_recovering)) {
        state.virtual_mic_recovering = false;
        // A recovery replaces whatever error the reopen left behind.
        window.set_status_text("虚拟麦克风已恢复");
        window.withdraw_notice(ui::NoticeOwner::virtual_microphone);
        return;
    }
    if (reopened) state.virtual_mic_recovering = true;
    if (status.ready) {
        window.withdraw_notice(ui::NoticeOwner::virtual_microphone);
    } else if (status.error && !server_away) {
        window.post_notice(ui::NoticeOwner::virtual_microphone,
                           fmt::format("虚拟麦克风不可用：{}", device_fault_text(*status.error, false)));
    }
}

void watch_source(ui::MainWindow& window, RouteWatchState& state, ChoicesUse& choices, bool server_away) {
    if (!state.threads.source_status) return;
    const SourceControlStatus status = state.threads.source_status();
    if (status.revision != state.last_source_revision) {
        state.last_source_revision = status.revision;
        const bool recovered =
            status.selection == state.last_source_selection && status.interruptions != state.last_source_interruptions;
        state.last_source_selection = status.selection;
        state.last_source_interruptions = status.interruptions;
        if (window.get_translating() && status.source == choices->listen_source()) {
            if (!status.error) {
                if (recovered && status.ready) window.set_status_text("会议音频已恢复");
            } else {
                // The meeting bus has its own follower that reconnects; any other source ends
                // the session.
                if (!is_meeting_bus(status.source)) {
                    state.pending->listen.reset();
                    stop_meeting(window, choices);
                }
                if (!server_away) window.set_notice_text(source_failure_notice(*status.error, false));
            }
        }
    }

    const AudioSource& chosen = choices->listen_source();
    const bool translating = window.get_translating();
    const bool tapping = status.source == chosen && status.ready;
    bool ready = false;
    if (is_meeting_bus(chosen)) {
        ready = choices->meeting_bus_listed && (!translating || tapping);
    } else if (taps_audio(chosen)) {
        ready = !translating || tapping;
    }
    choices->listen_source_ready = ready;
}

void watch_microphone(ui::MainWindow& window, RouteWatchState& state, AudioDeviceChoices& choices, bool server_away) {
    if (!state.threads.microphone_status) return;
    const MicrophoneFollowerStatus status = state.threads.microphone_status();
    // A chosen microphone that a newer device list lacks is still the one the follower retries:
    // the lists are read again as soon as a device goes, often before the follower reports it.
    std::optional<std::string> chosen_key = workers::capture_source_uid_key(choices.microphone());
    if (std::holds_alternative<CaptureSourceSelector::MissingUid>(choices.microphone().value)) {
        chosen_key = workers::capture_source_key(choices.microphone());
    }
    const bool translating = window.get_translating();
    const bool same_selection = status.selection_key == chosen_key;
    if (status.revision != state.last_microphone_revision) {
        state.last_microphone_revision = status.revision;
        if (translating && same_selection && status.error) {
            if (!server_away) {
                window.post_notice(ui::NoticeOwner::microphone,
                                   fmt::format("所选麦克风不可用，正在重试：{}", device_fault_text(*status.error, false)));
            }
        } else if (status.running) {
            // The microphone captures again: its retry notice is over.
            window.withdraw_notice(ui::NoticeOwner::microphone);
        }
    }
    if (!is_present_microphone(choices.microphone())) {
        choices.microphone_ready = false;
    } else {
        choices.microphone_ready = !translating || (same_selection && status.running);
    }
}

void send_pending_start(ui::MainWindow& window, RouteWatchState& state, ChoicesUse& choices, Direction direction) {
    std::optional<std::uint64_t>& cell = direction == Direction::Speak ? state.pending->speak : state.pending->listen;
    if (!cell || !state.commands) return;
    const bool ready = direction == Direction::Speak ? choices->speak_ready() : choices->listen_ready();
    if (!ready) return;

    ProviderKind provider = ProviderKind::DoubaoAst;
    LanguagePair languages = LanguagePair::zh_to_en();
    {
        int index = state.provider ? *lock_recovering(*state.provider, "provider choice") : 0;
        if (index < 0 || index >= 4) index = 0;
        provider = static_cast<ProviderKind>(index);
        if (state.languages) languages = *lock_recovering(*state.languages, "meeting languages");
    }
    const SendIfCurrentResult sent =
        state.commands->send_if_current(SessionCommand::start(languages, direction, provider), *cell);
    switch (sent.code) {
        case SendIfCurrentCode::Sent:
        case SendIfCurrentCode::Stale: cell.reset(); break;
        case SendIfCurrentCode::Full: cell = sent.sequence; break;
        case SendIfCurrentCode::Closed:
            cell.reset();
            stop_meeting(window, choices);
            window.set_notice_text(kControlThreadClosedNotice);
            break;
    }
}

}  // namespace

void show_idle_status_text(ui::MainWindow& window, std::string_view text) {
    if (window.get_translating()) return;
    const std::string current = window.get_status_text();
    if (current == "已停止" || current == "连接失败" || current == "配置错误") return;
    window.set_status_text(text);
}

std::function<void()> make_stop_audio_inputs(ui::WeakWindow window, std::shared_ptr<RestartMarkers> pending,
                                             DeviceThreads threads) {
    return [window = std::move(window), pending = std::move(pending), threads = std::move(threads)] {
        pending->clear();
        if (threads.select_microphone) {
            if (auto stopped = threads.select_microphone(std::nullopt); !stopped) {
                log_linef(LogStream::Err, "ORVANE_MIC", "stop failed: {}", stopped.error());
            }
        }
        if (threads.select_source) {
            if (auto stopped = threads.select_source(AudioSource{}); !stopped) {
                log_linef(LogStream::Err, "ORVANE_TAP", "stop failed: {}", stopped.error());
            }
        }
        if (const auto shown = window.upgrade()) {
            shown->set_microphone_level(0.0F);
            shown->set_microphone_level_text("等待麦克风输入");
        }
    };
}

void update_elapsed_text(ui::MainWindow& window, std::optional<UiInstant>& started, UiInstant now) {
    std::string text = "00:00";
    if (window.get_translating() && window.get_session_started()) {
        if (!started) started = now;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *started).count();
        text = fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
    } else {
        started.reset();
    }
    if (window.get_elapsed_text() != text) window.set_elapsed_text(text);
}

void show_queued_audio_status(ui::MainWindow& window, UiCell<AudioDeviceChoices>& choices,
                              const std::function<std::optional<std::uint64_t>()>& queued_ms) {
    const bool ready = choices.borrow()->virtual_mic_ready;
    window.set_translation_audio_queue_text(queued_audio_status_text(ready, queued_ms(), window.get_english_ui()));
}

void RouteWatchState::take_current_revisions() {
    if (threads.output_status) last_output_revision = threads.output_status().revision;
    if (threads.virtual_mic_status) {
        const VirtualMicStatus status = threads.virtual_mic_status();
        last_virtual_mic_revision = status.revision;
        last_virtual_mic_reopen = status.reopen_count;
    }
    if (threads.source_status) {
        const SourceControlStatus status = threads.source_status();
        last_source_revision = status.revision;
        last_source_selection = status.selection;
        last_source_interruptions = status.interruptions;
    }
    if (threads.microphone_status) last_microphone_revision = threads.microphone_status().revision;
}

void watch_audio_routes(ui::MainWindow& window, RouteWatchState& state) {
    ChoicesUse choices(*state.choices);
    if (state.pending->speak && state.commands &&
        state.commands->current_sequence(Direction::Speak) != *state.pending->speak) {
        state.pending->speak.reset();
    }
    // The sound server going away is said once, over whatever a device said before; its return
    // takes the notice down again, and a device's notice from before shows again until the
    // device works (or says it still fails).
    const bool server_away = state.sound_server_away && state.sound_server_away();
    if (window.get_sound_server_away() != server_away) window.set_sound_server_away(server_away);
    if (server_away && !state.server_notice_shown) {
        state.server_notice_shown = true;
        window.post_notice(ui::NoticeOwner::sound_server, kSoundServerAwayNotice);
    } else if (!server_away && state.server_notice_shown) {
        // A start or an install refused meanwhile posted its own form of the notice, which goes
        // too: they are the outage's.
        state.server_notice_shown = false;
        window.withdraw_notice(ui::NoticeOwner::sound_server);
    }
    watch_output(window, state, *choices, server_away);
    watch_virtual_mic(window, state, *choices, server_away);
    watch_source(window, state, choices, server_away);
    watch_microphone(window, state, *choices, server_away);

    send_pending_start(window, state, choices, Direction::Speak);
    if (state.pending->listen && state.commands &&
        state.commands->current_sequence(Direction::Listen) != *state.pending->listen) {
        state.pending->listen.reset();
    }
    send_pending_start(window, state, choices, Direction::Listen);

    window.set_microphone_ready(choices->microphone_ready);
    window.set_listen_source_ready(choices->listen_source_ready);
    window.set_translation_output_ready(choices->translation_output_ready);
    window.set_virtual_devices_missing(!choices->virtual_mic_ready);
    push_any_direction_ready(window, *choices);
}

void poll_account_during_session(ui::MainWindow& window, AccountTimerState& state) {
    if (!window.get_translating() || !window.get_managed_access()) {
        window.set_managed_session_text("");
        return;
    }
    if (!state.has_client() || !state.start_session_refresh) return;
    if (state.refresh_in_flight->exchange(true)) return;
    if (auto started = state.start_session_refresh(); !started) {
        log_linef(LogStream::Err, "ORVANE_AUTH", "session refresh not started: {}", started.error());
        state.refresh_in_flight->store(false, std::memory_order_release);
    }
}

void schedule_account_refresh(ui::MainWindow& window, AccountTimerState& state, UiInstant now,
                              std::int64_t now_unix_ms) {
    if (!window.get_recharge_url().empty() && state.pending_link) {
        auto link = lock_recovering(*state.pending_link, "pending link");
        if (!*link || (*link)->expired_at(now_unix_ms)) {
            link->reset();
            window.set_recharge_url("");
        }
    }

    if (!state.has_client()) return;
    // Start-up's check of the stored sign-in paces its own retries.
    if (state.restoring_sign_in && state.restoring_sign_in()) return;
    if (!window.get_signed_in() && !(state.has_sign_in && state.has_sign_in())) return;
    const std::optional<Profile> account = state.snapshot();
    const std::string key = account ? account->user.id : std::string();
    AccountTimerState::Throttle& throttle = *state.throttle;
    std::chrono::seconds pace{30};
    if (throttle.key == key && now < throttle.fast_until) {
        pace = std::chrono::seconds{5};
    } else {
        throttle.key.reset();
        if (window.get_translating()) return;
    }
    const std::optional<UiInstant>& last = *state.last_refresh;
    if (!last || now - *last >= pace) window.invoke_refresh_account();
}

void poll_virtual_device_install(ui::MainWindow& window, Guarded<Settings>& settings, const AudioCatalogPort& catalog) {
    bool wanted = false;
    {
        auto shared = lock_recovering(settings, "settings");
        wanted = shared->windows_audio_auto || shared->windows_audio == WindowsAudioRoutes{};
    }
    if (!wanted || !window.get_virtual_devices_missing() || window.get_virtual_devices_installing()) return;
    if (catalog.request) (void)catalog.request("install watch");
}

void refresh_devices_on_device_changes(DeviceChangeWatch& watch, const AudioCatalogPort& catalog) {
    if (!watch.endpoint_changes) return;
    const std::uint64_t changes = watch.endpoint_changes();
    const std::string device = watch.playing_device ? watch.playing_device() : std::string();
    if (!watch.requested_changes) {
        // The lists start-up has read belong to the devices of now (a server away now counts
        // a change when it comes back).
        watch.requested_changes = changes;
        watch.requested_device = device;
        return;
    }
    if (watch.server_connected && !watch.server_connected()) return;
    // A device that stops playing (unplugged: nothing plays until the follower reopens) asks
    // nothing by itself; the device that plays next does.
    const bool moved = !device.empty() && watch.requested_device != device;
    if (changes == *watch.requested_changes && !moved) return;
    if (catalog.request && catalog.request("device change")) {
        watch.requested_changes = changes;
        if (!device.empty()) watch.requested_device = device;
    }
}

void count_down_sms_resend(ui::MainWindow& window) {
    const int seconds = window.get_sms_resend_seconds();
    if (seconds > 0) window.set_sms_resend_seconds(seconds - 1);
}

void post_account_header_refresh(ui::MainWindow& window, AccountHeaderState& state) {
    const std::optional<Profile> account = state.snapshot ? state.snapshot() : std::nullopt;
    if (!window.get_translating() && !window.get_venue_running() && account && state.settings &&
        state.personal_key_mode) {
        bool personal = false;
        {
            auto settings = lock_recovering(*state.settings, "settings");
            personal = settings->access_mode_user_selected && settings->access_mode == "personal_key";
        }
        const bool previous = std::exchange(*lock_recovering(*state.personal_key_mode, "access mode"), personal);
        if (previous != personal) {
            const int provider = state.provider ? *lock_recovering(*state.provider, "provider choice") : 0;
            const ProviderKeys keys = state.keys ? *lock_recovering(*state.keys, "provider keys") : ProviderKeys{};
            update_account_header(window, account, personal, provider, keys);
            state.shown_prices.reset();
        }
    }
    show_model_price_label(window, account ? &*account : nullptr, &state.shown_prices);
}

void refresh_audio_devices(ui::MainWindow& window, DeviceRefreshState& state) {
    const bool server_away = state.sound_server_away && state.sound_server_away();
    if (server_away && !state.devices_shown_away) {
        state.devices_shown_away = true;
        show_devices_unavailable(window, state);
    } else if (!server_away) {
        state.devices_shown_away = false;
    }
    if (!state.catalog.take_latest) return;
    std::optional<CatalogReply> reply = state.catalog.take_latest();
    if (!reply) return;
    const bool english = window.get_english_ui();

    if (const auto* error = std::get_if<std::string>(&reply->outcome)) {
        log_linef(LogStream::Err, "ORVANE_CATALOG", "failed request={} error={}", reply->request, *error);
        // The window says what the failure means; the log above keeps the system's words.
        const std::string fault = device_list_fault_text(*error, server_away);
        if (window.get_audio_devices_refreshing() && !window.get_hifi_cable_test_running()) {
            window.set_hifi_cable_test_result_text(fault);
        }
        window.set_audio_devices_refreshing(false);
        if (window.get_device_detection_requested()) {
            window.set_device_detection_requested(false);
            window.set_text_in_language(ui::Prop::audio_devices_status_text, detection_failed_text(fault));
        }
        // While the sound server is away its own notice stays: the lists cannot be read for the
        // reason it already gives, and a start waiting for them is refused for that reason.
        if (server_away) {
            if (window.get_audio_preparation_pending()) {
                window.set_status_text(kSoundServerAwayStartStatus);
                window.post_notice(ui::NoticeOwner::sound_server, kSoundServerAwayStartNotice);
            }
        } else {
            window.post_notice(ui::NoticeOwner::device_lists, fmt::format("刷新音频来源失败，保留原选择：{}", fault));
        }
        window.cancel_audio_preparation();
        return;
    }
    // Lists that read again end the failure the last refresh reported (and only that notice).
    window.withdraw_notice(ui::NoticeOwner::device_lists);

    AudioCatalog& catalog = std::get<AudioCatalog>(reply->outcome);
    window.set_audio_devices_refreshing(false);
    Settings settings;
    {
        auto shared = lock_recovering(*state.settings, "settings");
        if (!window.get_translating() && !window.get_venue_running() && !window.get_audio_setup_busy() &&
            state.check_routes) {
            if (auto problem = state.check_routes(*shared, catalog.detection)) window.set_notice_text(*problem);
        }
        update_driver_status(window, *shared, catalog.detection);
        if (window.get_device_detection_requested()) {
            window.set_device_detection_requested(false);
            window.set_text_in_language(ui::Prop::audio_devices_status_text,
                                        detection_complete_text(*shared, catalog.detection));
        }
        settings = *shared;
    }

    // The stored choices are resolved in the new lists, so a refresh never loses them.
    std::vector<CaptureSourceSelector> microphones{CaptureSourceSelector{}};
    microphones.insert(microphones.end(), catalog.microphones.begin(), catalog.microphones.end());
    const std::size_t microphone_index =
        workers::capture_source_index(microphones, settings.mic_source, catalog.default_microphone_uid);
    // The meeting bus is offered by the rule start-up lists it by, in the place the list gives
    // it; a stored "meeting-bus" the rule does not offer stays a placeholder at the end.
    std::vector<AudioSource> sources = std::move(catalog.listen_sources);
    const bool meeting_bus_listed = state.listen_cable_available && state.listen_cable_available();
    if (meeting_bus_listed) workers::offer_meeting_bus(sources);
    const AudioDriverDetection& detection = catalog.detection;
    const std::size_t source_index = workers::audio_source_index(sources, settings.listen_source);
    std::vector<OutputDeviceChoice> outputs = workers::output_device_choices(catalog.outputs, catalog.default_output_id);
    const std::size_t output_index = workers::find_output_device_index(outputs, settings.listen_output);

    ChoicesUse choices(*state.choices);
    // A chosen device still missing keeps the name it was listed under, not only its id.
    workers::keep_last_microphone_name(microphones[microphone_index], choices->microphone());
    workers::keep_last_output_name(outputs[output_index], choices->translation_output());
    const bool translating = window.get_translating();
    const CaptureSourceSelector& new_microphone = microphones[microphone_index];
    const bool microphone_changed =
        workers::capture_source_key(new_microphone) != workers::capture_source_key(choices->microphone());
    // The same choice listed again (a device back under its key, as after the sound server's
    // return) is ready at once while idle, as a changed one is, not only at the next device check.
    const bool microphone_back = !microphone_changed && !is_present_microphone(choices->microphone()) &&
                                 is_present_microphone(new_microphone);
    if (microphone_back && !translating) {
        choices->microphone_ready = static_cast<bool>(state.threads.select_microphone);
    }
    if (microphone_changed) {
        std::optional<std::string> follower_key;
        if (translating) {
            choices->microphone_ready = false;
            follower_key = workers::capture_source_uid_key(new_microphone);
        } else {
            choices->microphone_ready =
                is_present_microphone(new_microphone) && static_cast<bool>(state.threads.select_microphone);
        }
        if (state.threads.select_microphone) {
            if (auto sent = state.threads.select_microphone(follower_key); !sent) {
                log_linef(LogStream::Err, "ORVANE_MIC", "{}", sent.error());
            }
        }
    }
    // A microphone gone from the new lists is not ready, also while it stays the choice (its
    // entry then says it is not connected): a start made before the next device check must not
    // arm it.
    if (!is_present_microphone(new_microphone)) choices->microphone_ready = false;
    if (outputs[output_index].value != choices->translation_output().value) {
        if (state.threads.set_output_preference) {
            if (auto sent = state.threads.set_output_preference(outputs[output_index].value); !sent) {
                log_linef(LogStream::Err, "ORVANE_OUTPUT", "{}", sent.error());
            }
        }
        choices->translation_output_ready = false;
    }
    choices->microphones = std::move(microphones);
    choices->microphone_index = microphone_index;
    choices->listen_sources = std::move(sources);
    choices->listen_source_index = source_index;
    choices->translation_outputs = std::move(outputs);
    choices->translation_output_index = output_index;
    choices->meeting_bus_listed = meeting_bus_listed;

    show_idle_status_text(window, "音频设备已刷新");
    show_audio_devices_in_ui(window, *choices);
    show_speaker_route_label(window, detection.routes, english,
                             state.endpoints ? state.endpoints() : std::vector<AudioEndpoint>{});
    window.set_virtual_devices_missing(!choices->virtual_mic_ready);
    window.set_microphone_name(fmt::format("输入 {}", workers::capture_source_label(choices->microphone())));
    push_any_direction_ready(window, *choices);
    if (translating) {
        if (microphone_changed && is_present_microphone(choices->microphone()) && !choices->microphone_ready) {
            window.set_status_text("正在连接所选麦克风");
        } else if (taps_audio(choices->listen_source()) && !choices->listen_source_ready) {
            window.set_status_text("正在连接对方音频来源");
        }
    }
    choices.release();
    log_linef(LogStream::Err, "ORVANE_CATALOG", "applied request={}", reply->request);

    if (window.get_audio_preparation_waiting() && window.get_audio_preparation_pending()) {
        window.set_audio_preparation_waiting(false);
        window.set_audio_preparation_pending(false);
        window.set_audio_setup_busy(false);
        if (window.get_signed_in() && window.get_active_mode() == 0 &&
            window.get_provider_index() == window.get_prepared_provider_index() &&
            window.get_managed_access() == window.get_prepared_managed_access()) {
            const std::string fingerprint =
                state.audio_preferences_fingerprint ? state.audio_preferences_fingerprint(settings) : std::string();
            if (fingerprint != window.get_prepared_route_key()) {
                window.set_text_in_language(ui::Prop::status_text,
                                            {"声音设置已更改，请重新开始", "Audio settings changed; start again"});
            } else {
                window.set_status_text("正在连接");
                window.set_meeting_failure_cause(0);
                window.set_translating(true);
                window.invoke_toggle_translation();
            }
        }
    }
}

std::unique_ptr<ui::UiTimer> start_window_timer(ui::UiLoop& loop, ui::WeakWindow window,
                                                std::chrono::milliseconds interval,
                                                std::function<void(ui::MainWindow&, UiInstant now)> tick) {
    return loop.start_repeating(interval, [&loop, window = std::move(window), tick = std::move(tick)] {
        const auto shown = window.upgrade();
        if (!shown) return;
        tick(*shown, loop.now());
    });
}

}  // namespace orvane

/*
 * Runs the meeting from the start button to the stop, and applies the choices of service,
 * direction, devices, node and volume. A start passes its refusals first, then opens the archive
 * record, then arms each ready direction by sending Stop, keeping that Stop's number as a pending
 * marker and asking the worker for the capture; nothing here sends the start itself. Stopping
 * clears the markers and finishes the record. The handlers share the bindings' settings, device
 * choices, markers and session commands, and a choice that affects a running direction stops it or
 * asks its worker to switch.
 */
#include "bindings/meeting/meeting_session.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "bindings/fault_texts.hpp"
#include "bindings/history/archive_notices.hpp"
#include "orvane/api/languages.hpp"
#include "orvane/core/log.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/ui/list_model.hpp"

namespace orvane {
namespace {

constexpr char kPersonalKeyMode[] = "personal_key";

// Start has no text and yields an empty view; the caller refuses only the other outcomes.
std::string_view admission_notice(AdmissionOutcome outcome) {
    switch (outcome) {
        case AdmissionOutcome::SignInRequired: return kSignInRequiredNotice;
        case AdmissionOutcome::PriceUnavailable: return kPriceUnavailableNotice;
        case AdmissionOutcome::InsufficientBalance: return kInsufficientBalanceNotice;
        case AdmissionOutcome::KeyMissing: return kKeyMissingNotice;
        case AdmissionOutcome::Start: break;
    }
    return {};
}

// Puts the window back to its resting state first, then opens the place where the user can remove
// the cause: sign-in, the account page or the key dialog. A missing price has no such place and
// gets the notice alone.
void refuse_start(ui::MainWindow& window, AdmissionOutcome outcome) {
    window.set_translating(false);
    window.set_status_text(kReadyStatus);
    window.set_notice_text(admission_notice(outcome));
    switch (outcome) {
        case AdmissionOutcome::SignInRequired:
            window.set_sign_in_open(true);
            window.invoke_load_sign_in_methods();
            break;
        case AdmissionOutcome::InsufficientBalance:
            window.open_account_settings();
            window.set_account_status_text(kInsufficientBalanceAccountText);
            window.invoke_sync_account();
            break;
        case AdmissionOutcome::KeyMissing:
            window.set_api_key_dialog_workspace(window.get_qwen_workspace());
            window.set_api_key_dialog_open(true);
            break;
        case AdmissionOutcome::PriceUnavailable:
        case AdmissionOutcome::Start:
            break;
    }
}

// A code the language table does not know is shown as it is.
std::string native_name(std::string_view code) {
    const Language* language = find_language(code);
    return std::string(language ? language->native_name : code);
}

// "中文 → 英语 / 英语 → 中文" for Qwen's two pairs; "中文 ⇄ English" for one pair.
std::string archive_route_label(ProviderKind service, const LanguagePair& route, bool english) {
    // Qwen can run two unrelated routes, so its label names all four languages. The other services
    // run one pair both ways, and the interface language plays no part in their label.
    if (service == ProviderKind::QwenLiveTranslate) {
        return qwen_direction_label(route.speak_source(), route.speak_target(), route.listen_source(),
                                    route.listen_target(), english);
    }
    return native_name(route.speak_source()) + " ⇄ " + native_name(route.speak_target());
}

// Opens the meeting's record; a failure is logged and shown and the start goes on.
void begin_archive_record(const MeetingBindings& bindings, ui::MainWindow& window, ProviderKind service,
                          bool personal_key_mode, const LanguagePair& route) {
    if (!bindings.archive) return;
    const std::string service_label = session_service_label(service, personal_key_mode);
    const std::string route_label = archive_route_label(service, route, window.get_english_ui());
    // Held until the function returns, so the open id read after a failure belongs to this
    // attempt.
    auto archive = lock_archive(*bindings.archive);
    // Only the Qwen record takes the listen codes; for the other services the speak pair already
    // says both ways.
    auto begun = service == ProviderKind::QwenLiveTranslate
                     ? archive->begin_meeting_session_with_pairs(
                           service_label, route_label, std::string(route.speak_source()), std::string(route.speak_target()),
                           std::string(route.listen_source()), std::string(route.listen_target()))
                     : archive->begin_meeting_session(service_label, route_label, std::string(route.speak_source()),
                                                      std::string(route.speak_target()));
    if (!begun) {
        log_line(LogStream::Err, "ORVANE_ARCHIVE", "begin failed: " + begun.error().display());
        // A record that could not be written is still open in memory: its captions and bills
        // are kept there and written once the disk takes them.
        const std::optional<std::string> open = archive->active_id();
        if (open && bindings.commands) bindings.commands->set_archive_context(*open);
        if (open) {
            show_archive_save_state(window, *archive, false);
        } else {
            // Nothing is open in memory either, so no archive context is set and the one cleared
            // by the caller stays empty.
            window.set_history_notice_text(kArchiveSaveFailedPrefix + write_cause_text(begun.error().cause));
        }
        return;
    }
    if (bindings.commands) bindings.commands->set_archive_context(*begun);
}

// Without the shared flag the answer is false, which means managed access.
bool current_personal_key_mode(const MeetingBindings& bindings) {
    return bindings.personal_api ? *lock_personal_api(*bindings.personal_api) : false;
}

// Returns a copy, so the key lock is released before the caller goes on.
ProviderKeys current_keys(const MeetingBindings& bindings) { return *lock_provider_keys(*bindings.keys); }

std::optional<Profile> account_of(const MeetingBindings& bindings) {
    return bindings.account_snapshot ? bindings.account_snapshot() : std::nullopt;
}

void refresh_account_header(const MeetingBindings& bindings, ui::MainWindow& window,
                            const std::optional<Profile>& account, ProviderKind service) {
    if (!bindings.update_account_header) return;
    const bool personal = current_personal_key_mode(bindings);
    bindings.update_account_header(window, account, personal, service, current_keys(bindings));
}

// Stops the start on an arming failure: the stop handler runs, the error is shown.
void abandon_start(ui::MainWindow& window, const std::string& error) {
    // The stop handler clears the pending starts and finishes the record opened for this start. It
    // leaves the translating state alone, so that is switched off here, and the error is set last
    // so that the stop's own messages cannot replace it.
    window.invoke_stop_translation();
    window.set_translating(false);
    window.set_notice_text(error);
}

}  // namespace

void on_toggle_translation(const MeetingBindings& bindings) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    // The window already shows translating when this runs, so each refusal has to switch it off
    // again.
    if (window->get_audio_setup_busy() || window->get_hifi_cable_guide_open()) {
        window->set_translating(false);
        return;
    }
    if (window->get_venue_running()) {
        window->set_translating(false);
        window->set_notice_text(kStopVenueFirstNotice);
        return;
    }
    // Forced, so the pair is worked out from the stored settings even when nothing seems changed.
    // A false answer ends the start before any record is opened.
    if (bindings.sync_meeting_languages && !bindings.sync_meeting_languages(true)) {
        window->set_translating(false);
        return;
    }

    const ProviderKind service = current_meeting_service(bindings);
    const std::optional<Profile> account = account_of(bindings);
    bool personal_key_mode = false;
    // With an account the settings decide, and personal keys count only if the user picked that
    // mode; the result is also written to the shared flag. Signed out, the shared flag is used as
    // it stands. The settings lock ends before the flag's lock is taken.
    if (account) {
        {
            auto settings = lock_settings(*bindings.settings);
            personal_key_mode = settings->access_mode_user_selected && settings->access_mode == kPersonalKeyMode;
        }
        if (bindings.personal_api) *lock_personal_api(*bindings.personal_api) = personal_key_mode;
    } else {
        personal_key_mode = current_personal_key_mode(bindings);
    }
    window->set_managed_access(!personal_key_mode);

    const bool key_present = current_keys(bindings).has_key(service);
    const AdmissionOutcome outcome = admit_meeting_start(account, service, personal_key_mode, key_present);
    if (outcome != AdmissionOutcome::Start) {
        refuse_start(*window, outcome);
        return;
    }

    window->set_notice_text("");
    // Comes after admission, so a start refused above leaves the previous session's time on
    // display.
    bindings.session->reset();
    window->set_session_started(false);
    window->set_elapsed_text("00:00");

    // A copy, so the record's label and its language codes describe the same pair even if the
    // shared one changes meanwhile.
    const LanguagePair route = *lock_meeting_pair(*bindings.languages);
    bool speak = false;
    bool listen = false;
    std::optional<std::string> microphone;
    std::optional<AudioSource> listen_source;
    {
        // Readiness and both selections are read under one borrow, which ends before the workers
        // are called. An index outside its list leaves that selection empty.
        const auto devices = bindings.devices->borrow();
        speak = devices->speak_ready();
        listen = devices->listen_ready();
        if (devices->microphone_index < devices->microphones.size()) {
            microphone = workers::capture_source_uid_key(devices->microphones[devices->microphone_index]);
        }
        if (devices->listen_source_index < devices->listen_sources.size()) {
            listen_source = devices->listen_sources[devices->listen_source_index];
        }
    }

    if (!speak && !listen) {
        // The start action already shows "connecting": without a direction to arm nothing
        // would ever move it, so this is a refusal like the others.
        window->set_translating(false);
        window->set_status_text(kReadyStatus);
        window->set_notice_text(kNoDirectionReadyNotice);
        return;
    }

    // Cleared before the new record is opened, so that if opening fails outright the commands do
    // not keep the previous session's id.
    if (bindings.commands) bindings.commands->set_archive_context(std::nullopt);
    begin_archive_record(bindings, *window, service, personal_key_mode, route);

    // The old captions are cleared only once the refusals are passed, so a refused start leaves
    // them on screen.
    window->set_chat_rows(ui::ListModel::make());
    window->set_chat_view_rows(ui::ListModel::make());
    window->set_chat_update_text("");

    if (speak) {
        // The marker is the number of the Stop just sent: if send_stop returns 12, the pending
        // Speak start carries 12. It is set before the request, so it is in place by the time the
        // worker is asked.
        bindings.pending->speak = bindings.commands->send_stop(Direction::Speak);
        // Readiness is withdrawn so that the start waits for the capture to report itself. The
        // borrow lasts for this statement only and is over before the request below.
        bindings.devices->borrow()->microphone_ready = false;
        std::optional<std::string> error;
        if (!bindings.request_microphone) {
            error = kMicrophoneWorkerMissing;
        } else {
            error = bindings.request_microphone(microphone);
        }
        // One direction that cannot be armed ends the whole start; Listen is then not tried.
        if (error) {
            abandon_start(*window, *error);
            return;
        }
    }
    if (listen) {
        bindings.pending->listen = bindings.commands->send_stop(Direction::Listen);
        bindings.devices->borrow()->listen_source_ready = false;
        std::optional<std::string> error;
        if (!bindings.request_listen_source) {
            // No valid selection is reported with the same text as a missing worker.
            error = kListenWorkerMissing;
        } else if (!listen_source) {
            error = kListenWorkerMissing;
        } else if (auto requested = bindings.request_listen_source(*listen_source); !requested) {
            error = requested.error();
        }
        // Speak may be armed already at this point; the stop handler clears its marker along with
        // Listen's.
        if (error) {
            abandon_start(*window, *error);
            return;
        }
    }
}

void on_stop_translation(const MeetingBindings& bindings) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    window->cancel_audio_preparation();
    bindings.session->reset();
    stop_both_directions(bindings);
    if (bindings.update_microphone_level) bindings.update_microphone_level();
    window->set_session_started(false);
    window->set_elapsed_text("00:00");
    window->set_status_text(kStoppedStatus);

    if (!bindings.archive) return;
    auto archive = lock_archive(*bindings.archive);
    // Read before the record is finished, because finishing can change the answer and the notice
    // step below needs the state from before.
    const bool shown_before = archive_notice_due(*archive);
    const Session* active = archive->active_session();
    // A venue session shares the archive but is not this handler's to end, so it stays open.
    if (active && active->mode != kVenueMode) {
        if (auto finished = archive->finish_active(); !finished) {
            log_line(LogStream::Err, "ORVANE_ARCHIVE", "session finish failed: " + finished.error().display());
        }
    }
    // The archive lock is still held, as show_history requires, and the list is refreshed whether
    // or not finishing succeeded.
    if (bindings.show_history) bindings.show_history(*window, *archive);
    // Unsaved, kept in the spare folder, or written after all: the notices say which.
    show_archive_save_state(*window, *archive, shown_before);
}

void on_set_direction(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    auto settings = lock_settings(*bindings.settings);
    // Index 1 means English to Chinese, and other values mean Chinese to English. The shared pair
    // and the stored direction change together, because the language sync derives the pair from
    // the settings and would move a lone change back.
    bindings.pending->clear();
    *lock_meeting_pair(*bindings.languages) = index == 1 ? LanguagePair::en_to_zh() : LanguagePair::zh_to_en();
    settings->direction = index == 1 ? "en-zh" : "zh-en";
    (void)save_in_place(bindings.save, *settings);
    stop_both_directions(bindings);
    window->set_translating(false);
    window->set_notice_text("");
    window->set_status_text("方向已更改");
}

void on_select_provider(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    const ProviderKind current = current_meeting_service(bindings);
    // Negative values are sorted out before the cast to an unsigned index.
    const std::optional<ProviderKind> chosen = index < 0 ? std::nullopt : provider_from_index(static_cast<std::size_t>(index));
    const std::optional<Profile> account = account_of(bindings);
    // Index 1 is a known service, Gemini, yet it is refused here: only Doubao and Qwen can be
    // picked, and only with an account. The picker is put back to the service in use.
    if (!chosen || (*chosen != ProviderKind::DoubaoAst && *chosen != ProviderKind::QwenLiveTranslate) || !account) {
        window->set_provider_index(static_cast<int>(provider_index(current)));
        window->set_notice_text("登录后可选择豆包或千问");
        refresh_account_header(bindings, *window, account, current);
        return;
    }
    if (window->get_translating() || window->get_venue_running()) {
        window->set_provider_index(static_cast<int>(provider_index(current)));
        window->set_notice_text("先停止翻译，再切换服务方式");
        return;
    }
    auto settings = lock_settings(*bindings.settings);
    // The provider index and the stored name are changed under one settings lock, so code that
    // takes that lock does not find one without the other.
    bindings.pending->clear();
    *lock_recovering(*bindings.provider, "provider choice") = static_cast<int>(provider_index(*chosen));
    settings->provider = std::string(provider_short_name(*chosen));
    (void)save_in_place(bindings.save, *settings);
    stop_both_directions(bindings);
    window->set_translating(false);
    window->set_notice_text("");
    // Looks up the key of the service just chosen, since the earlier status text described the old
    // one.
    window->set_api_key_status_text(current_keys(bindings).has_key(*chosen) ? "已配置密钥" : "未配置密钥");
    refresh_account_header(bindings, *window, account, *chosen);
    window->set_status_text("配置已更改");
}

void on_select_translation_output(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    auto devices = bindings.devices->borrow();
    if (index < 0 || static_cast<std::size_t>(index) >= devices->translation_outputs.size()) return;
    // Copied out, because it is still needed after the borrow is released.
    const std::string value = devices->translation_outputs[static_cast<std::size_t>(index)].value;
    // Compares the values and not the rows, so picking the output already in use neither drops its
    // readiness nor bothers the follower.
    if (devices->translation_output_index < devices->translation_outputs.size() &&
        devices->translation_outputs[devices->translation_output_index].value == value) {
        return;
    }

    auto settings = lock_settings(*bindings.settings);
    const std::optional<std::string> error =
        bindings.set_listen_output ? bindings.set_listen_output(value) : std::optional<std::string>(kOutputWorkerMissing);
    // The choice is kept and saved even if the follower refused it. Readiness is dropped in both
    // cases, and this handler does not set it again.
    devices->translation_output_index = static_cast<std::size_t>(index);
    devices->translation_output_ready = false;
    settings->listen_output = value;
    (void)save_in_place(bindings.save, *settings);
    window->set_translation_output_ready(false);
    window->set_any_direction_ready(devices->any_direction_ready());
    devices.release();
    if (error) {
        window->set_notice_text(*error);
    } else {
        window->set_status_text("正在切换译声播放设备");
    }
}

void on_select_translation_node(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    // The index is cast straight to the enum below, so only 0 to 2 may pass.
    if (window->get_translating() || window->get_venue_running() || index < 0 || index > 2) return;
    auto settings = lock_settings(*bindings.settings);
    // The record is edited in place, so the old value is needed to undo the change when the save
    // fails. The picker then goes back with it.
    const NodePreference previous = settings->translation_node;
    settings->translation_node = static_cast<NodePreference>(index);
    if (auto saved = bindings.save(*settings); !saved) {
        settings->translation_node = previous;
        window->set_translation_node_index(static_cast<int>(previous));
        window->set_notice_text("节点设置保存失败：" + settings_save_fault_text(saved.error()));
    }
}

void on_select_microphone(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    auto devices = bindings.devices->borrow();
    if (index < 0 || static_cast<std::size_t>(index) >= devices->microphones.size()) return;
    const workers::CaptureSourceSelector choice = devices->microphones[static_cast<std::size_t>(index)];
    // Picking the microphone already in use must not reopen it, so equal keys end the handler
    // here.
    if (devices->microphone_index < devices->microphones.size() &&
        workers::capture_source_key(devices->microphones[devices->microphone_index]) ==
            workers::capture_source_key(choice)) {
        return;
    }
    const bool translating = window->get_translating();
    const bool device = std::holds_alternative<workers::CaptureSourceSelector::Device>(choice.value);

    auto settings = lock_settings(*bindings.settings);
    std::optional<std::string> error;
    if (!bindings.request_microphone) {
        error = kMicrophoneWorkerMissing;
    } else {
        // A device is handed over by its id only while translating. When idle, or for a choice
        // that is not a device, the follower gets no selection and the pick is merely remembered.
        error = bindings.request_microphone(translating && device ? workers::capture_source_uid_key(choice) : std::nullopt);
    }
    devices->microphone_index = static_cast<std::size_t>(index);
    // When idle, a device counts as ready at once if the worker exists. While translating it stays
    // not ready, because the switch has only just been asked for.
    devices->microphone_ready = !translating && device && bindings.request_microphone;
    settings->mic_source = workers::capture_source_key(choice);
    (void)save_in_place(bindings.save, *settings);
    if (error) window->set_notice_text(*error);
    window->set_microphone_name("输入 " + workers::capture_source_label(choice));
    window->set_microphone_ready(devices->microphone_ready);
    window->set_listen_source_ready(devices->listen_source_ready);
    window->set_any_direction_ready(devices->any_direction_ready());
}

void on_set_speaker_volume(const MeetingBindings& bindings, int value) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    const std::uint32_t volume = clamp_percent(value);
    // Applied to the playback queue before the save, so a failed save still changes what is heard
    // and costs only the stored value. An input of 130 is applied and stored as 100.
    if (bindings.commands) bindings.commands->listen_queue()->set_volume_percent(volume);
    auto settings = lock_settings(*bindings.settings);
    settings->speaker_volume = volume;
    if (auto saved = bindings.save(*settings); !saved) {
        window->set_notice_text("音量保存失败：" + settings_save_fault_text(saved.error()));
    }
}

void on_select_recommended_source(const MeetingBindings& bindings) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    // Offers a way off the meeting bus, so it does nothing when another source is already in use.
    if (window->get_translating() || window->get_venue_running() || window->get_audio_setup_busy() ||
        !window->get_listen_via_meeting_bus()) {
        return;
    }
    std::optional<std::size_t> system;
    {
        // Takes the first system source: with one at positions 1 and 3, the result is 1. The block
        // ends the borrow before the select event is raised, because that handler borrows the
        // devices for itself.
        const auto devices = bindings.devices->borrow();
        const auto& sources = devices->listen_sources;
        for (std::size_t i = 0; i < sources.size() && !system; ++i) {
            if (listen_source_kind(sources[i]) == ListenSourceKind::System) system = i;
        }
    }
    // A list without a system source leaves the current choice as it is.
    if (system) {
        const auto i = *system;
        window->set_listen_source_index(static_cast<int>(i));
        window->invoke_select_listen_source(static_cast<int>(i));
        return;
    }
}

// Each handler keeps its own reference to the shared record, so the record lives as long as the
// window holds the handlers.
void install_meeting_session_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings) {
    window.on_toggle_translation([bindings] { on_toggle_translation(*bindings); });
    window.on_stop_translation([bindings] { on_stop_translation(*bindings); });
    window.on_set_direction([bindings](int index) { on_set_direction(*bindings, index); });
    window.on_select_provider([bindings](int index) { on_select_provider(*bindings, index); });
    window.on_select_translation_output([bindings](int index) { on_select_translation_output(*bindings, index); });
    window.on_select_translation_node([bindings](int index) { on_select_translation_node(*bindings, index); });
    window.on_select_microphone([bindings](int index) { on_select_microphone(*bindings, index); });
    window.on_set_speaker_volume([bindings](int value) { on_set_speaker_volume(*bindings, value); });
    window.on_select_recommended_source([bindings] { on_select_recommended_source(*bindings); });
}

}  // namespace orvane

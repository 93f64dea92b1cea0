/*
 * Carries out the choices made in the settings dialog and the first-run wizard. Each handler first
 * upgrades the weak window and gives up if it is gone, then changes shared data under that data's
 * lock and reports through window properties. Saving an API key touches the most state: the
 * credentials store, then the keys used by this run, then the service rows, status text and
 * account header. Work that ends on another thread, such as opening the browser, returns through
 * the UI loop before it touches the window.
 */
#include "bindings/settings/settings_page.hpp"

#include <optional>
#include <string>

#include "bindings/history/archive_notices.hpp"
#include "bindings/passing_toast.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane {
namespace {

// A lock left poisoned by a failed worker is logged and taken over, so a key can still be saved
// afterwards.
Guarded<CredentialsStore>::Guard lock_credentials(Guarded<CredentialsStore>& credentials) {
    auto recovered = credentials.lock_recover();
    if (recovered.was_poisoned) log_line(LogStream::Err, "ORVANE_CREDENTIALS", "recovering credentials after a worker panic");
    return std::move(recovered.guard);
}

void show_api_key_guide_error(const ui::WeakWindow& window, const std::string& text) {
    if (const auto shown = window.upgrade()) shown->set_api_key_guide_error_text(text);
}

}  // namespace

void on_set_dark_mode(const MeetingBindings& bindings, bool dark) {
    if (!bindings.window.upgrade()) return;
    auto settings = lock_settings(*bindings.settings);
    // The value changes in the shared settings under their lock, and the save result is discarded:
    // a failed save puts no message in the window from here.
    settings->dark_mode = dark;
    (void)save_in_place(bindings.save, *settings, SettingsEdit::Appearance);
}

void on_finish_onboarding(const MeetingBindings& bindings) {
    if (!bindings.window.upgrade()) return;
    auto settings = lock_settings(*bindings.settings);
    settings->onboarding_complete = true;
    (void)save_in_place(bindings.save, *settings, SettingsEdit::Onboarding);
}

void on_save_api_key(const MeetingBindings& bindings, int index, const std::string& key) {
    const auto window = bindings.window.upgrade();
    // The negative check must come before the cast, since -1 as size_t would turn into a huge
    // index.
    if (!window || index < 0) return;
    const std::optional<ProviderKind> service = provider_from_index(static_cast<std::size_t>(index));
    if (!service) return;
    if (bindings.credentials) {
        const auto credentials = lock_credentials(*bindings.credentials);
        // Refusing here leaves both the store and this run's keys as they were. The lock ends with
        // this block and is taken again for the save.
        if (credentials->file_unreadable()) {
            window->set_api_key_save_state(kApiKeyRefused);
            window->set_notice_text(key_save_refused_notice(*credentials));
            return;
        }
    }
    const std::string_view trimmed = utf8::trim(key);
    // An empty optional means removal: "  abc " is stored as "abc", while "   " trims to nothing
    // and clears the service's key.
    const std::optional<std::string> value = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);

    bool saved = false;
    std::optional<std::string> failure_notice;
    if (bindings.credentials) {
        auto credentials = lock_credentials(*bindings.credentials);
        // Only the chosen service's entry is replaced in the record, so the keys of the other
        // services are written back unchanged.
        Credentials record = credentials->record();
        record.key(*service) = value;
        if (auto written = credentials->save(std::move(record)); written) {
            saved = true;
        } else {
            log_line(LogStream::Err, "ORVANE_CREDENTIALS", "save failed: " + written.error().display());
            failure_notice = key_save_failed_notice(written.error());
        }
    }
    std::shared_ptr<ui::ListModel> flags;
    ProviderKeys keys;
    {
        // This happens whether or not the save succeeded, which is what lets an unsaved key work
        // for the current run. The credentials lock has been released by now, so the two locks are
        // not held together here.
        auto shared = lock_provider_keys(*bindings.keys);
        shared->key(*service) = value;
        // The copy and the row flags are taken under the lock so that both reflect the same keys;
        // the window is updated after the lock is released.
        keys = *shared;
        if (bindings.configured_key_flags) flags = bindings.configured_key_flags(*shared);
    }
    if (flags) window->set_service_rows(flags);
    // Without a credentials store, saved stays false and the window reports the key as kept for
    // this run, with no failure notice.
    window->set_api_key_save_state(saved ? kApiKeySaved : kApiKeyKeptForThisRun);
    if (failure_notice) window->set_notice_text(*failure_notice);
    // The personal key status belongs to the service currently selected, so editing another
    // service's key must not overwrite it.
    if (window->get_provider_index() == index) {
        window->set_personal_key_configured(value.has_value());
        // Removal is tested first: clearing a key shows the not-configured text even when the save
        // failed.
        window->set_api_key_status_text(!value ? "未配置密钥" : saved ? "已保存到本机文件" : "仅本次运行可用 · 保存失败");
    }
    if (bindings.update_account_header) {
        const std::optional<Profile> account =
            bindings.account_snapshot ? bindings.account_snapshot() : std::nullopt;
        const bool personal = bindings.personal_api ? *lock_personal_api(*bindings.personal_api) : false;
        // The header describes the service a start would use, whichever key was edited.
        bindings.update_account_header(*window, account, personal, current_meeting_service(bindings), keys);
    }
}

void on_open_api_key_guide(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    if (!bindings.service_page_url) {
        window->set_api_key_guide_error_text(kServicePageInvalid);
        return;
    }
    // Only indexes 0 and 3 name a service; for index 1, say, the address is built with no service
    // given.
    std::optional<std::string_view> service;
    if (index == 0) service = "doubao";
    if (index == 3) service = "qwen";
    const auto url = bindings.service_page_url(kApiKeyGuidePath, window->get_english_ui(), service);
    if (!url) {
        window->set_api_key_guide_error_text(kServicePageInvalid);
        return;
    }
    if (!bindings.launcher) {
        window->set_api_key_guide_error_text(std::string(platform::kBrowserOpenFailedText));
        return;
    }
    // The outcome arrives on the launcher's waiter thread (or at once for a refused address).
    bindings.launcher->open_url(*url, [loop = bindings.loop, weak = bindings.window](const platform::LaunchOutcome& outcome) {
        if (outcome) return;
        // The error text is copied out before posting because the outcome is only a reference
        // here, and the window may be touched on the UI thread alone.
        loop->post([weak, text = outcome.error().display()] { show_api_key_guide_error(weak, text); });
    });
}

// Every notice shown through here uses the one timer held in the bindings.
void show_history_notice(const MeetingBindings& bindings, ui::MainWindow& window, ui::BilingualText text) {
    show_passing_history_notice(window, bindings.window, bindings.loop.get(), *bindings.history_notice_timer,
                                kHistoryNoticeDuration, std::move(text));
}

void on_export_history_session(const MeetingBindings& bindings, const std::string& id) {
    const auto window = bindings.window.upgrade();
    if (!window || !bindings.archive) return;
    // The archive stays locked until the handler returns, so the export reads it without a
    // concurrent change.
    auto archive = lock_archive(*bindings.archive);
    auto exported = bindings.export_transcript(*archive, id, bindings.downloads_folder());
    if (!exported) {
        log_line(LogStream::Err, "ORVANE_ARCHIVE", "export failed: " + exported.error().display());
        const std::string why = archive_error_text(exported.error());
        // Set directly rather than through show_history_notice: this path starts no timer to empty
        // the error text.
        window->set_text_in_language(ui::Prop::history_notice_text, {"导出失败：" + why, "Export failed: " + why});
        return;
    }
    const std::string path = platform::path_text(*exported);
    show_history_notice(bindings, *window, {"已导出到 " + path, "Exported to " + path});
}

void on_refresh_audio_devices(const MeetingBindings& bindings) {
    const auto window = bindings.window.upgrade();
    if (!window) return;
    // Without a worker the request cannot start; a worker that has stopped says so itself
    // ("audio catalog worker closed"), and that reason is what the user sees.
    std::optional<std::string> refused;
    if (!bindings.catalog.request) {
        refused = kCatalogWorkerMissing;
    } else if (auto requested = bindings.catalog.request("window"); !requested) {
        refused = requested.error();
    }
    if (refused) {
        // A refused request brings no later result to end the waiting state, so both flags come
        // down here and the reason goes to each place that shows device status.
        window->set_audio_devices_refreshing(false);
        window->set_device_detection_requested(false);
        window->set_audio_devices_status_text(*refused);
        window->set_hifi_cable_test_result_text(*refused);
        window->set_notice_text(*refused);
        return;
    }
    // Set only once the request was accepted; set_hifi_cable_format refuses to start while this
    // flag is up.
    window->set_audio_devices_refreshing(true);
    window->set_hifi_cable_test_result_text("");
    const std::string status = window->get_status_text();
    // A running translation and the three texts for failed connection, configuration error and
    // stopped keep their status line, since the refresh message would hide them.
    if (!window->get_translating() && status != "连接失败" && status != "配置错误" && status != "已停止") {
        window->set_status_text("正在刷新音频设备");
    }
}

// Each closure holds the shared bindings, which keeps them alive as long as the window keeps its
// handlers.
void install_settings_page_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings) {
    window.on_set_dark_mode([bindings](bool dark) { on_set_dark_mode(*bindings, dark); });
    window.on_finish_onboarding([bindings] { on_finish_onboarding(*bindings); });
    window.on_save_api_key([bindings](int index, std::string key) { on_save_api_key(*bindings, index, key); });
    window.on_open_api_key_guide([bindings](int index) { on_open_api_key_guide(*bindings, index); });
    window.on_export_history_session([bindings](std::string id) { on_export_history_session(*bindings, id); });
    window.on_refresh_audio_devices([bindings] { on_refresh_audio_devices(*bindings); });
    window.on_voice_manager_notify([weak = bindings->window] { (void)weak.upgrade(); });
}

}  // namespace orvane

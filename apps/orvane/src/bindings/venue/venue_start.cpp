// The venue start: readiness, admission, one service connection per output, the venue record
// in the archive, then the request to the controller. Every refusal becomes the venue notice,
// which the next refresh tick shows.
#include "bindings/venue/venue_page.hpp"

#include <utility>

#include <fmt/format.h>

#include "orvane/core/panic.hpp"
#include "settings/venue_settings.hpp"
#include "venue/session_driver.hpp"
#include "venue/rules.hpp"

namespace orvane {
namespace {

// The one stored access mode that selects the user's own keys; with an account, any other value
// makes the start a managed one.
constexpr char kVenuePersonalKeyMode[] = "personal_key";

// With an account the stored choice decides; without one the last start's mode stays.
bool venue_uses_personal_key(const std::optional<Profile>& account, const SharedPersonalApi& flag,
                             const Settings& settings) {
    // Both parts must hold: a stored "personal_key" that the user did not pick himself still
    // counts as managed.
    if (account) return settings.access_mode_user_selected && settings.access_mode == kVenuePersonalKeyMode;
    // The temporary lock ends with this return, so the caller can lock the same flag again to
    // store the answer.
    return *lock_personal_api(*flag);
}

// Stores the verdict's notice and opens what the user needs to get past it.
void refuse_venue_start(ui::MainWindow& window, VenueViewState& view, venue::VenueAdmission verdict) {
    // The tick shows this text only while neither a lost sound service nor the session's own
    // notice takes its place.
    view.notice = ui::BilingualText::one_form(std::string(venue::venue_admission_notice(verdict)));
    switch (verdict) {
        case venue::VenueAdmission::NeedsSignIn: window.set_sign_in_open(true); break;
        case venue::VenueAdmission::BalanceInsufficient:
            window.open_account_settings();
            window.set_account_status_text("余额不足，请前往网页充值");
            window.invoke_sync_account();
            break;
        case venue::VenueAdmission::PersonalKeyMissing:
            // The dialog gets the current workspace before it opens, so it comes up already filled
            // in.
            window.set_api_key_dialog_workspace(window.get_qwen_workspace());
            window.set_api_key_dialog_open(true);
            break;
        // A missing price has nothing to open, so its notice is all the user gets. Admitted is
        // listed to complete the switch; both callers come here only with a refusal.
        case venue::VenueAdmission::PriceUnavailable:
        case venue::VenueAdmission::Admitted: break;
    }
}

// Copies the keys of all four services, not just the chosen one, so the list outlives the key lock
// and can travel with the request. Unset and empty keys are left out.
std::vector<std::string> configured_keys(const ProviderKeys& keys) {
    std::vector<std::string> present;
    for (const auto* key : {&keys.doubao, &keys.gemini, &keys.openai, &keys.qwen}) {
        if (*key && !(*key)->empty()) present.push_back(**key);
    }
    return present;
}

// Targets "en" and "ja" give "en / ja"; a single target stands without a separator.
std::string joined_targets(const std::vector<VenueOutputSettings>& outputs) {
    std::string text;
    for (const VenueOutputSettings& output : outputs) {
        if (!text.empty()) text += " / ";
        text += output.target_language;
    }
    return text;
}

}  // namespace

// The settings, the keys and the view stay held from the readiness check to the end, so what was
// checked is what the session starts with. The record is begun only after every connection has
// been made, so a refused connection leaves none behind.
void on_start_venue_session(const VenueBindings& b) {
    // Off the UI thread, as once the window is gone, there is no window to upgrade to.
    const auto window = b.window.upgrade();
    if (!window) return;
    if (window->get_audio_setup_busy() || window->get_hifi_cable_guide_open()) return;
    // A second start during a session would begin another record and point the view away from the
    // running one.
    if (venue::is_running_phase(b.controller->view_snapshot().phase)) return;
    if (!window->get_signed_in()) return;
    const std::optional<Profile> account =
        b.services.account_snapshot ? b.services.account_snapshot() : std::optional<Profile>();
    // The window says signed in but no profile is at hand: ask for it and give up, so the user has
    // to start again.
    if (!account) {
        window->invoke_refresh_account();
        return;
    }
    // Runs before the settings, keys and view are taken, so the stop handler is not called with
    // them held. The meeting translation stays stopped even if the venue start is refused further
    // down.
    if (window->get_translating()) {
        window->set_translating(false);
        window->invoke_stop_translation();
    }

    auto settings = lock_settings(*b.settings);
    auto keys = lock_provider_keys(*b.keys);
    // Decided once and stored before any refusal, because the tick reads the same flag to tell
    // managed from personal.
    const bool personal = venue_uses_personal_key(account, b.personal_access, *settings);
    *lock_personal_api(*b.personal_access) = personal;
    const bool managed = !personal;
    window->set_managed_access(managed);
    auto view = b.view->borrow();
    const bool english = window->get_english_ui();

    // Only the language differs between the two calls, so both forms of the notice describe the
    // same state.
    const auto blocker_in = [&](bool in_english) {
        const venue::VenueReadinessInputs inputs{view->catalog, view->catalog_error, in_english,
                                                 window->get_qwen_workspace_state(), managed};
        return venue::venue_readiness_blocker(inputs, *settings, *keys);
    };
    if (auto blocker = blocker_in(false)) {
        // A personal start without the service's key (none, or only blanks) is refused as the
        // admission refuses it, and the key dialog opens.
        if (blocker->personal_key_missing) {
            refuse_venue_start(*window, *view, venue::VenueAdmission::PersonalKeyMissing);
            return;
        }
        auto english_form = blocker_in(true);
        view->notice = {std::move(blocker->text), english_form ? std::move(english_form->text) : std::string()};
        return;
    }

    // From here the service and the targets come from these effective settings, while the devices,
    // the source language and the record's label are read from the stored ones.
    const VenueSettings start = venue::effective_venue_settings(settings->venue);
    const ProviderKind kind = venue::provider_kind_from_name(start.provider);
    const venue::VenueAdmission verdict =
        venue::venue_admission(account, personal, kind, venue::venue_key_configured(*keys, kind));
    if (verdict != venue::VenueAdmission::Admitted) {
        refuse_venue_start(*window, *view, verdict);
        return;
    }
    // Readiness has already passed, so a failure here is a program error and not something to tell
    // the user.
    auto main_target = normalize_venue_settings(start);
    if (!main_target) panic("venue settings were checked before the start");

    auto options = venue::venue_route_for_session(managed, *settings, *keys);
    if (!options) {
        view->notice = ui::BilingualText::one_form("会场音色配置不可用，请重新选择");
        return;
    }
    if (managed) {
        auto token = b.services.access_token ? b.services.access_token() : std::optional<std::string>();
        if (!token) {
            view->notice = ui::BilingualText::one_form("正在同步账户，请稍后重试");
            window->invoke_sync_account();
            return;
        }
        auto url = b.services.relay_url ? b.services.relay_url(start.provider)
                                        : Result<std::string, std::string>(fail(std::string("不支持的供应商")));
        if (!url) {
            view->notice = ui::BilingualText::one_form(url.error());
            return;
        }
        // Must be set before the first connect(), which reads the options by reference; each
        // output's connection then carries the same relay target.
        options->relay = RelayOptions{std::move(*url), std::move(*token), std::nullopt, "venue", Direction::Speak};
    }
    const NodePreference node = settings->translation_node;
    const auto connect = [&]() -> VenueConnection {
        if (managed) {
            if (!b.services.managed_connection) return fail(std::string("托管翻译配置缺失"));
            return b.services.managed_connection(kind, *keys, *options, node);
        }
        if (!b.services.personal_connection) return fail(std::string("translation session unavailable"));
        return b.services.personal_connection(kind, *keys, *options);
    };
    // A connection's error may quote a personal key: the notice never shows one.
    const std::vector<std::string> personal_keys = configured_keys(*keys);
    VenueConnection main_connection = connect();
    if (!main_connection) {
        view->notice =
            ui::BilingualText::one_form(venue::redact_session_secrets(personal_keys, main_connection.error()));
        return;
    }

    const auto input = venue::resolve_catalog_device(view->catalog.capture_devices, view->catalog.default_capture_id,
                                                     settings->venue.input);
    const auto main_output = venue::resolve_catalog_device(view->catalog.output_devices,
                                                           view->catalog.default_output_id, settings->venue.output);
    if (!input || !main_output) panic("venue devices were checked before the start");
    auto speakers = venue::venue_output_speakers(start, view->catalog, english);
    if (!speakers) panic("venue outputs were checked before the start");

    venue::VenueStartRequest request;
    // The prefix marks a device id: "abc" becomes "uid:abc", and the tick cuts it off again to
    // name a refused input. Speakers are passed as bare ids.
    request.input_selection = "uid:" + *input;
    request.main_device_id = *main_output;
    request.main_target = std::move(*main_target);
    request.main_connector = std::move(*main_connection);
    const std::vector<VenueOutputSettings> outputs = venue_outputs(start);
    // Row 0 is the main output, already set above. With three outputs and three speakers this adds
    // rows 1 and 2, each taking the speaker at its own index.
    for (std::size_t i = 1; i < outputs.size() && i < speakers->size(); ++i) {
        VenueConnection connection = connect();
        // Leaving here drops the request and with it the connections made so far.
        if (!connection) {
            view->notice =
                ui::BilingualText::one_form(venue::redact_session_secrets(personal_keys, connection.error()));
            return;
        }
        auto target = venue_languages_for_target(start, outputs[i].target_language);
        if (!target) panic("venue output targets were checked before the start");
        request.additional_outputs.push_back(
            venue::VenueOutputStart{(*speakers)[i], std::move(*target), std::move(*connection)});
    }
    request.personal_keys = personal_keys;
    view->notice = {};

    // A venue session never starts without a history to record it.
    if (!b.archive) {
        view->notice = ui::BilingualText::one_form("会场历史记录不可用，请先修复本机存储");
        return;
    }
    auto archive = lock_archive(*b.archive);
    // Only Doubao is filed with the chosen source language; another service gives, for example,
    // "AUTO → en / ja".
    const std::string source = start.provider == "doubao" ? settings->venue.source_language : "AUTO";
    const std::string targets = joined_targets(outputs);
    // The record's label names the stored service, the one the user chose (a stored "openai" or
    // "gemini" runs as Doubao but is still filed under its own model).
    const std::string label = venue::venue_route_label(settings->venue, managed);
    auto begun = archive->begin_session(label, fmt::format("{} → {}", source, targets), "venue", source, targets,
                                        std::nullopt);
    if (!begun) {
        view->notice = ui::BilingualText::one_form("会场记录创建失败：" + begun.error().display());
        return;
    }
    // venue_archive_finish compares this id with the archive's active one before it writes.
    // Revision 0 and the cleared flag make it copy the new session's lines and finish the record
    // once.
    view->archive_session_id = archive->active_id();
    view->archived_revision = 0;
    view->archive_finished = false;
    window->set_venue_session_id(view->archive_session_id.value_or(std::string()));
    window->set_venue_session_source_language(source);
    window->set_venue_session_languages(targets);
    window->set_venue_live_view(true);
    // Empty lists take the last session's captions off the page until the tick brings new ones.
    window->set_venue_caption_rows(ui::ListModel::make());
    window->set_venue_caption_lines(ui::ListModel::make());

    if (auto sent = b.controller->send_command(std::move(request)); !sent) {
        view->notice = ui::BilingualText::one_form(sent.error());
    }
    // Shows the phase without waiting for the next tick, and turns the live view off again if no
    // session is running.
    show_venue_phase(*window, b.controller->view_snapshot());
}

}  // namespace orvane

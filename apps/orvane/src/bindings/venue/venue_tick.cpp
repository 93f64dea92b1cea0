// The venue page's 150 ms refresh tick and the small helpers that push the session's state.
#include "bindings/venue/venue_page.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "engine/engine_ui.hpp"
#include "orvane/core/log.hpp"
#include "settings/venue_records.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "venue/failure_notice.hpp"
#include "venue/rules.hpp"

namespace orvane {
namespace {

QString tick_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string escaped_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// The first five characters (not bytes) of a UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(0, end));
}

std::string elapsed_text(const venue::VenueState& state, const venue::VenueController& controller) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    long long total = 0;
    if (state.started_at) {
        const auto clock = controller.shared().clock;
        total = duration_cast<seconds>(clock->now() - *state.started_at).count();
    } else {
        total = duration_cast<seconds>(state.elapsed).count();
    }
    total = std::max<long long>(total, 0);
    return fmt::format("{:02}:{:02}", total / 60, total % 60);
}

std::shared_ptr<ui::ListModel> caption_rows_model(const std::vector<CaptionRow>& rows) {
    auto model = ui::ListModel::make({QStringLiteral("original"), QStringLiteral("translation"), QStringLiteral("mine")});
    std::vector<ui::ListModel::Row> cells;
    cells.reserve(rows.size());
    for (const CaptionRow& row : rows) cells.push_back({tick_text(row.original), tick_text(row.translation), row.mine});
    model->set_rows(std::move(cells));
    return model;
}

std::string render_signature_of(const Settings& settings, bool english, bool managed) {
    auto venue = venue_settings_to_toml(settings.venue);
    return fmt::format("{}|{}|{}|{}|{}|{}", venue ? *venue : std::string(), settings.qwen_clones.size(),
                       settings.doubao_clones.size(), settings.qwen_workspace_id, english, managed);
}

// The name of the device a refused start names, as the catalog listed it in this run: a speaker
// by its id, the input by the id behind "uid:" or by the name it was chosen under.
std::string refused_device_name(const venue::VenueDeviceRefusal& refusal, const VenueDeviceNames& listed) {
    if (refusal.device_id.empty()) return {};
    if (refusal.output > 0) {
        const auto found = listed.output.find(refusal.device_id);
        return found == listed.output.end() ? std::string() : found->second;
    }
    constexpr std::string_view kUid = "uid:";
    if (!refusal.device_id.starts_with(kUid)) return refusal.device_id;
    const auto found = listed.capture.find(std::string_view(refusal.device_id).substr(kUid.size()));
    return found == listed.capture.end() ? std::string() : found->second;
}

}  // namespace

void show_venue_phase(ui::MainWindow& window, const venue::VenueState& state, bool sound_server_lost) {
    const bool running = venue::is_running_phase(state.phase);
    // The failed session's cause as its driver set it, written before the phase: the banner the
    // phase brings up reads it at once.
    const ui::SessionFailureCause cause = sound_server_lost && state.failure_cause == ui::SessionFailureCause::DeviceLost
                                              ? ui::SessionFailureCause::SoundServerLost
                                              : state.failure_cause;
    window.set_venue_failure_cause(state.phase == venue::VenuePhase::Failed ? ui::failure_cause_value(cause) : 0);
    window.set_venue_running(running);
    window.set_venue_state(static_cast<int>(state.phase));
    if (!running) window.set_venue_live_view(false);
}

void venue_view_tick(const VenueBindings& b) {
    const auto window = b.window.upgrade();
    if (!window) return;
    auto view = b.view->borrow();

    bool replied = false;
    if (b.catalog) {
        for (venue::VenueCatalogReply& reply : b.catalog->take_replies()) {
            replied = true;
            if (auto* error = std::get_if<std::string>(&reply)) {
                view->catalog_error = std::move(*error);
            } else {
                view->catalog = std::get<venue::VenueCatalogSnapshot>(std::move(reply));
                remember_listed_names(view->listed_names, view->catalog);
                view->catalog_error.clear();
            }
        }
    }

    auto settings = lock_settings(*b.settings);
    auto keys = lock_provider_keys(*b.keys);
    const bool managed = !*lock_personal_api(*b.personal_access);
    const bool english = window->get_english_ui();

    std::string signature = render_signature_of(*settings, english, managed);
    if (replied || signature != view->render_signature) {
        view->render_signature = std::move(signature);
        render_venue_view(*window, *view, *settings, managed);
    }

    const venue::VenueState snapshot = b.controller->view_snapshot();
    const bool captions_changed = !view->caption_mark || view->caption_mark->first != snapshot.generation ||
                                  view->caption_mark->second != snapshot.revision;
    const bool phase_changed = view->shown_phase == kNoPhaseShown ||
                               view->shown_phase != static_cast<std::uint8_t>(snapshot.phase) ||
                               view->shown_generation != snapshot.generation;

    if (b.archive) {
        auto archive = lock_archive(*b.archive);
        const bool had_record = view->archive_session_id.has_value();
        if (auto error = venue_archive_finish(*view, snapshot, *archive)) {
            view->notice = ui::BilingualText::one_form("会场记录保存失败：" + error->display());
        }
        // A start that never ran left no record: nothing to open in History.
        if (had_record && !view->archive_session_id) window->set_venue_session_id({});
        if ((captions_changed || phase_changed) && b.services.show_history) {
            b.services.show_history(*window, *archive, window->get_history_search_text());
        }
    }

    if (phase_changed) {
        view->shown_phase = static_cast<std::uint8_t>(snapshot.phase);
        view->shown_generation = snapshot.generation;
        log_linef(LogStream::Err, "ORVANE_VENUE", "generation={} stage={} captured_frames={} played_frames={} output={}",
                  snapshot.generation, venue::venue_phase_name(snapshot.phase), snapshot.captured_frames, snapshot.played_frames,
                  escaped_quoted(snapshot.outputs_label));
    }

    // Devices that went away while the sound server is away went with it: the session ended by
    // the sound service's loss, which the page tells as such (reconnecting a device that is fine
    // would do nothing), for as long as that failure stands.
    const bool device_loss = !snapshot.notice.empty() && venue::is_device_loss(snapshot.notice);
    if (device_loss && window->get_sound_server_away()) view->sound_server_lost_generation = snapshot.generation;
    const bool sound_server_lost = device_loss && view->sound_server_lost_generation == snapshot.generation;

    const bool running = venue::is_running_phase(snapshot.phase);
    show_venue_phase(*window, snapshot, sound_server_lost);
    window->set_venue_input_level(std::clamp(snapshot.input_level * 10.0F, 0.0F, 1.0F));
    window->set_venue_elapsed_text(elapsed_text(snapshot, *b.controller));
    if (captions_changed) {
        // The page shows the session's source and translation texts as caption rows (each row
        // holds both); the notice line never carries them.
        view->caption_mark = std::pair{snapshot.generation, snapshot.revision};
        window->set_venue_caption_rows(caption_rows_model(*snapshot.display_lines));
        window->set_venue_caption_lines(ui::ListModel::of_texts(*snapshot.display_texts));
        window->set_venue_live_text(snapshot.display_texts->empty() ? std::string()
                                                                     : first_characters(snapshot.display_texts->front(), 5));
    }

    const venue::VenueReadinessInputs inputs{view->catalog, view->catalog_error, english,
                                             window->get_qwen_workspace_state(), managed};
    const std::optional<std::string> blocker = venue::venue_readiness_check(inputs, *settings, *keys);
    std::string hint;
    if (sound_server_lost) {
        hint = std::string(ui::kVenueSoundServerLostNotice);
    } else if (!snapshot.notice.empty()) {
        hint = venue::venue_failure_notice(snapshot.notice, snapshot.capture_label, snapshot.output_labels,
                                           snapshot.refusal, refused_device_name(snapshot.refusal, view->listed_names));
    } else if (!view->notice.empty()) {
        hint = view->notice.in(english);
    } else if (running && snapshot.stalled_outputs > 0) {
        // Written in Chinese; the notice line shows it in the interface language.
        hint = std::string(kServiceStalledText);
    } else if (!running && blocker) {
        hint = *blocker;
    }
    // What blocks a start or ended the session is the venue page's notice line; empty while
    // nothing is wrong, so a session that ends normally leaves it empty.
    window->set_venue_setup_hint(hint);
    window->set_venue_notice_text(hint);
    // The key of the service the session runs on (Doubao for a stored "gemini" or "openai"), the
    // one the readiness check, the key dialog and the start ask for.
    window->set_venue_api_key_configured(managed || venue::venue_session_key_configured(settings->venue, *keys));
    window->set_venue_can_start(!running && window->get_signed_in() && !blocker);
}

void on_clear_venue_notice(const VenueBindings& b) {
    const auto window = b.window.upgrade();
    if (!window) return;
    if (!venue::is_running_phase(b.controller->view_snapshot().phase)) window->set_venue_live_view(false);
}

void on_refresh_venue_devices(const VenueBindings& b) {
    if (!b.window.upgrade() || !b.catalog) return;
    // One line per request (one already waiting answers it with its lists).
    (void)b.catalog->request_refresh();
    log_linef(LogStream::Err, "ORVANE_VENUE_CATALOG", "requested request={} by=window", b.catalog->refresh_requests());
}

}  // namespace orvane

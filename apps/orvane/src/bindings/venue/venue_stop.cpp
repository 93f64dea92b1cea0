// The end of a venue session: stop, abort and the program's exit stop the controller and bring
// the venue record up to date; the export brings it up to date and writes its subtitles.
#include "bindings/venue/venue_page.hpp"

#include <thread>

#include "bindings/history/archive_notices.hpp"
#include "orvane/core/log.hpp"
#include "orvane/engine/transcript_export.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane {
namespace {

void stop_controller(venue::VenueController& controller) {
    controller.stop_session(venue::VenuePhase::Stopped);
    (void)controller.send_stop();
}

// The record step of the stop sequence; a failed save becomes the notice.
void finish_record(const VenueBindings& b) {
    if (!b.archive) return;
    auto view = b.view->borrow();
    const venue::VenueState snapshot = b.controller->view_snapshot();
    auto archive = lock_archive(*b.archive);
    if (auto error = venue_archive_finish(*view, snapshot, *archive)) {
        view->notice = ui::BilingualText::one_form("会场记录保存失败：" + error->display());
    }
}

bool never_ran(const venue::VenueState& state) {
    return state.phase == venue::VenuePhase::Failed && state.captured_frames == 0 && state.archive_lines->empty();
}

void stop_sequence(const VenueBindings& b) {
    stop_controller(*b.controller);
    finish_record(b);
}

}  // namespace

std::optional<ArchiveError> venue_archive_finish(VenueViewState& view, const venue::VenueState& state,
                                                 Archive& archive) {
    if (!view.archive_session_id) return std::nullopt;
    const bool ours = archive.active_id() == view.archive_session_id;
    if (state.revision != view.archived_revision) {
        if (ours) {
            // Each output's rows on their own; lines that the counts do not cover count as one.
            const std::span<const CaptionRow> lines(*state.archive_lines);
            std::size_t counted = 0;
            for (const std::size_t count : state.archive_output_lines) counted += count;
            std::vector<std::span<const CaptionRow>> outputs;
            if (counted == lines.size()) {
                std::size_t from = 0;
                for (const std::size_t count : state.archive_output_lines) {
                    outputs.push_back(lines.subspan(from, count));
                    from += count;
                }
            } else {
                outputs.push_back(lines);
            }
            if (auto synced = archive.sync_active_venue_captions(outputs); !synced) return synced.error();
        }
        view.archived_revision = state.revision;
    }
    if (venue::is_running_phase(state.phase) || view.archive_finished) return std::nullopt;
    if (ours) {
        if (auto finished = archive.finish_active(); !finished) return finished.error();
        // A start refused before it heard anything (a device the check refused, a service that
        // refused the start) holds nothing to keep: its record goes with it.
        if (never_ran(state)) {
            if (auto removed = archive.delete_session(*view.archive_session_id); !removed) return removed.error();
            view.archive_session_id.reset();
        }
    }
    view.archive_finished = true;
    return std::nullopt;
}

void on_stop_venue_session(const VenueBindings& b, int mode) {
    const auto window = b.window.upgrade();
    if (!window) return;
    if (mode == 2) {
        if (window->get_translating()) {
            window->set_translating(false);
            window->invoke_stop_translation();
        }
    } else if (mode == 0) {
        // A session that failed keeps its outcome, which its page tells until the next start
        // however often the user switches modes; any other is stopped (again).
        if (b.controller->view_snapshot().phase != venue::VenuePhase::Failed) stop_controller(*b.controller);
        finish_record(b);
        show_venue_phase(*window, b.controller->view_snapshot());
    }
}

void on_abort_venue_session(const SharedVenueBindings& b) {
    if (std::this_thread::get_id() == b->window.ui_thread()) {
        stop_sequence(*b);
        if (const auto window = b->window.upgrade()) show_venue_phase(*window, b->controller->view_snapshot());
        return;
    }
    // Another thread: the view state is the UI thread's, so only the stop runs here.
    stop_controller(*b->controller);
    if (b->loop) {
        (void)b->loop->post([b] {
            finish_record(*b);
            if (const auto window = b->window.upgrade()) show_venue_phase(*window, b->controller->view_snapshot());
        });
    }
}

void on_export_venue_transcript(const VenueBindings& b) {
    const auto window = b.window.upgrade();
    if (!window || !b.archive) return;
    auto archive = lock_archive(*b.archive);
    auto view = b.view->borrow();
    const venue::VenueState snapshot = b.controller->view_snapshot();
    if (auto error = venue_archive_finish(*view, snapshot, *archive)) {
        log_line(LogStream::Err, "ORVANE_ARCHIVE", "venue save before export failed: " + error->display());
        view->notice = ui::BilingualText::one_form("保存会场记录失败：" + archive_error_text(*error));
        return;
    }
    if (!view->archive_session_id) return;
    const std::filesystem::path folder =
        b.services.downloads_folder ? b.services.downloads_folder() : std::filesystem::path();
    if (auto written = export_session_transcript(*archive, *view->archive_session_id, folder)) {
        const std::string shown = "已导出：" + platform::path_text(*written);
        if (b.toast) {
            b.toast->show(*window, b.window, b.loop.get(), ui::BilingualText::one_form(shown));
        } else {
            window->set_toast_text(shown);
        }
    } else {
        log_line(LogStream::Err, "ORVANE_ARCHIVE", "export failed: " + written.error().display());
        view->notice = ui::BilingualText::one_form("导出失败：" + archive_error_text(written.error()));
    }
}

std::optional<ArchiveError> finish_venue_on_exit(VenueInstallation& installation) {
    if (!installation.controller) return std::nullopt;
    stop_controller(*installation.controller);
    if (!installation.archive || !installation.view) return std::nullopt;
    auto view = installation.view->borrow();
    const venue::VenueState snapshot = installation.controller->view_snapshot();
    auto archive = lock_archive(*installation.archive);
    return venue_archive_finish(*view, snapshot, *archive);
}

void finish_venue_on_exit_and_report(VenueInstallation& installation) {
    if (auto failed = finish_venue_on_exit(installation)) {
        log_line(LogStream::Err, "ORVANE_ARCHIVE", "venue finish on exit failed: " + failed->display());
    }
}

}  // namespace orvane

#include "bindings/history/unsaved_records.hpp"

#include <optional>

#include "bindings/history/archive_notices.hpp"
#include "bindings/history/history.hpp"
#include "orvane/core/log.hpp"

namespace orvane {
namespace {

// What the notices tell about the archive: the cause of an unsaved record, and how many are
// kept in the spare folder.
struct ShownState {
    std::optional<platform::WriteCause> cause;
    std::size_t spares = 0;
    friend bool operator==(const ShownState&, const ShownState&) = default;
};

ShownState shown_state(const Archive& archive) {
    ShownState state;
    if (archive.save_trouble()) state.cause = archive.save_trouble()->cause;
    state.spares = archive.spare_copies().size();
    return state;
}

}  // namespace

void retry_unsaved_records(ui::MainWindow& window, SharedArchive& shared) {
    SharedArchive::Guard archive = lock_archive(shared);
    if (!archive->save_trouble()) return;
    const ShownState before = shown_state(*archive);
    const bool shown_before = archive_notice_due(*archive);
    archive->retry_unsaved();
    // While nothing changed the notice stays as it is, and so does any notice put over it.
    if (shown_state(*archive) == before) return;
    refresh_history_view(window, *archive);
    show_archive_save_state(window, *archive, shown_before);
}

bool hold_close_for_unsaved_records(ui::MainWindow& window, SharedArchive& shared) {
    SharedArchive::Guard archive = lock_archive(shared);
    if (!archive->save_trouble()) return false;
    const bool shown_before = archive_notice_due(*archive);
    const Status<ArchiveError> secured = archive->secure_unsaved();
    show_archive_save_state(window, *archive, shown_before);
    if (secured) return false;
    log_line(LogStream::Err, "ORVANE_ARCHIVE", "close held: " + secured.error().display());
    window.set_unsaved_close_reason_text(write_cause_text(secured.error().cause));
    window.set_unsaved_close_dialog_open(true);
    return true;
}

}  // namespace orvane

// The history page of the main window: the record lists, one opened record, the archive as
// start-up opens it, and the handlers that open a record and finish the running one.
//
// Thread contract: UI thread only. The show/refresh functions expect the caller to hold the
// archive lock (so the engine thread cannot change a record half-way through a rebuild); the
// handlers take it themselves.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "orvane/engine/archive.hpp"
#include "orvane/engine/utc_time.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

// Rebuilds the page's three lists with the window's English flag: the personal-API usage
// records (history_records; roles tokens, detail, when, title), the five newest records
// (history_extra_rows) and the records matching `search` (history_rows; roles date, id,
// summary, title, first_of_date). `now` dates the day labels and the end of records never
// closed.
void show_history_in_ui(ui::MainWindow& window, const Archive& archive, std::string_view search,
                        UtcTime now = UtcTime::now());

// show_history_in_ui with the window's current search text.
void refresh_history_view(ui::MainWindow& window, const Archive& archive, UtcTime now = UtcTime::now());

// Shows record `id`: its id, title, summary with the day, English flag and caption rows
// (history_session_captions; roles original, source_code, target_code, time, translation, mine,
// venue), then clears the page's notice line. An unknown id leaves the page as it is.
void show_history_session(ui::MainWindow& window, const Archive& archive, std::string_view id,
                          UtcTime now = UtcTime::now());

// Start-up's opening of the archive in `folder`: on success the shared archive, with the page
// filled from it; when the folder cannot be created or listed, "ORVANE_ARCHIVE unavailable:
// ERROR" on standard error, the page's notice "会话记录不可用：ERROR", and null (the program then
// runs without history). Records that an earlier run kept in `spare_folder` are taken in
// (Archive::recover_spare_records) and the page says how many, and how many records could not
// be read and where they are (left as they are); records closed later while `folder` cannot be
// written go there.
std::shared_ptr<SharedArchive> open_history_archive(
    ui::MainWindow& window, std::filesystem::path folder,
    std::shared_ptr<ArchiveEnvironment> environment = system_archive_environment(),
    std::optional<std::filesystem::path> spare_folder = std::nullopt);

// What the history handlers hold. The window yields itself only on the UI thread and only
// while it exists; without an archive the handlers leave the history alone.
struct HistoryBinding {
    ui::WeakWindow window;
    std::shared_ptr<SharedArchive> archive;  // null: running without history
};

// Handler of open_history_session: shows the record under the archive lock (a lock left
// poisoned by a worker that panicked is taken over with its recovery line).
void on_open_history_session(const HistoryBinding& binding, std::string_view id);

// Handler of filter_history: lists the records matching `search` under the archive lock. Only
// `search` is read: the search field stores an emptied text in history_search_text only after
// this returns.
void on_filter_history(const HistoryBinding& binding, std::string_view search);

// The finalize-history step without stopping audio: under the archive lock, closes the running
// record unless it is a venue record ("ORVANE_ARCHIVE session finish failed: ERROR" when the
// save fails) and refreshes the page with the current search text. Registered for
// finalize_history_session as soon as the archive is open, so a poisoned lock is recovered even
// before the audio handlers exist.
void recover_archive_after_panic(const HistoryBinding& binding);

// Handler of finalize_history_session once the audio inputs can be stopped: stops them first,
// then as recover_archive_after_panic.
void on_finalize_history_session(const HistoryBinding& binding, const std::function<void()>& stop_audio_inputs);

// Registers on_open_history_session, on_filter_history and, for finalize_history_session,
// recover_archive_after_panic. `archive` may be null. Call on the UI thread.
void install_history_handlers(ui::MainWindow& window, std::shared_ptr<SharedArchive> archive);

// Replaces the finalize_history_session handler with on_finalize_history_session. Call on the
// UI thread before the event loop runs.
void install_finalize_history_handler(ui::MainWindow& window, std::shared_ptr<SharedArchive> archive,
                                      std::function<void()> stop_audio_inputs);

}  // namespace orvane

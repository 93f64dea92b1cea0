/*
 * Copies archive records into list models and window properties, and answers the page's open,
 * filter and finalize events. history_lists or history_session_view first turns the archive's
 * sessions into plain rows, a model builder turns those into cells, and the window receives a
 * newly built model. The handlers upgrade the weak window first, then hold the archive lock until
 * the page is written. The archive is opened before the handlers are installed, since they keep
 * the shared pointer that opening returns.
 */
#include "bindings/history/history.hpp"

#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "bindings/history/archive_notices.hpp"
#include "orvane/core/log.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"

namespace orvane {

namespace {

using ui::ListModel;
using ui::MainWindow;

constexpr std::string_view kArchiveTag = "ORVANE_ARCHIVE";

// fromUtf8 decodes into the string's own storage, so a model does not depend on the row it was
// built from.
QVariant text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Each cell belongs to the role at the same position in the list given to make, so a new role
// needs its cell at the same index. first_of_date stays a bool, the other cells are text.
std::shared_ptr<ListModel> history_row_model(const std::vector<HistoryRow>& rows) {
    auto model = ListModel::make({QStringLiteral("date"), QStringLiteral("id"), QStringLiteral("summary"),
                                  QStringLiteral("title"), QStringLiteral("first_of_date")});
    std::vector<ListModel::Row> cells;
    cells.reserve(rows.size());
    for (const HistoryRow& row : rows) {
        cells.push_back({text(row.date), text(row.id), text(row.summary), text(row.title), row.first_of_date});
    }
    model->set_rows(std::move(cells));
    return model;
}

std::shared_ptr<ListModel> usage_record_model(const std::vector<UsageRecord>& records) {
    auto model = ListModel::make(
        {QStringLiteral("tokens"), QStringLiteral("detail"), QStringLiteral("when"), QStringLiteral("title")});
    std::vector<ListModel::Row> cells;
    cells.reserve(records.size());
    for (const UsageRecord& record : records) {
        cells.push_back({text(record.tokens), text(record.detail), text(record.when), text(record.title)});
    }
    model->set_rows(std::move(cells));
    return model;
}

// Follows the same positional rule; the two flags, mine and venue, come last and stay bools.
std::shared_ptr<ListModel> caption_model(const std::vector<HistoryCaption>& captions) {
    auto model = ListModel::make({QStringLiteral("original"), QStringLiteral("source_code"),
                                  QStringLiteral("target_code"), QStringLiteral("time"), QStringLiteral("translation"),
                                  QStringLiteral("mine"), QStringLiteral("venue")});
    std::vector<ListModel::Row> cells;
    cells.reserve(captions.size());
    for (const HistoryCaption& caption : captions) {
        cells.push_back({text(caption.original), text(caption.source_code), text(caption.target_code),
                         text(caption.time), text(caption.translation), caption.mine, caption.venue});
    }
    model->set_rows(std::move(cells));
    return model;
}

// Both finalize handlers after their own first step.
void finish_and_refresh(const HistoryBinding& binding, MainWindow& window) {
    // One guard covers finishing, rebuilding and the notices, so the lists and the notices
    // describe the same state of the archive.
    SharedArchive::Guard archive = lock_archive(*binding.archive);
    // Sampled before the record is finished, because that can change the answer. If the finish
    // clears the last save trouble, true is passed on and the old notice is withdrawn; sampled
    // afterwards it would be false and the notice would stay up.
    const bool shown_before = archive_notice_due(*archive);
    finish_active_meeting_record(*archive);
    refresh_history_view(window, *archive);
    show_archive_save_state(window, *archive, shown_before);
}

}  // namespace

void show_history_in_ui(MainWindow& window, const Archive& archive, std::string_view search, UtcTime now) {
    // A single `now` serves all three lists, so their day labels agree even when the rebuild runs
    // across midnight.
    const HistoryLists lists = history_lists(archive.sessions(), search, window.get_english_ui(), now);
    window.set_history_records(usage_record_model(lists.records));
    window.set_history_extra_rows(history_row_model(lists.recent_rows));
    window.set_history_rows(history_row_model(lists.rows));
}

void refresh_history_view(MainWindow& window, const Archive& archive, UtcTime now) {
    show_history_in_ui(window, archive, window.get_history_search_text(), now);
}

void show_history_session(MainWindow& window, const Archive& archive, std::string_view id, UtcTime now) {
    // The whole view is built before the first property is written, so a failed lookup cannot
    // leave the page half changed.
    const auto view = history_session_view(archive.sessions(), id, window.get_english_ui(), now);
    if (!view) return;
    window.set_history_session_id(view->id);
    window.set_history_session_title(view->title);
    window.set_history_session_summary(view->summary);
    window.set_history_session_english(view->english);
    window.set_history_session_captions(caption_model(view->captions));
    // Clears a history notice of whatever kind. While a save trouble lasts, the next
    // show_archive_save_state call puts its text back.
    window.set_history_notice_text("");
}

std::shared_ptr<SharedArchive> open_history_archive(MainWindow& window, std::filesystem::path folder,
                                                    std::shared_ptr<ArchiveEnvironment> environment,
                                                    std::optional<std::filesystem::path> spare_folder) {
    auto loaded = Archive::load(std::move(folder), std::move(environment));
    if (!loaded) {
        const std::string error = loaded.error().display();
        log_line(LogStream::Err, kArchiveTag, "unavailable: " + error);
        window.set_history_notice_text("会话记录不可用：" + error);
        return nullptr;
    }
    // Has to come before recover_spare_records, which takes no folder argument and relies on the
    // one set here.
    loaded->set_spare_folder(std::move(spare_folder));
    const std::size_t recovered = loaded->recover_spare_records();
    // Recovery is finished before the archive becomes shared, so the steps above need no lock:
    // nothing else can reach the archive yet.
    auto archive = std::make_shared<SharedArchive>(std::move(*loaded));
    SharedArchive::Guard guard = lock_archive(*archive);
    refresh_history_view(window, *guard);
    show_loaded_records(window, *guard, recovered);
    // Comes last because it writes the same history notice as show_loaded_records: a save trouble
    // then replaces the recovered count, where the reverse order would hide the trouble.
    show_archive_save_state(window, *guard, false);
    return archive;
}

void on_open_history_session(const HistoryBinding& binding, std::string_view id) {
    const auto window = binding.window.upgrade();
    // The upgraded pointer keeps the window alive for the rest of the handler, and the null check
    // must precede the dereference in lock_archive.
    if (!window || !binding.archive) return;
    SharedArchive::Guard archive = lock_archive(*binding.archive);
    show_history_session(*window, *archive, id);
}

void on_filter_history(const HistoryBinding& binding, std::string_view search) {
    const auto window = binding.window.upgrade();
    if (!window || !binding.archive) return;
    SharedArchive::Guard archive = lock_archive(*binding.archive);
    show_history_in_ui(*window, *archive, search);
}

void recover_archive_after_panic(const HistoryBinding& binding) {
    const auto window = binding.window.upgrade();
    if (!window || !binding.archive) return;
    finish_and_refresh(binding, *window);
}

void on_finalize_history_session(const HistoryBinding& binding, const std::function<void()>& stop_audio_inputs) {
    const auto window = binding.window.upgrade();
    if (!window) return;
    // Runs before the archive check, so audio stops even without history, and before the lock is
    // taken, so a callback that waits for a thread needing the archive is not blocked by this
    // handler. The test matters because calling an empty std::function throws.
    if (stop_audio_inputs) stop_audio_inputs();
    if (!binding.archive) return;
    finish_and_refresh(binding, *window);
}

void install_history_handlers(MainWindow& window, std::shared_ptr<SharedArchive> archive) {
    // The window is held weakly because the handlers are registered on that same window; a strong
    // pointer in them would keep it alive through itself. shared_from_this requires the window to
    // be owned by a shared_ptr already.
    const HistoryBinding binding{ui::WeakWindow(window.shared_from_this()), std::move(archive)};
    window.on_open_history_session([binding](std::string id) { on_open_history_session(binding, id); });
    window.on_filter_history([binding](std::string search) { on_filter_history(binding, search); });
    window.on_finalize_history_session([binding] { recover_archive_after_panic(binding); });
}

// Call this after install_history_handlers: the later registration wins, so in the reverse order
// the handler that does not stop audio would be back in place.
void install_finalize_history_handler(MainWindow& window, std::shared_ptr<SharedArchive> archive,
                                      std::function<void()> stop_audio_inputs) {
    const HistoryBinding binding{ui::WeakWindow(window.shared_from_this()), std::move(archive)};
    window.on_finalize_history_session(
        [binding, stop = std::move(stop_audio_inputs)] { on_finalize_history_session(binding, stop); });
}

}  // namespace orvane

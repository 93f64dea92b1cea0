/*
 * Turns the engine's reports into property writes on the main window. A posted step travels
 * through the UI loop, and if the window can still be upgraded it gets a view built for that one
 * step. The view writes status, notice, level and caption properties directly, and takes the
 * archive lock only where the history lists are rebuilt.
 */
#include "bindings/engine_window.hpp"

#include <QString>
#include <QStringList>

#include "bindings/history.hpp"
#include "orvane/ui/list_model.hpp"

namespace orvane {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QVariant text_cell(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

class WindowEngineUi final : public EngineUi {
public:
    WindowEngineUi(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window, std::shared_ptr<SharedArchive> archive)
        : loop_(std::move(loop)), window_(std::move(window)), archive_(std::move(archive)) {}

    void post(Step step) override {
        if (!loop_) return;
        (void)loop_->post([window = window_, archive = archive_, step = std::move(step)] {
            // The capture holds copies of the weak window and the archive pointer instead of
            // `this`, so a queued step stays valid after the poster is destroyed. `live` keeps the
            // window alive until the step returns, which the view needs because it stores a plain
            // reference.
            const std::shared_ptr<ui::MainWindow> live = window.upgrade();
            if (!live) return;
            MainWindowEngineView view(*live, archive);
            step(view);
        });
    }

private:
    std::shared_ptr<ui::UiLoop> loop_;
    ui::WeakWindow window_;
    std::shared_ptr<SharedArchive> archive_;
};

}  // namespace

void MainWindowEngineView::show_session_start_failure(const std::string& text) {
    window_.invoke_stop_translation();
    window_.set_translating(false);
    window_.set_status_text(std::string(kAccessCheckFailedText));
    window_.set_notice_text(text);
}

void MainWindowEngineView::show_connection_failure(const std::string& text) {
    window_.set_translating(false);
    window_.set_status_text(std::string(kConnectionFailedText));
    window_.set_notice_text(text);
    refresh_history_view();
}

void MainWindowEngineView::mark_session_started() {
    // Steps are queued, so this one can run after a failure step has cleared the translating flag;
    // without the check it would overwrite the failure's status text.
    if (!window_.get_translating()) return;
    window_.set_session_started(true);
    window_.set_status_text(std::string(kSessionStartedText));
}

void MainWindowEngineView::show_microphone_level(const std::string& text, float level) {
    if (!window_.get_translating()) return;
    window_.set_microphone_level_text(text);
    window_.set_microphone_level(level);
}

void MainWindowEngineView::apply_live_captions(const LiveCaptions& captions) {
    auto rows = ui::ListModel::make({QStringLiteral("original"), QStringLiteral("translation"), QStringLiteral("mine")});
    std::vector<ui::ListModel::Row> cells;
    std::vector<std::string> times;
    cells.reserve(captions.rows.size());
    times.reserve(captions.rows.size());
    for (const CaptionRow& row : captions.rows) {
        // Cells are matched to the roles above by position, so both lists must change together.
        cells.push_back({text_cell(row.original), text_cell(row.translation), row.mine});
        // Filled in the same pass as `cells`, so index i means the same caption in both models.
        times.emplace_back(row.time.view());
    }
    rows->set_rows(std::move(cells));
    window_.set_chat_rows(std::move(rows));
    window_.set_chat_view_rows(ui::ListModel::of_texts(times));
    window_.set_chat_update_text(captions.started_at);
}

void MainWindowEngineView::refresh_history_view() {
    if (!archive_) return;
    auto archive = lock_archive(*archive_);
    // The qualification is needed: inside the class the plain name finds the member without
    // parameters, which hides the free function.
    orvane::refresh_history_view(window_, *archive);
}

std::shared_ptr<EngineUi> make_window_engine_ui(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window,
                                                std::shared_ptr<SharedArchive> archive) {
    return std::make_shared<WindowEngineUi>(std::move(loop), std::move(window), std::move(archive));
}

}  // namespace orvane

// The main window as the engine loop reports to it: the session status steps over the window's
// properties, and the poster that runs them on the UI thread while the window exists.
//
// Thread contract: the steps run on the UI thread; the poster may be used from any thread.
#pragma once

#include <memory>

#include "engine/engine_ui.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

// The session status steps on `window`. With an archive, a connection failure and an archive
// change refresh the history page under the archive lock (a lock left poisoned is taken over
// after its recovery line).
class MainWindowEngineView final : public EngineWindow {
public:
    MainWindowEngineView(ui::MainWindow& window, std::shared_ptr<SharedArchive> archive)
        : window_(window), archive_(std::move(archive)) {}

    void show_session_start_failure(const std::string& text) override;
    void show_connection_failure(const std::string& text) override;
    void mark_session_started() override;
    void show_microphone_level(const std::string& text, float level) override;
    void apply_live_captions(const LiveCaptions& captions) override;
    void refresh_history_view() override;

private:
    ui::MainWindow& window_;
    std::shared_ptr<SharedArchive> archive_;
};

// The engine loop's poster: each step is queued on `loop` and runs with the window's view while
// the window exists; once the loop has ended a step is dropped.
std::shared_ptr<EngineUi> make_window_engine_ui(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window,
                                                std::shared_ptr<SharedArchive> archive);

}  // namespace orvane

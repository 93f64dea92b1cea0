// The speak monitor card: the stored switch and volume applied at start-up, and the handlers of
// its switch, its slider while dragged (not saved) and its slider released (saved). A request
// to silence the monitor is honoured at once, saved or not; any other change that cannot be
// saved is undone.
//
// Thread contract: UI thread only; a handler called on another thread or after the window is
// gone does nothing.
#pragma once

#include <memory>

#include "bindings/shared_settings.hpp"
#include "orvane/audio/speak_monitor.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

inline constexpr char kMonitorSettingsRestored[] = "无法保存耳返设置，已恢复原设置。";
inline constexpr char kMonitorMutedUnsaved[] = "耳返已静音，但设置未能保存。下次启动请检查耳返设置。";

class SpeakMonitorBinding {
public:
    SpeakMonitorBinding(ui::WeakWindow window, SharedSettings settings, SaveSettings save,
                        std::shared_ptr<SpeakMonitor> monitor);

    // The card's switch. Saves the flag with the volume the slider shows.
    void set_enabled(bool enabled);
    // The slider while dragged, only while the monitor is on: applied, not saved.
    void preview_volume(int volume);
    // The slider released: saved, limited to 0..100; the stored value saves nothing.
    void set_volume(int volume);

private:
    void show_status(ui::MainWindow& window, const char* chinese);

    ui::WeakWindow window_;
    SharedSettings settings_;
    SaveSettings save_;
    std::shared_ptr<SpeakMonitor> monitor_;
};

// Start-up: the stored switch and volume into the window and the monitor, then the handlers of
// set_speak_monitor_enabled, preview_speak_monitor_volume and set_speak_monitor_volume.
std::shared_ptr<SpeakMonitorBinding> apply_speak_monitor_settings(const std::shared_ptr<ui::MainWindow>& window,
                                                                  SharedSettings settings, SaveSettings save,
                                                                  std::shared_ptr<SpeakMonitor> monitor);

}  // namespace orvane

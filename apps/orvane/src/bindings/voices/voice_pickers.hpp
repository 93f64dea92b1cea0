// The two voice pickers of the main window: what they offer, and the picks of a fixed Doubao
// voice and of a saved cloned voice, each checked, saved and republished.
//
// Thread contract: UI thread only; a handler called on another thread or after the window is
// gone does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bindings/shared_settings.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

inline constexpr char kVoiceChangeWhileTranslating[] = "翻译中不能更改音色，请先停止翻译";
inline constexpr char kSavedVoiceUnavailable[] = "已保存的音色不可用，请重新选择";
inline constexpr char kVoiceScopeMismatch[] = "音色的模型、地域或业务空间与当前配置不一致";
inline constexpr char kVoiceSaveFailed[] = "音色设置保存失败，请重试";

// Replaces both pickers' rows, values, current rows and realtime flags from `settings` (labels in
// the interface language) and clears doubao_voice_reset_flag. Caller holds the settings lock.
void publish_voice_options(ui::MainWindow& window, const Settings& settings);

// The handlers, sharing the settings (and, for the cloned voice, the provider keys' workspace).
class VoicePickerBinding {
public:
    VoicePickerBinding(ui::WeakWindow window, SharedSettings settings, SharedProviderKeys keys, SaveSettings save);

    // A Doubao picker row 0-2 (realtime clone, VV, Jingqiangkanye); other rows are ignored.
    // Saves the voice and clears a chosen saved Doubao clone, unless nothing would change.
    void select_doubao_voice(int row);
    // A saved-voice row of the Qwen picker (`doubao_picker` false) with its value. A Qwen clone
    // that fits the current region and workspace is chosen and saved; a value that is only a
    // saved Doubao clone's key is handed to the postpaid confirmation instead; anything else
    // shows why it was refused. Calls with `doubao_picker` true are ignored.
    void select_cloned_voice(bool doubao_picker, const std::string& value);

private:
    ui::WeakWindow window_;
    SharedSettings settings_;
    SharedProviderKeys keys_;
    SaveSettings save_;
};

// Registers select_doubao_voice and select_cloned_voice on `window`.
std::shared_ptr<VoicePickerBinding> install_voice_pickers(const std::shared_ptr<ui::MainWindow>& window,
                                                          SharedSettings settings, SharedProviderKeys keys,
                                                          SaveSettings save);

}  // namespace orvane

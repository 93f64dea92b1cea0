// Start-up values of the UI that no page computes: the diagnostic start-up line, the handler
// of RuntimeText, the theme's dark flag, the interface font and the fixed texts. UI thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane::ui {

class MainWindow;

// The ten fixed texts of the window, in their Chinese form.
struct StartupTexts {
    std::string speak_label;
    std::string listen_label;
    std::string doubao_provider_name;
    std::string gemini_provider_name;
    std::string openai_provider_name;
    std::string qwen_provider_name;
    std::string meeting_app_device_hint;
    std::string meeting_bus_speaker_hint;
    std::string process_capture_hint;
    std::string system_capture_hint;

    // The texts this program ships.
    static StartupTexts standard();
};

// "ORVANE_UI speak=<speak> listen=<listen> providers=<doubao>,<gemini>,<openai>,<qwen>" (no line
// break). Start-up writes it to standard output before the window is created.
std::string format_ui_startup_line(const StartupTexts& texts);

// Right after the window is created: RuntimeText.localize_text renders through the runtime
// text localizer, RuntimeText.english takes english_ui, then RuntimeText.ready becomes true.
void install_runtime_text_handler(MainWindow& window);

// The family of the system's general UI font, "Segoe UI" when there is none (no GUI
// application, an empty or blank name, or a name that is not valid UTF-16). The name comes from
// the toolkit's general system font, which on Windows is the message font of the non-client
// metrics and on this build the desktop's configured UI font; both pass through the same
// face-name rules below.
std::string system_ui_font_family();

// A font face name as the system keeps it (UTF-16 units, at most 32, ending at the first zero)
// turned into the family name; "Segoe UI" when it is blank or not valid UTF-16.
std::string font_family_from_face_name(std::u16string_view units);

// Theme.dark.
void set_theme_dark(MainWindow& window, bool dark);

// Writes provider_selectable (Doubao and Qwen only) and the ten fixed texts, in that order.
void apply_static_ui_texts(MainWindow& window, const StartupTexts& texts);

}  // namespace orvane::ui

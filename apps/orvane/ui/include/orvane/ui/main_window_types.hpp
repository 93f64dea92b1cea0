// Vocabulary of the main window's property and callback table (main_window_table.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::ui {

class ListModel;

// The kinds of value a property holds. `Float` is the 32-bit float of the public interface;
// `Real` is a UI length or number that only the window itself uses. Both are QML `real`.
enum class PropType : std::uint8_t { Bool, Int, Float, Real, String, Model };

// What the application may do with a property: G getter, S setter, GS both, N neither
// (a private property of the window; only the UI library touches it).
enum class Access : std::uint8_t { G, S, GS, N };

// Declared bindings of the window: expressions the UI re-evaluates until a write replaces them.
enum class Binding : std::uint8_t {
    none,
    system_font_family,         // windows_platform ? "Segoe UI" : "PingFang SC"
    session_busy,               // active_mode 2: venue_running; else translating or audio_preparation_pending
    shown_caption_rows,         // active_mode 2: venue rows while running and live, else no rows; else chat_rows
    sign_in_page_shown,         // sign_in_required and not signed_in
    anchored_popup_allowed,     // (macos_platform or windows_platform) and active_mode not 2
    venue_language_menu_index,  // picker 0: venue_source_language_index, else venue_target_language_index
    language_menu_rows,         // picker 0: meeting_source_choices, else meeting_target_choices
    voice_list_rows,            // kind 4: venue_voices; Doubao list: doubao_voice_options; else qwen_voice_options
    voice_list_doubao,          // kind 2, or kind 0 or 3 with provider 0 (Doubao)
    voice_list_row_names,       // Doubao list: doubao_voice_rows, else qwen_voice_rows
    voice_list_anchor,          // the current voice: kind 4 venue_voice_index; Doubao list doubao_voice_index; else qwen_voice_index
    device_picker_rows,         // role 6 picker: the Hi-Fi rows; else the device list the three flags choose
    device_picker_selected,     // the selection that belongs to device_picker_rows
    session_connecting,         // venue: venue_state 1; else status "正在连接" or a pending preparation
    session_failed,             // venue: venue_state 5; else status "连接失败" or "配置错误"
    audio_ready,                // venue: both venue devices; else the routes, or the Hi-Fi meeting-bus route
    service_access_ready,       // the Orvane service, or a personal key for the service of the mode
    start_shortcut_mode,        // active_mode 0 or 2
    qwen_language_rows,         // even Qwen picker: source names, odd: target names
    venue_language_rows,        // picker 0: venue_source_languages, else venue_target_languages
    qwen_language_picker_active,  // Qwen pickers offered and (their menu open or a picker flag set)
    language_menu_viewport_height,  // the Qwen list: min(rows x 40 + 14, window height - list top - 12, 420)
    incoming_audio_selectable,  // windows_platform, active_mode not 2, not both hifi_cable_ready and listen_via_meeting_bus
};

// A declared initial value. `UiText` and `UiTexts` are texts of the UI definition: Chinese, or
// English while the toolkit translation "en" is selected; the rest are plain.
struct Initial {
    enum class Kind : std::uint8_t { Zero, Bool, Int, Real, Text, UiText, Texts, UiTexts, Bools, Numbers, Bound };
    using UiPair = std::pair<std::string_view, std::string_view>;

    Kind kind = Kind::Zero;
    bool flag = false;
    int number = 0;
    double real = 0;
    UiPair text;  // Text: first only
    std::vector<std::string_view> texts;
    std::vector<UiPair> ui_texts;
    std::vector<bool> bools;
    std::vector<double> numbers;
    Binding binding = Binding::none;
};

// The expressions the table uses for initial values.
namespace initial {
inline Initial zero() { return {}; }
inline Initial boolean(bool value) {
    Initial i;
    i.kind = Initial::Kind::Bool;
    i.flag = value;
    return i;
}
inline Initial integer(int value) {
    Initial i;
    i.kind = Initial::Kind::Int;
    i.number = value;
    return i;
}
inline Initial real(double value) {
    Initial i;
    i.kind = Initial::Kind::Real;
    i.real = value;
    return i;
}
inline Initial text(std::string_view value) {
    Initial i;
    i.kind = Initial::Kind::Text;
    i.text = {value, {}};
    return i;
}
inline Initial ui_text(std::string_view zh, std::string_view en) {
    Initial i;
    i.kind = Initial::Kind::UiText;
    i.text = {zh, en};
    return i;
}
inline Initial texts(std::vector<std::string_view> values) {
    Initial i;
    i.kind = Initial::Kind::Texts;
    i.texts = std::move(values);
    return i;
}
inline Initial ui_texts(std::vector<Initial::UiPair> values) {
    Initial i;
    i.kind = Initial::Kind::UiTexts;
    i.ui_texts = std::move(values);
    return i;
}
inline Initial bools(std::vector<bool> values) {
    Initial i;
    i.kind = Initial::Kind::Bools;
    i.bools = std::move(values);
    return i;
}
inline Initial numbers(std::vector<double> values) {
    Initial i;
    i.kind = Initial::Kind::Numbers;
    i.numbers = std::move(values);
    return i;
}
inline Initial bound(Binding binding) {
    Initial i;
    i.kind = Initial::Kind::Bound;
    i.binding = binding;
    return i;
}
}  // namespace initial

// A text the application words in the interface language, in both its forms: what
// MainWindow::set_text_in_language keeps, so the window can show the other form after a
// language switch. A text with one form only holds it twice (one_form).
struct BilingualText {
    std::string zh;
    std::string en;

    static BilingualText one_form(std::string text) { return {text, text}; }
    // Both forms of a composer of the interface language: compose(false), compose(true).
    template <class Compose>
    static BilingualText composed(Compose&& compose) {
        return {std::string(compose(false)), std::string(compose(true))};
    }

    const std::string& in(bool english) const { return english ? en : zh; }
    bool empty() const { return zh.empty() && en.empty(); }
    // Whether `text` is one of the two forms.
    bool holds(std::string_view text) const { return text == zh || text == en; }

    friend bool operator==(const BilingualText&, const BilingualText&) = default;
};

// C++ types of the accessors.
template <PropType T>
struct PropTraits;
template <>
struct PropTraits<PropType::Bool> {
    using value = bool;
    using param = bool;
};
template <>
struct PropTraits<PropType::Int> {
    using value = std::int32_t;
    using param = std::int32_t;
};
template <>
struct PropTraits<PropType::Float> {
    using value = float;
    using param = float;
};
template <>
struct PropTraits<PropType::Real> {
    using value = double;
    using param = double;
};
template <>
struct PropTraits<PropType::String> {
    using value = std::string;
    using param = std::string_view;
};
template <>
struct PropTraits<PropType::Model> {
    using value = std::shared_ptr<ListModel>;
    using param = std::shared_ptr<ListModel>;
};

// The keys the window's own key handlers take. The UI maps the toolkit's keys onto these; the
// keypad Enter counts as `enter` (Windows reports both as Return).
enum class WindowKey : std::uint8_t { other, escape, up, down, enter, space, tab };

// The keyboard focus targets the window's own reactions move the focus between.
// How the desktop shows the window.
struct WindowPresence {
    bool visible = false;
    bool minimized = false;
    bool active = false;  // it has the keyboard focus of the desktop
    friend bool operator==(const WindowPresence&, const WindowPresence&) = default;
};

enum class FocusTarget : std::uint8_t { none, main, device_picker, service_menu, voice_list, language_menu };

// The writers that keep a notice of their own on the notice line while their state lasts
// (MainWindow::post_notice): each takes down only its own notice.
enum class NoticeOwner : std::uint8_t {
    service_stall,       // the translation service answers nothing
    session_record,      // the session's record cannot be saved, or was kept aside
    sound_server,        // the sound server is away (and what it refused meanwhile)
    translation_output,  // the translated-speech output fails
    virtual_microphone,  // the virtual microphone fails
    microphone,          // the chosen microphone is retried
    device_lists,        // the device lists could not be read again
};

}  // namespace orvane::ui

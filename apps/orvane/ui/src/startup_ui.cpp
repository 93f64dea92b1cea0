/*
 * Supplies the main window's fixed texts and passes them, the selectable providers, the theme and
 * the text localizer to the window through WindowAccess. It also finds the system's interface
 * font, converting the name from UTF-16 to UTF-8 and falling back to a fixed family when the name
 * is unusable. The same StartupTexts value can feed both the window and the startup line, which
 * keeps the two in agreement.
 */
#include "orvane/ui/startup_ui.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include "orvane/core/utf8.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "window_access.hpp"

namespace orvane::ui {
namespace {

constexpr std::string_view kFallbackFont = "Segoe UI";
// A face name holds at most this many UTF-16 units (the system's fixed-size field).
constexpr size_t kFaceNameUnits = 32;

}  // namespace

StartupTexts StartupTexts::standard() {
    return StartupTexts{
        .speak_label = "我说",
        .listen_label = "我听",
        .doubao_provider_name = "豆包同声传译 2.0",
        .gemini_provider_name = "Gemini 3.5 Live Translate",
        .openai_provider_name = "OpenAI gpt-realtime-translate",
        .qwen_provider_name = "千问 qwen3.8-livetranslate",
        .meeting_app_device_hint = "请在腾讯会议把麦克风选为 OrvaneVirtualMic，扬声器选为 OrvaneMeetingBus。"
                                   "不要把扬声器选成耳机，也不要选成 OrvaneVirtualMic。",
        .meeting_bus_speaker_hint = "腾讯会议的扬声器应选 OrvaneMeetingBus。耳机里只有译语。",
        .process_capture_hint = "这个进程的全部声音都会送给所选供应商，不只是当前标签。会议原文若仍从耳机播出，"
                                "会和译语叠在一起。",
        .system_capture_hint = "本机正在播放的所有应用，都会送给所选供应商。",
    };
}

// Texts go in unquoted, and provider names contain spaces, so the fields cannot be found by
// splitting at spaces.
std::string format_ui_startup_line(const StartupTexts& texts) {
    return "ORVANE_UI speak=" + texts.speak_label + " listen=" + texts.listen_label +
           " providers=" + texts.doubao_provider_name + "," + texts.gemini_provider_name + "," +
           texts.openai_provider_name + "," + texts.qwen_provider_name;
}

void install_runtime_text_handler(MainWindow& window) {
    // The handler captures nothing, so it holds no reference to the window or to this call.
    WindowAccess::set_localize_handler(window, [](std::string_view text, bool english) {
        return localize_runtime_text(text, english, 0);
    });
    WindowAccess::set_global(window, Global::runtime_text_english, window.get_english_ui());
    // Set last, so that once the flag is true the handler and the language are already in place.
    WindowAccess::set_global(window, Global::runtime_text_ready, true);
}

std::string font_family_from_face_name(std::u16string_view units) {
    // The cut comes before the search for the terminator, so a field filled to its last unit needs
    // none. A surrogate pair split by the cut leaves a lone high half, which leads to the fallback
    // below.
    units = units.substr(0, kFaceNameUnits);
    if (const size_t end = units.find(u'\0'); end != std::u16string_view::npos) units = units.substr(0, end);
    std::string name;
    bool blank = true;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::string(kFallbackFont);
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra increment then skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low half with no high half before it; one malformed unit rejects the whole name,
            // not just that character.
            return std::string(kFallbackFont);
        }
        if (!utf8::is_whitespace(c)) blank = false;
        utf8::append(name, c);
    }
    // An empty name also counts as blank, because the loop never ran. Spaces around a usable name
    // are kept.
    return blank ? std::string(kFallbackFont) : name;
}

std::string system_ui_font_family() {
    // QFontDatabase needs a QGuiApplication. The cast is null both when no application exists and
    // when it is a plain QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::string(kFallbackFont);
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // The view borrows the buffer of `family`, which therefore has to stay a named local until the
    // call returns.
    return font_family_from_face_name(
        std::u16string_view(reinterpret_cast<const char16_t*>(family.utf16()), static_cast<size_t>(family.size())));
}

void set_theme_dark(MainWindow& window, bool dark) { WindowAccess::set_global(window, Global::theme_dark, dark); }

// The selectable flags go by position, in the provider order of format_ui_startup_line, so
// reordering the providers means reordering the flags as well.
void apply_static_ui_texts(MainWindow& window, const StartupTexts& texts) {
    // The service picker ignores Gemini and OpenAI in this build.
    WindowAccess::set_model(window, Prop::provider_selectable, ListModel::of_bools({true, false, false, true}));
    WindowAccess::set_text(window, Prop::speak_label, texts.speak_label);
    WindowAccess::set_text(window, Prop::listen_label, texts.listen_label);
    WindowAccess::set_text(window, Prop::doubao_provider_name, texts.doubao_provider_name);
    WindowAccess::set_text(window, Prop::gemini_provider_name, texts.gemini_provider_name);
    WindowAccess::set_text(window, Prop::openai_provider_name, texts.openai_provider_name);
    WindowAccess::set_text(window, Prop::qwen_provider_name, texts.qwen_provider_name);
    WindowAccess::set_text(window, Prop::meeting_app_device_hint, texts.meeting_app_device_hint);
    WindowAccess::set_text(window, Prop::meeting_bus_speaker_hint, texts.meeting_bus_speaker_hint);
    WindowAccess::set_text(window, Prop::process_capture_hint, texts.process_capture_hint);
    WindowAccess::set_text(window, Prop::system_capture_hint, texts.system_capture_hint);
}

}  // namespace orvane::ui

// The meeting-language pickers' contents: the builders turn the language table, the selected
// service's languages and the current choice into the main window's language-list properties.
// UI thread only.
#pragma once

#include "orvane/api/language_pair.hpp"
#include "orvane/api/provider_kind.hpp"

namespace orvane::ui {

class MainWindow;

// Role names of the rows of meeting_language_options, in this order.
inline constexpr const char* kLanguageOptionRoles[] = {"chinese_name", "code",       "english_name",
                                                       "native_name",  "source_row", "target_row"};

// The one-list shape (Doubao, Gemini, OpenAI): rows with per-row source and target marks, the
// filtered choice lists, the selected indices and the menu's row offsets. Qwen goes to
// apply_qwen_language_lists with the same pair. `voice_flag` is handed to the pair check.
void apply_meeting_language_lists(MainWindow& window, ProviderKind service, bool voice_flag, const LanguagePair& pair);

// The Qwen shape: 60 source and 29 target languages and four independent route codes (speak
// source, speak target, listen source, listen target). A stored code that Qwen does not offer
// falls back to Chinese to English (one line on standard error) rather than stopping the UI.
void apply_qwen_language_lists(MainWindow& window, const LanguagePair& route);

}  // namespace orvane::ui

/*
 * Reduces the stored voice settings to the fields one service uses, then moves them into session
 * options. Doubao, Gemini and OpenAI return from the switch; only Qwen goes on to the clone
 * checks, where a conflicting, missing or out-of-scope clone gives an error instead of another
 * voice.
 */
#include "bindings/voices/qwen_voice.hpp"

#include <algorithm>

#include "voices/voice_choices.hpp"

namespace orvane {

Result<VoiceSelection, std::string> resolve_qwen_voice(ProviderKind service, const Settings& settings,
                                                       const ProviderKeys& keys) {
    VoiceSelection selection;
    switch (service) {
        case ProviderKind::DoubaoAst: {
            selection.doubao_voice = is_fixed_doubao_voice(settings.doubao_voice) ? settings.doubao_voice : std::string();
            return selection;
        }
        case ProviderKind::QwenLiveTranslate:
            break;
        case ProviderKind::GeminiLiveTranslate:
        case ProviderKind::OpenAiTranslate:
            return selection;
    }

    const QwenRegion region = qwen_region_from_setting(settings.qwen_region);
    selection.qwen_region = region;
    // Set for clones too, so a Qwen selection carries the built-in name beside any clone.
    selection.qwen_voice = settings.qwen_voice;
    selection.qwen_realtime_clone = settings.qwen_realtime_clone;
    if (settings.qwen_realtime_clone && !settings.selected_qwen_clone.empty()) {
        return fail(std::string("qwen voice modes cannot be combined"));
    }
    // Past this line a saved clone is chosen and realtime cloning is off.
    if (settings.qwen_realtime_clone || settings.selected_qwen_clone.empty()) return selection;

    const auto saved = std::ranges::find_if(settings.qwen_clones, [&](const SavedQwenVoice& entry) {
        return entry.voice.voice_id == settings.selected_qwen_clone;
    });
    if (saved == settings.qwen_clones.end()) {
        return fail(std::string("saved qwen clone is missing; choose a voice in audio settings"));
    }
    // An absent workspace id is checked as empty text.
    const QwenVoiceScope scope{region, keys.qwen_workspace_id.value_or(std::string())};
    // Checked before the clone is copied, so a returned selection never holds one that failed.
    if (auto valid = saved->voice.validate_for_scope(scope); !valid) return fail(valid.error().display());
    selection.qwen_clone = saved->voice;
    return selection;
}

// Takes the selection by value so its texts and clone can be moved out; absent fields stay absent.
SessionOptions session_options_of(VoiceSelection voice) {
    SessionOptions options;
    options.doubao_voice = std::move(voice.doubao_voice);
    options.qwen_voice = std::move(voice.qwen_voice);
    options.qwen_cloned_voice = std::move(voice.qwen_clone);
    options.qwen_realtime_clone = voice.qwen_realtime_clone;
    options.qwen_region = voice.qwen_region;
    return options;
}

}  // namespace orvane

// The four translation services the program can drive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// The values double as service indexes (Doubao 0 ... Qwen 3) in settings and in the UI's
// service lists: append only, never reorder.
enum class ProviderKind : std::uint8_t {
    DoubaoAst = 0,
    GeminiLiveTranslate = 1,
    OpenAiTranslate = 2,
    QwenLiveTranslate = 3,
};

inline constexpr std::array<ProviderKind, 4> kAllProviderKinds = {
    ProviderKind::DoubaoAst,
    ProviderKind::GeminiLiveTranslate,
    ProviderKind::OpenAiTranslate,
    ProviderKind::QwenLiveTranslate,
};

// "DoubaoAst", "GeminiLiveTranslate", "OpenAiTranslate" or "QwenLiveTranslate".
std::string_view provider_display_name(ProviderKind provider);

// The service's short name: "doubao", "gemini", "openai" or "qwen" (the `provider` setting, the
// relay's path name and the key names).
std::string_view provider_short_name(ProviderKind provider);

constexpr std::size_t provider_index(ProviderKind provider) { return static_cast<std::size_t>(provider); }

// The service at a service index, or none for an index past the last service.
constexpr std::optional<ProviderKind> provider_from_index(std::size_t index) {
    if (index >= kAllProviderKinds.size()) return std::nullopt;
    return kAllProviderKinds[index];
}

}  // namespace orvane

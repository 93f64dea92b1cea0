// The languages of a meeting's two directions, their stored text form, and which pairs each
// translation service accepts. Constant data and pure functions; any thread may call them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/api/provider_kind.hpp"

namespace orvane {

enum class LanguagePairKind : std::uint8_t {
    ZhToEn,    // speak "zh" to "en", listen "en" to "zh"
    EnToZh,    // speak "en" to "zh", listen "zh" to "en"
    Other,     // speak source to target, listen the other way round
    Separate,  // two independent pairs
};

// Every code a pair holds is a code of the language table (it refers to the table's static
// texts). Other never holds equal codes, nor "zh" with "en" in either order: those are ZhToEn
// and EnToZh. Separate may hold any four table codes.
class LanguagePair {
public:
    static LanguagePair zh_to_en();
    static LanguagePair en_to_zh();

    LanguagePairKind kind() const { return kind_; }
    // What the user says is translated from speak_source to speak_target; what the other side
    // says from listen_source to listen_target. For the one-pair kinds the listen direction
    // mirrors the speak direction.
    std::string_view speak_source() const { return speak_source_; }
    std::string_view speak_target() const { return speak_target_; }
    std::string_view listen_source() const { return listen_source_; }
    std::string_view listen_target() const { return listen_target_; }

    friend bool operator==(const LanguagePair&, const LanguagePair&) = default;

private:
    friend std::optional<LanguagePair> resolve_language_pair(std::string_view, std::string_view);
    friend std::optional<LanguagePair> resolve_language_pairs(std::string_view, std::string_view, std::string_view,
                                                              std::string_view);
    LanguagePair(LanguagePairKind kind, std::string_view speak_source, std::string_view speak_target,
                 std::string_view listen_source, std::string_view listen_target)
        : kind_(kind),
          speak_source_(speak_source),
          speak_target_(speak_target),
          listen_source_(listen_source),
          listen_target_(listen_target) {}

    LanguagePairKind kind_;
    std::string_view speak_source_;
    std::string_view speak_target_;
    std::string_view listen_source_;
    std::string_view listen_target_;
};

// None when either code is not in the table or the two are equal; ZhToEn for "zh" to "en",
// EnToZh for "en" to "zh", otherwise Other.
std::optional<LanguagePair> resolve_language_pair(std::string_view source, std::string_view target);

// Separate with the four codes when all are in the table (they are not compared with each
// other), otherwise none.
std::optional<LanguagePair> resolve_language_pairs(std::string_view speak_source, std::string_view speak_target,
                                                   std::string_view listen_source, std::string_view listen_target);

// Reads the stored text form: "zh-en", "en-zh", "ja->en", or "zh->en|ja->zh". Nothing is trimmed
// or case-folded; anything else gives none.
std::optional<LanguagePair> parse_language_pair(std::string_view text);

// The stored text form that parse_language_pair reads back.
std::string language_pair_description(const LanguagePair& pair);

// The pair seen from the other side: ZhToEn and EnToZh swap, Other(a, b) becomes the pair from b
// to a, and Separate exchanges its speak and listen pairs (each keeping its own order).
LanguagePair reverse_language_pair(const LanguagePair& pair);

// The codes a service accepts as source and as target, in their fixed order.
std::span<const std::string_view> provider_source_languages(ProviderKind provider);
std::span<const std::string_view> provider_target_languages(ProviderKind provider);

// Whether the service translates speech in `source` into `target`. For Gemini both codes are
// normalised first ("zh" to "zh-Hans", "pt" to "pt-BR"). `relaxed` is the caller's flag that
// lifts Doubao's extra rule; with Doubao's lists it changes nothing today.
bool provider_supports_language_pair(ProviderKind provider, bool relaxed, std::string_view source,
                                     std::string_view target);

// True when the service accepts a to b and b to a.
bool provider_supports_both_directions(ProviderKind provider, bool relaxed, std::string_view a, std::string_view b);

}  // namespace orvane

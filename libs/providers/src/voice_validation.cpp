/*
 * Decides locally, without any request, whether stored voice ids, slots and workspaces may be
 * used, and maps the region, slot and state enums to their fixed texts. The validate methods build
 * on the shape rules in the unnamed namespace. They stop at the first rule broken, so the order of
 * the checks decides which message the caller sees; the messages never contain the offending id.
 */
#include "orvane/providers/voice_validation.hpp"

#include <array>

namespace orvane {
namespace {

// Compares with plain ASCII ranges, so the result does not depend on the locale and bytes of
// non-ASCII letters fail.
bool ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool ascii_letter(char c) { return ascii_lower(c) || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string to_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// 1..256 bytes of ASCII letters, digits, '_', '.' and '-': the shape of every service-issued
// voice or speaker id.
bool voice_id_shape_ok(std::string_view id) {
    if (id.empty() || id.size() > 256) return false;
    for (const char c : id) {
        if (!ascii_letter(c) && !ascii_digit(c) && c != '_' && c != '.' && c != '-') return false;
    }
    return true;
}

// An empty id is valid. Otherwise 1 to 63 lower-case letters, digits and inner hyphens: "team-1"
// passes, "Team-1" and "team-" do not.
bool workspace_rule_ok(std::string_view id) {
    if (id.empty()) return true;
    if (id.size() > 63 || id.front() == '-' || id.back() == '-') return false;
    for (const char c : id) {
        if (!ascii_lower(c) && !ascii_digit(c) && c != '-') return false;
    }
    return true;
}

// Names Doubao reserves for its own voices: language prefixes, voice families and the
// suffixes of its built-in models.
bool postpaid_name_ok(std::string_view name) {
    // The minimum of 8 also makes front(), back() and name[0] to name[2] below valid to read.
    if (name.size() < 8 || name.size() > 256) return false;
    if (!ascii_letter(name.front())) return false;
    if (!ascii_letter(name.back()) && !ascii_digit(name.back())) return false;
    for (const char c : name) {
        if (!ascii_letter(c) && !ascii_digit(c) && c != '_' && c != '-') return false;
    }
    // A language-prefixed name such as "zh_..."; tested on the text as written, so an
    // upper-case prefix passes here.
    if (ascii_lower(name[0]) && ascii_lower(name[1]) && name[2] == '_') return false;

    static constexpr std::array<std::string_view, 17> kPrefixes = {
        "s_",     "icl_",  "mix_",     "dit_",    "bv",      "wvae_",    "moon_",  "mercury_", "venus_",
        "earth_", "mars_", "jupiter_", "saturn_", "uranus_", "neptune_", "pluto_", "umm_"};
    static constexpr std::array<std::string_view, 5> kSuffixes = {"_bigtts", "_bigtts_cc", "_tob", "_cs_tob",
                                                                  "_streaming"};
    // Compared in lower case, so "ICL_voice1" is refused like "icl_voice1". The prefix "bv" has no
    // underscore and therefore also refuses a name such as "bvoice_01".
    const std::string lower = to_ascii_lower(name);
    for (const std::string_view prefix : kPrefixes) {
        if (lower.starts_with(prefix)) return false;
    }
    // "_bigtts_cc" needs its own entry, since a name with that ending does not end with "_bigtts".
    for (const std::string_view suffix : kSuffixes) {
        if (lower.ends_with(suffix)) return false;
    }
    return true;
}

std::unexpected<VoiceEnrollmentError> invalid(std::string_view message) {
    return std::unexpected(VoiceEnrollmentError::invalid(std::string(message)));
}

}  // namespace

std::string_view qwen_region_name(QwenRegion region) { return region == QwenRegion::Intl ? "intl" : "beijing"; }

std::string_view qwen_region_service_name(QwenRegion region) {
    return region == QwenRegion::Intl ? "ap-southeast-1" : "cn-beijing";
}

// Reads back what qwen_region_name writes. The comparison is exact: "Intl", an empty text and the
// service name "ap-southeast-1" all give Beijing.
QwenRegion qwen_region_from_setting(std::string_view text) {
    return text == "intl" ? QwenRegion::Intl : QwenRegion::Beijing;
}

std::string_view doubao_slot_kind_name(DoubaoVoiceSlot::Kind kind) {
    return kind == DoubaoVoiceSlot::Kind::Prepaid ? "Prepaid" : "Postpaid";
}

std::string_view doubao_slot_id_key(DoubaoVoiceSlot::Kind kind) {
    return kind == DoubaoVoiceSlot::Kind::Prepaid ? "speaker_id" : "custom_speaker_id";
}

std::string_view doubao_voice_state_name(DoubaoVoiceState state) {
    switch (state) {
        case DoubaoVoiceState::NotFound: return "NotFound";
        case DoubaoVoiceState::Training: return "Training";
        case DoubaoVoiceState::Ready: return "Ready";
        case DoubaoVoiceState::Failed: return "Failed";
        case DoubaoVoiceState::Active: return "Active";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "NotFound";
}

Status<VoiceEnrollmentError> validate_qwen_workspace_id(std::string_view workspace_id) {
    if (!workspace_rule_ok(workspace_id)) return invalid("invalid qwen voice workspace");
    return {};
}

bool is_qwen_preset_voice(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kPresets = {"Tina",  "Serena",  "Cindy",
                                                                 "Ethan", "Raymond", "Harvey"};
    for (const std::string_view preset : kPresets) {
        if (name == preset) return true;
    }
    return false;
}

// The first entry is the JSON key that doubao_slot_id_key gives for postpaid slots; it has a valid
// id shape, so only this test stops it from being taken for an id.
bool is_reserved_doubao_speaker_id(std::string_view id) {
    return id == "custom_speaker_id" || id == "zh_female_vv_uranus_bigtts" ||
           id == "zh_male_jingqiangkanye_emo_mars_bigtts";
}

Status<VoiceEnrollmentError> QwenClonedVoice::validate_for_scope(const QwenVoiceScope& current) const {
    // Both sides are checked before they are compared, so two equally malformed workspaces cannot
    // count as a match.
    if (!workspace_rule_ok(scope.workspace_id) || !workspace_rule_ok(current.workspace_id)) {
        return invalid("invalid qwen voice workspace");
    }
    // Preset names and "default" have a valid shape, so they must be ruled out by name. The preset
    // test is case-sensitive: "Tina" is refused here, "tina" is not.
    if (!voice_id_shape_ok(voice_id) || is_qwen_preset_voice(voice_id) || voice_id == "default") {
        return invalid("invalid qwen cloned voice id");
    }
    if (target_model != kQwenCloneTargetModel) return invalid("qwen cloned voice model does not match");
    if (scope != current) return invalid("qwen cloned voice workspace or region does not match");
    return {};
}

Status<VoiceEnrollmentError> DoubaoVoiceSlot::validate() const {
    // The two kinds follow different rules: "s_12345678" is accepted as a prepaid id but refused
    // as a postpaid name because of its prefix.
    const bool ok =
        kind == Kind::Prepaid ? voice_id_shape_ok(id) && !is_reserved_doubao_speaker_id(id) : postpaid_name_ok(id);
    if (!ok) return invalid("invalid doubao clone slot id");
    return {};
}

Status<VoiceEnrollmentError> DoubaoClonedVoice::validate_for_translation() const {
    ORVANE_TRY(slot.validate());
    const bool usable_state = state == DoubaoVoiceState::Ready || state == DoubaoVoiceState::Active;
    if (!usable_state || model_type != 5) return invalid("doubao clone is not ready for translation");
    // Checked apart from the slot id because the two may differ for a postpaid slot; only a
    // prepaid slot must have the speaker's own id, compared exactly below.
    if (!voice_id_shape_ok(speaker_id) || is_reserved_doubao_speaker_id(speaker_id)) {
        return invalid("invalid doubao cloned speaker id");
    }
    if (slot.kind == DoubaoVoiceSlot::Kind::Prepaid && slot.id != speaker_id) {
        return invalid("doubao cloned speaker does not match its slot");
    }
    return {};
}

}  // namespace orvane

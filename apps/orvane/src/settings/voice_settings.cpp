#include "settings/voice_settings.hpp"

#include <algorithm>
#include <variant>

namespace orvane {
namespace {

// A receipt that still holds its slot: the attempt may yet finish, or the voice is training.
bool holds_slot(const CreationReceipt& receipt, const DoubaoVoiceSlot& slot) {
    const auto* target = std::get_if<CreationTarget::Doubao>(&receipt.target.value);
    if (target == nullptr || target->slot != slot) return false;
    const auto& outcome = receipt.outcome.value;
    if (std::holds_alternative<CreationOutcome::Pending>(outcome)) return true;
    if (std::holds_alternative<CreationOutcome::Unknown>(outcome)) return true;
    const auto* doubao = std::get_if<CreationOutcome::Doubao>(&outcome);
    return doubao != nullptr && doubao->metadata.state == DoubaoVoiceState::Training;
}

}  // namespace

std::vector<SavedVoiceRow> build_doubao_clone_rows(const Settings& settings) {
    std::vector<SavedVoiceRow> rows;
    rows.reserve(settings.doubao_clones.size());
    for (const SavedDoubaoVoice& entry : settings.doubao_clones) {
        const DoubaoClonedVoice& voice = entry.voice;
        SavedVoiceRow row;
        row.detail = voice.speaker_id;
        row.key = voice.speaker_id;
        row.name = entry.name;
        row.needs_confirmation = voice.state == DoubaoVoiceState::Ready &&
                                 voice.slot.kind == DoubaoVoiceSlot::Kind::Postpaid && !entry.usage_approved;
        row.usable = voice.validate_for_translation().has_value() &&
                     std::ranges::none_of(settings.voice_creations,
                                          [&](const CreationReceipt& receipt) { return holds_slot(receipt, voice.slot); });
        row.selected = voice.speaker_id == settings.selected_doubao_clone;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace orvane

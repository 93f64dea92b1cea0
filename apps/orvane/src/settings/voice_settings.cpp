/*
 * Turns the saved Doubao clones into display rows, judging each against the creation receipts held
 * in the same settings.
 */
#include "settings/voice_settings.hpp"

#include <algorithm>

namespace orvane {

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
        // An open receipt for the slot bars the voice even if it passes its own check. Approval
        // plays no part, so a row can be usable and still need confirmation.
        row.usable = voice.validate_for_translation().has_value() &&
                     std::ranges::none_of(settings.voice_creations, [&](const CreationReceipt& receipt) {
                         return receipt.is_open_for(CreationTarget{CreationTarget::Doubao{voice.slot}});
                     });
        row.selected = voice.speaker_id == settings.selected_doubao_clone;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace orvane

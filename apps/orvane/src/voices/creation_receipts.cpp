#include "voices/creation_receipts.hpp"

#include <algorithm>
#include <utility>

#include "orvane/core/utf8.hpp"
#include "orvane/core/uuid.hpp"
#include "orvane/providers/qwen_enrollment.hpp"
#include "orvane/providers/voice_validation.hpp"
#include "settings/record_readers.hpp"

namespace orvane {

Status<std::string> validate_creation_target(const CreationTarget& target) {
    if (const auto* qwen = std::get_if<CreationTarget::Qwen>(&target.value)) {
        if (!validate_qwen_workspace_id(qwen->scope.workspace_id)) return fail(std::string("invalid qwen scope"));
        if (!qwen_preferred_name_ok(qwen->preferred_name)) return fail(std::string("invalid qwen preferred name"));
        return {};
    }
    if (!std::get<CreationTarget::Doubao>(target.value).slot.validate()) return fail(std::string("invalid doubao slot"));
    return {};
}

bool creation_display_name_ok(std::string_view name) {
    if (utf8::trim(name).empty()) return false;
    std::size_t chars = 0;
    for (std::size_t at = 0; at < name.size(); ++chars) {
        const char32_t c = utf8::decode_at(name, at);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return chars <= 80;
}

Result<CreationReceipt, std::string> new_creation_receipt(CreationTarget target, std::string name,
                                                          std::chrono::system_clock::time_point now) {
    ORVANE_TRY(validate_creation_target(target));
    if (!creation_display_name_ok(name)) return fail(std::string("invalid voice display name"));
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return CreationReceipt{new_uuid_v4(),
                           since < 0 ? 0 : static_cast<std::uint64_t>(since),
                           std::move(name),
                           std::move(target),
                           CreationOutcome{CreationOutcome::Pending{}},
                           false};
}

bool has_open_receipt(const std::vector<CreationReceipt>& receipts, const CreationTarget& target) {
    return std::ranges::any_of(receipts, [&](const CreationReceipt& receipt) { return receipt.is_open_for(target); });
}

bool make_room_for_receipt(std::vector<CreationReceipt>& receipts) {
    if (receipts.size() < kMaxCreationReceipts) return true;
    const std::size_t excess = receipts.size() - (kMaxCreationReceipts - 1);
    const auto closed = static_cast<std::size_t>(
        std::ranges::count_if(receipts, [](const CreationReceipt& receipt) { return !receipt.outcome.is_open(); }));
    if (closed < excess) return false;
    std::size_t dropped = 0;
    std::erase_if(receipts, [&](const CreationReceipt& receipt) {
        if (dropped == excess || receipt.outcome.is_open()) return false;
        ++dropped;
        return true;
    });
    return true;
}

Status<std::string> record_qwen_voice(CreationReceipt& receipt, const QwenClonedVoice& voice) {
    const auto* qwen = std::get_if<CreationTarget::Qwen>(&receipt.target.value);
    if (qwen == nullptr) return fail(std::string("receipt provider mismatch"));
    if (!voice.validate_for_scope(qwen->scope)) return fail(std::string("receipt voice scope mismatch"));
    receipt.outcome = CreationOutcome{CreationOutcome::QwenReady{voice}};
    return {};
}

Status<std::string> record_doubao_metadata(CreationReceipt& receipt, const DoubaoVoiceStatus& status) {
    const auto* doubao = std::get_if<CreationTarget::Doubao>(&receipt.target.value);
    if (doubao == nullptr) return fail(std::string("receipt provider mismatch"));
    if (doubao->slot != status.slot) return fail(std::string("receipt voice slot mismatch"));
    receipt.outcome = CreationOutcome{CreationOutcome::Doubao{DoubaoCreationMetadata{
        status.speaker_id, status.state, status.model_type, status.available_training_times, status.created_at_ms}}};
    return {};
}

CreationStatusCodes creation_outcome_status(const CreationOutcome& outcome) {
    return std::visit(
        [](const auto& value) -> CreationStatusCodes {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CreationOutcome::Pending> || std::is_same_v<T, CreationOutcome::Unknown>) {
                return {0, 9};
            } else if constexpr (std::is_same_v<T, CreationOutcome::Rejected>) {
                return {0, 0};
            } else if constexpr (std::is_same_v<T, CreationOutcome::QwenReady>) {
                return {2, 0};
            } else {
                switch (value.metadata.state) {
                    case DoubaoVoiceState::NotFound:
                        return {5, 0};
                    case DoubaoVoiceState::Training:
                        return {3, 0};
                    case DoubaoVoiceState::Failed:
                        return {4, 0};
                    case DoubaoVoiceState::Ready:
                    case DoubaoVoiceState::Active:
                        break;
                }
                if (value.metadata.model_type == 5u) return {2, 0};
                return {0, 10};
            }
        },
        outcome.value);
}

CreationFailure creation_failure_of(const VoiceEnrollmentError& error) {
    EnrollmentErrorReport report = enrollment_error_report(error);
    return CreationFailure{std::move(report.message), report.status, report.result_unknown};
}

Status<std::string> apply_creation_result(Settings& settings, const CreationCompletion& completion,
                                          const SaveSettings& save) {
    Settings copy = settings.clone();
    auto receipt = std::ranges::find_if(copy.voice_creations, [&](const CreationReceipt& entry) {
        return completion.attempt_id && entry.attempt_id == *completion.attempt_id;
    });
    if (receipt == copy.voice_creations.end()) return fail(std::string("missing creation receipt"));
    if (receipt->target != completion.target) return fail(std::string("creation target mismatch"));
    receipt->account_changed = !completion.same_account;
    const auto* voice = std::get_if<QwenClonedVoice>(&completion.result.value);
    if (voice != nullptr) {
        ORVANE_TRY(record_qwen_voice(*receipt, *voice));
    } else {
        const auto& failure = std::get<CreationFailure>(completion.result.value);
        receipt->outcome = failure.result_unknown ? CreationOutcome{CreationOutcome::Unknown{}}
                                                  : CreationOutcome{CreationOutcome::Rejected{}};
    }
    const std::string name = receipt->name;
    if (completion.same_account && voice != nullptr) {
        const auto* qwen = std::get_if<CreationTarget::Qwen>(&completion.target.value);
        if (qwen == nullptr) return fail(std::string("creation provider mismatch"));
        if (!voice->validate_for_scope(qwen->scope)) return fail(std::string("invalid created voice"));
        auto saved = std::ranges::find_if(copy.qwen_clones, [&](const SavedQwenVoice& entry) {
            return entry.voice.voice_id == voice->voice_id && entry.voice.scope == voice->scope;
        });
        if (saved != copy.qwen_clones.end()) {
            saved->voice = *voice;
            saved->name = name;
        } else {
            copy.qwen_clones.push_back(SavedQwenVoice{name, *voice});
        }
    }
    if (!save(copy)) return fail(std::string("creation result save failed"));
    settings = std::move(copy);
    return {};
}

}  // namespace orvane

// The receipts of voice-creation attempts: making and checking them, which are open, what an
// outcome shows in the creation wizard, and turning a finished attempt into settings changes.
// An attempt is written down before anything is uploaded, so one whose result is unknown is never
// repeated. Qt-free; the callers run on the UI thread under the settings lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bindings/shared_settings.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/doubao_enrollment.hpp"
#include "settings/settings.hpp"

namespace orvane {

// The list never grows beyond this; see make_room_for_receipt.
inline constexpr std::size_t kMaxCreationReceipts = 256;

// A target's own rules. Qwen: the workspace rule ("invalid qwen scope"), then 1..16 ASCII
// letters, digits or '_' as the preferred name ("invalid qwen preferred name"). Doubao: the slot
// rules ("invalid doubao slot"). Pure.
Status<std::string> validate_creation_target(const CreationTarget& target);

// The display-name rule: not empty once Unicode white space is trimmed, at most 80 characters as
// given, no character below U+0020 nor from U+007F to U+009F. Pure.
bool creation_display_name_ok(std::string_view name);

// A Pending receipt with a fresh version-4 attempt id and the current UTC time. Errors: the
// target's, then "invalid voice display name". The name is kept as given.
Result<CreationReceipt, std::string> new_creation_receipt(CreationTarget target, std::string name,
                                                          std::chrono::system_clock::time_point now =
                                                              std::chrono::system_clock::now());

bool has_open_receipt(const std::vector<CreationReceipt>& receipts, const CreationTarget& target);

// Makes room for one more receipt in a list that holds kMaxCreationReceipts or more: drops the
// oldest receipts that are not open (their attempts are over) until one more fits. False, with
// the list unchanged, when too few of them are closed: every open attempt stays on record.
bool make_room_for_receipt(std::vector<CreationReceipt>& receipts);

// Errors: "receipt provider mismatch" for a Doubao receipt, "receipt voice scope mismatch" when
// the voice does not pass the check for the receipt's scope. account_changed is left alone.
Status<std::string> record_qwen_voice(CreationReceipt& receipt, const QwenClonedVoice& voice);
// Errors: "receipt provider mismatch" for a Qwen receipt, "receipt voice slot mismatch" for a
// status of another slot.
Status<std::string> record_doubao_metadata(CreationReceipt& receipt, const DoubaoVoiceStatus& status);

// The creation wizard's status and notice codes for an outcome.
struct CreationStatusCodes {
    int status = 0;
    int notice = 0;
    friend bool operator==(const CreationStatusCodes&, const CreationStatusCodes&) = default;
};
CreationStatusCodes creation_outcome_status(const CreationOutcome& outcome);

// A failed attempt: the error's display text, the wizard notice that describes it (9 result
// unknown, 10 request failed) and whether the service may have created the voice all the same.
struct CreationFailure {
    std::string message;
    std::uint32_t notice_code = 10;
    bool result_unknown = false;
    friend bool operator==(const CreationFailure&, const CreationFailure&) = default;
};

// What a finished attempt produced: the created voice, or a failure.
struct CreationResult {
    std::variant<QwenClonedVoice, CreationFailure> value;
    friend bool operator==(const CreationResult&, const CreationResult&) = default;
};

// The failure an enrollment error gives: its enrollment error report (its text, notice 9 when
// it leaves the result unknown, else 10).
CreationFailure creation_failure_of(const VoiceEnrollmentError& error);

// A finished attempt as the UI thread applies it.
struct CreationCompletion {
    CreationResult result;
    CreationTarget target;
    std::optional<std::string> attempt_id;
    // The service key in use when the result was applied is the one the attempt used.
    bool same_account = true;
    std::string api_key;  // the key the attempt used, to compare again on a retry
};

// Applies the completion to a working copy of `settings` (held locked by the caller): the
// attempt's receipt gets its outcome and account_changed; with the same account a created Qwen
// voice joins (or replaces the matching entry of) qwen_clones under the receipt's name. The copy
// is saved with `save` and then replaces `settings`. Errors: "missing creation receipt",
// "creation target mismatch", the record errors, "creation provider mismatch", "invalid created
// voice", "creation result save failed"; on any error `settings` and the file are unchanged and
// the same completion may be applied again later.
Status<std::string> apply_creation_result(Settings& settings, const CreationCompletion& completion,
                                          const SaveSettings& save);

}  // namespace orvane

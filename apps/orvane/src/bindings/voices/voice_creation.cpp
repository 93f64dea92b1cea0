/*
 * Runs a voice creation attempt from the form to its stored result, on the UI thread. create()
 * checks the form, saves settings with a new receipt and hands the upload to a worker; poll()
 * later takes the result from the channel and writes it into the settings. Between the two, the
 * attempt lives in state_ as pending, and a result that could not be saved waits there as
 * unsaved_completion until the next create() press. open_form() and reset_preview_text() fill the
 * form and derive the shown status from the receipts. Wherever both locks are held, settings is
 * locked before keys, and new code has to keep that order.
 */
#include "bindings/voices/voice_creation.hpp"

#include <algorithm>
#include <utility>

#include "orvane/core/utf8.hpp"
#include "orvane/providers/qwen_enrollment.hpp"
#include "orvane/providers/qwen_workspace.hpp"
#include "voices/voice_selection_labels.hpp"

namespace orvane {
namespace {

// The code and its detail text are set together, so calling this without a text also clears the
// detail of an earlier failure. Code 0 means no notice.
void show_notice(ui::MainWindow& window, int code, std::string text = {}) {
    window.set_voice_creation_step(code);
    window.set_voice_creation_status_text(text);
}

bool is_default_preview(std::string_view text) { return text == kDefaultPreviewZh || text == kDefaultPreviewEn; }

const char* default_preview(bool english) { return english ? kDefaultPreviewEn : kDefaultPreviewZh; }

// The window has no field for the taken reference, so the caller passes it in; otherwise storing
// the form would forget which audio was already copied.
CreationFormValues read_form(const ui::MainWindow& window, std::optional<std::uint64_t> taken) {
    return CreationFormValues{window.get_voice_creation_name(),  window.get_voice_creation_id(),
                              window.get_voice_reference_text(), window.get_voice_preview_text(),
                              window.get_voice_language_english(), window.get_doubao_slot_postpaid(),
                              window.get_voice_retrain_confirmed(), taken};
}

void write_form(ui::MainWindow& window, const CreationFormValues& form) {
    window.set_voice_creation_name(form.display_name);
    window.set_voice_creation_id(form.creation_id);
    window.set_voice_reference_text(form.reference_text);
    window.set_voice_preview_text(form.preview_text);
    window.set_voice_language_english(form.english);
    window.set_doubao_slot_postpaid(form.postpaid);
    window.set_voice_retrain_confirmed(form.confirm_retraining);
}

// The key of the target's service.
const std::optional<std::string>& service_key(const ProviderKeys& keys, const CreationTarget& target) {
    // Returns a reference into keys, so it is valid only while the caller's key lock is held.
    return std::holds_alternative<CreationTarget::Qwen>(target.value) ? keys.qwen : keys.doubao;
}

// A key that has been removed counts as a different account, the same as one that was replaced.
bool same_key(const ProviderKeys& keys, const CreationTarget& target, const std::string& api_key) {
    const auto& key = service_key(keys, target);
    return key && *key == api_key;
}

// Expects text that is already trimmed; a name of spaces only arrives here empty and is refused.
bool display_name_ok(std::string_view trimmed) {
    return !trimmed.empty() && creation_display_name_ok(trimmed);
}

}  // namespace

std::variant<CreationTarget, CreationNotice> creation_target_from_form(const ui::MainWindow& window,
                                                                       const Settings& settings,
                                                                       const ProviderKeys& keys) {
    const bool doubao = window.get_voice_provider_doubao();
    // The workspace check comes before any field is read, so a Qwen form with both a workspace
    // problem and a bad name reports 18, not 14.
    if (!doubao && window.get_qwen_workspace_state() != 0) return CreationNotice{18, {}};
    const std::string id(utf8::trim(window.get_voice_creation_id()));
    CreationTarget target;
    if (doubao) {
        target.value = CreationTarget::Doubao{window.get_doubao_slot_postpaid() ? DoubaoVoiceSlot::postpaid(id)
                                                                                : DoubaoVoiceSlot::prepaid(id)};
    } else {
        std::string workspace;
        // A workspace id that does not parse is passed on as it was entered, and a missing one
        // becomes an empty string; validate_creation_target below gives the verdict on both.
        if (keys.qwen_workspace_id) workspace = parse_qwen_workspace_id(*keys.qwen_workspace_id).value_or(*keys.qwen_workspace_id);
        target.value = CreationTarget::Qwen{QwenVoiceScope{qwen_region_from_setting(settings.qwen_region), workspace}, id};
    }
    // The errors are told apart by their exact text. If the validator's wording changes, a bad
    // name or scope falls through to notice 15.
    if (auto checked = validate_creation_target(target); !checked) {
        if (checked.error() == "invalid qwen preferred name") return CreationNotice{14, {}};
        if (checked.error() == "invalid qwen scope") return CreationNotice{18, {}};
        return CreationNotice{15, {}};
    }
    return target;
}

// Reads the target from the window, so the form has to be written before this is called. It first
// clears the state and notice, so a caller with its own notice must show it afterwards. A form
// that describes no valid target ends with both cleared, and the reason is not shown here.
void refresh_creation_status(ui::MainWindow& window, const Settings& settings, const ProviderKeys& keys) {
    window.set_voice_creation_state(0);
    show_notice(window, 0);
    const auto target = creation_target_from_form(window, settings, keys);
    const auto* wanted = std::get_if<CreationTarget>(&target);
    if (wanted == nullptr) return;
    // New receipts are appended, so searching from the back finds the latest attempt. With
    // receipts for A, B and A again, a form describing A gets the status of the third.
    const auto newest = std::find_if(settings.voice_creations.rbegin(), settings.voice_creations.rend(),
                                     [&](const CreationReceipt& receipt) { return receipt.target == *wanted; });
    if (newest == settings.voice_creations.rend()) return;
    // A receipt from another account says nothing about the current one, so its outcome is not
    // shown and the state stays 0.
    if (newest->account_changed) {
        show_notice(window, 12);
        return;
    }
    const CreationStatusCodes codes = creation_outcome_status(newest->outcome);
    window.set_voice_creation_state(codes.status);
    show_notice(window, codes.notice);
}

VoiceCreationBinding::VoiceCreationBinding(ui::WeakWindow window, VoiceCreationDeps deps)
    : window_(std::move(window)), deps_(std::move(deps)), state_(std::make_shared<UiCell<VoiceCreationState>>()) {
    // Tests and other callers can supply their own thread starter and list refresh. Both get a
    // default here because later code calls them without checking, and calling an empty
    // std::function throws.
    if (!deps_.start_thread) {
        deps_.start_thread = [](VoiceCreationRequest request) {
            return start_voice_creation_thread(std::move(request), std::nullopt);
        };
    }
    if (!deps_.refresh_voice_lists) deps_.refresh_voice_lists = refresh_voice_manager;
}

void VoiceCreationBinding::open_form() {
    const auto window = window_.upgrade();
    if (!window) return;
    if (window->get_voice_provider_doubao()) {
        window->set_voice_creation_open(false);
        return;
    }
    auto state = state_->borrow();
    // Keeps what the user typed before the form is rewritten below. On the first opening there is
    // nothing to keep, and the window's fields are replaced by the defaults in CreationFormValues.
    if (state->form_initialized) {
        CreationFormValues& stored = state->forms[static_cast<std::size_t>(state->form_service)];
        stored = read_form(*window, stored.taken_reference);
    }
    state->form_initialized = true;
    state->form_service = 0;
    CreationFormValues& form = state->forms[0];
    if (deps_.reference) {
        // Each handover is copied in once, by its generation. If generation 3 was taken and the
        // user then edited the reading text, reopening with 3 keeps the edit, while a handover
        // with generation 4 replaces the text and language.
        if (const auto handover = deps_.reference->qwen_handover(); handover && form.taken_reference != handover->generation) {
            form.taken_reference = handover->generation;
            form.reference_text = handover->reading_text;
            form.english = handover->english;
            // Follows the language just taken over, but only while the preview is still one of the
            // two defaults; the user's own text stays.
            if (is_default_preview(form.preview_text)) form.preview_text = default_preview(form.english);
        }
    }
    auto settings = lock_settings(*deps_.settings);
    // An empty name is filled from the latest Qwen receipt together with its preferred name, so
    // the form describes that attempt and its status can be found below. The std::get is valid
    // because the search accepts Qwen targets only.
    if (form.display_name.empty()) {
        const auto newest = std::find_if(settings->voice_creations.rbegin(), settings->voice_creations.rend(),
                                         [](const CreationReceipt& receipt) {
                                             return std::holds_alternative<CreationTarget::Qwen>(receipt.target.value);
                                         });
        if (newest != settings->voice_creations.rend()) {
            form.display_name = newest->name;
            form.creation_id = std::get<CreationTarget::Qwen>(newest->target.value).preferred_name;
        }
    }
    // Has to come before refresh_creation_status, which reads the target back from these window
    // fields.
    write_form(*window, form);
    {
        auto keys = lock_provider_keys(*deps_.keys);
        refresh_creation_status(*window, *settings, *keys);
    }
    window->set_voice_creation_running(state->pending.has_value());
    // Comes after the refresh, which clears the notice; the reminder of an unsaved result has to
    // win over the receipt's status.
    if (state->unsaved_completion) show_notice(*window, 4);
}

void VoiceCreationBinding::reset_preview_text() {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    // The refresh at the end resets the state and notice, which would hide a running attempt or
    // the reminder of an unsaved result.
    if (state->pending || state->unsaved_completion) return;
    // The window's language is already the new one here. After a switch to English, the Chinese
    // default becomes the English one, and a text the user wrote is left alone.
    if (is_default_preview(window->get_voice_preview_text())) {
        window->set_voice_preview_text(default_preview(window->get_voice_language_english()));
    }
    auto settings = lock_settings(*deps_.settings);
    auto keys = lock_provider_keys(*deps_.keys);
    refresh_creation_status(*window, *settings, *keys);
}

void VoiceCreationBinding::create_doubao() {
    const auto window = window_.upgrade();
    if (!window) return;
    // Creating Doubao voices is not offered: the press is read and changes nothing.
    (void)window->get_voice_creation_open();
    (void)window->get_voice_provider_doubao();
    (void)window->get_translating();
}

// Requires unsaved_completion to hold a value, which create() has checked. It takes both locks
// itself, so it must be called before the caller locks either one.
void VoiceCreationBinding::retry_unsaved(VoiceCreationState& state, ui::MainWindow& window) {
    CreationCompletion completion = std::move(*state.unsaved_completion);
    state.unsaved_completion.reset();
    auto settings = lock_settings(*deps_.settings);
    auto keys = lock_provider_keys(*deps_.keys);
    // The account match can only be lost, never regained: once another key was seen, putting the
    // old key back does not turn the result into a same-account one.
    completion.same_account = completion.same_account && same_key(*keys, completion.target, completion.api_key);
    if (!apply_creation_result(*settings, completion, deps_.save)) {
        // Put back whole, so the next press can try again with the same result and attempt id.
        state.unsaved_completion = std::move(completion);
        show_notice(window, 4);
        return;
    }
    deps_.refresh_voice_lists(window, *settings, *keys);
    refresh_creation_status(window, *settings, *keys);
}

void VoiceCreationBinding::create() {
    const auto window = window_.upgrade();
    if (!window) return;
    // The button's press is checked again here, because translation may have started or the dialog
    // closed since it was drawn.
    if (!window->get_voice_creation_open() || window->get_translating() || window->get_voice_provider_doubao()) return;
    auto state = state_->borrow();
    if (state->pending) return;
    // An unsaved result uses up this press. Nothing new is uploaded until that result is stored,
    // so a further press is needed to start another attempt.
    if (state->unsaved_completion) {
        retry_unsaved(*state, *window);
        return;
    }
    // Both locks stay held to the end, including the start of the worker, so the key in the
    // request and the receipt in the settings belong to the same moment.
    auto settings = lock_settings(*deps_.settings);
    auto keys = lock_provider_keys(*deps_.keys);

    const std::string display_name(utf8::trim(window->get_voice_creation_name()));
    if (!display_name_ok(display_name)) return show_notice(*window, 13);
    auto target_or_notice = creation_target_from_form(*window, *settings, *keys);
    if (const auto* notice = std::get_if<CreationNotice>(&target_or_notice)) return show_notice(*window, notice->code);
    CreationTarget target = std::get<CreationTarget>(std::move(target_or_notice));
    if (has_open_receipt(settings->voice_creations, target)) {
        // Shows the open receipt's state first; the refresh sets its own notice, which the return
        // below then replaces.
        refresh_creation_status(*window, *settings, *keys);
        const bool training = std::ranges::any_of(settings->voice_creations, [&](const CreationReceipt& receipt) {
            const auto* doubao = std::get_if<CreationOutcome::Doubao>(&receipt.outcome.value);
            return receipt.target == target && doubao != nullptr && doubao->metadata.state == DoubaoVoiceState::Training;
        });
        return show_notice(*window, training ? 6 : 9);
    }
    SharedReferenceAudio audio = deps_.reference ? deps_.reference->audio_for_creation(false) : nullptr;
    if (!audio) return show_notice(*window, 3);
    // Only the emptiness test trims. The key is then kept exactly as stored, because poll() and
    // retry_unsaved() compare it character for character with the stored key.
    if (!keys->qwen || utf8::trim(*keys->qwen).empty()) return show_notice(*window, 1);
    const std::string api_key = *keys->qwen;
    const std::string reference_text(utf8::trim(window->get_voice_reference_text()));
    if (utf8::count_chars(reference_text) > kVoiceReferenceTextMaxChars) return show_notice(*window, 16);

    auto receipt = new_creation_receipt(target, display_name);
    if (!receipt) return show_notice(*window, 2);
    // The receipt goes into a copy that replaces the live settings only after a successful save,
    // so every early return below leaves them unchanged.
    Settings copy = settings->clone();
    // A full list gives way to finished attempts only; when every receipt is still open, their
    // results are unknown and the user has to check the service first.
    if (!make_room_for_receipt(copy.voice_creations)) return show_notice(*window, 9);
    // Taken before the receipt is moved into the list; the result later finds its receipt through
    // this id.
    const std::string attempt_id = receipt->attempt_id;
    copy.voice_creations.push_back(std::move(*receipt));
    // The save has to succeed before the worker starts. Otherwise a crash during the upload would
    // leave no trace of the attempt, and the user could repeat it.
    if (!deps_.save(copy)) return show_notice(*window, 11);
    *settings = std::move(copy);

    // Copies target and api_key, which the next line still needs for the pending record.
    VoiceCreationRequest request{target, api_key, std::move(audio), reference_text, window->get_voice_language_english()};
    start_worker(*state, *window, std::move(target), attempt_id, api_key, std::move(request));
}

// Runs after the receipt was saved, so a failure here has to reach that receipt as well.
void VoiceCreationBinding::start_worker(VoiceCreationState& state, ui::MainWindow& window, CreationTarget target,
                                        std::string attempt_id, std::string api_key, VoiceCreationRequest request) {
    auto results = deps_.start_thread(std::move(request));
    if (!results) {
        // The saved receipt is still open, so the failed start is kept as an unsaved completion,
        // and the next create() press writes it down through retry_unsaved(). The account is
        // marked as unchanged because the caller still holds the key lock under which the key was
        // read.
        state.unsaved_completion = CreationCompletion{CreationResult{CreationFailure{"", 10, false}}, std::move(target),
                                                      std::move(attempt_id), true, std::move(api_key)};
        show_notice(window, 4);
        return;
    }
    state.pending = PendingCreation{std::move(*results), std::move(api_key), std::move(target), std::move(attempt_id)};
    window.set_voice_creation_running(true);
    show_notice(window, 0);
}

void VoiceCreationBinding::poll() {
    auto state = state_->borrow();
    if (!state->pending) return;
    auto received = state->pending->results.try_receive();
    // An error other than Closed means the worker is still busy, so the next tick looks again.
    if (!received && received.error().kind != RecvError::Kind::Closed) return;
    // A thread that ended without a result may have created the voice.
    CreationResult result = received ? std::move(*received) : CreationResult{CreationFailure{"", 9, true}};
    // Takes the attempt out of the state before the result is handled, so no later tick can handle
    // it twice.
    PendingCreation pending = std::move(*state->pending);
    state->pending.reset();

    // The key is compared in its own scope, so the key lock is released before settings is locked
    // below.
    bool same_account = false;
    {
        auto keys = lock_provider_keys(*deps_.keys);
        same_account = keys->qwen && *keys->qwen == pending.api_key;
    }
    CreationCompletion completion{std::move(result), pending.target, pending.attempt_id, same_account, pending.api_key};
    bool applied = false;
    {
        // Done before the window is looked up, so a result that arrives after the window has gone
        // is still saved.
        auto settings = lock_settings(*deps_.settings);
        applied = apply_creation_result(*settings, completion, deps_.save).has_value();
    }
    const auto window = window_.upgrade();
    if (window) {
        window->set_voice_creation_running(false);
        auto settings = lock_settings(*deps_.settings);
        auto keys = lock_provider_keys(*deps_.keys);
        // Runs even when the dialog is closed or the result was a failure, since the lists are
        // also shown outside the wizard's form.
        deps_.refresh_voice_lists(*window, *settings, *keys);
    }
    if (!applied) {
        // Kept even when the dialog is closed; open_form() shows notice 4 for it the next time.
        state->unsaved_completion = std::move(completion);
        if (window && window->get_voice_creation_open()) show_notice(*window, 4);
        return;
    }
    if (!window || !window->get_voice_creation_open()) return;
    std::variant<CreationTarget, CreationNotice> shown;
    {
        auto settings = lock_settings(*deps_.settings);
        auto keys = lock_provider_keys(*deps_.keys);
        shown = creation_target_from_form(*window, *settings, *keys);
    }
    const auto* target = std::get_if<CreationTarget>(&shown);
    // The user may have edited the form while the worker ran. A result for id A is not shown over
    // a form that now describes id B; it is already stored in A's receipt.
    if (target == nullptr || *target != completion.target) return;
    if (!completion.same_account) return show_notice(*window, 12);
    if (std::holds_alternative<QwenClonedVoice>(completion.result.value)) {
        window->set_voice_creation_state(2);
        return show_notice(*window, 0);
    }
    // The result is either a cloned voice or a failure, so std::get cannot throw here.
    const auto& failure = std::get<CreationFailure>(completion.result.value);
    show_notice(*window, static_cast<int>(failure.notice_code), failure.message);
}

VoiceCreationInstall install_voice_creation(const std::shared_ptr<ui::MainWindow>& window, ui::UiLoop& loop,
                                            VoiceCreationDeps deps) {
    // The window's callbacks own the binding, and the binding holds the window only weakly, so the
    // two do not keep each other alive.
    auto binding = std::make_shared<VoiceCreationBinding>(ui::WeakWindow(window), std::move(deps));
    window->on_reset_voice_preview_text([binding] { binding->reset_preview_text(); });
    window->on_refresh_voice_creation_form([binding] { binding->open_form(); });
    window->on_create_doubao_voice([binding] { binding->create_doubao(); });
    window->on_create_voice([binding] { binding->create(); });
    auto timer = loop.start_repeating(kVoiceCreationPollInterval, [binding] { binding->poll(); });
    return VoiceCreationInstall{std::move(binding), std::move(timer)};
}

}  // namespace orvane

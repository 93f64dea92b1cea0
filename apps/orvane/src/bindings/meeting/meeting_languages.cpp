/*
 * Keeps three things in agreement: the stored language settings, the shared pair the next start
 * uses, and the lists the window shows. A pick edits a copy of the settings, saves it, swaps it in
 * and ends with a sync, which works out the effective pair and pushes the lists if their key
 * changed. Where both locks are needed, the settings lock is taken before the pair lock.
 */
#include "bindings/meeting/meeting_languages.hpp"

#include <utility>

#include "orvane/api/direction.hpp"
#include "orvane/ui/language_lists.hpp"
#include "orvane/ui/list_model.hpp"
#include "settings/meeting_languages.hpp"

namespace orvane {

StopMeetingDirections stop_meeting_directions(SessionCommands commands, std::shared_ptr<RestartMarkers> markers) {
    return [commands = std::move(commands), markers = std::move(markers)] {
        // The markers go first, so no start is still pending by the time the Stops are sent.
        if (markers) markers->clear();
        commands.send_stop(Direction::Speak);
        commands.send_stop(Direction::Listen);
    };
}

SharedMeetingPair make_active_meeting_pair(const Settings& settings) {
    return std::make_shared<Guarded<LanguagePair>>(stored_meeting_pair(settings));
}

MeetingLanguageBinding::MeetingLanguageBinding(ui::WeakWindow window, SharedSettings settings,
                                               SharedMeetingPair active_pair, SaveSettings save,
                                               StopMeetingDirections stop)
    : window_(std::move(window)),
      settings_(std::move(settings)),
      active_pair_(std::move(active_pair)),
      save_(std::move(save)),
      stop_(std::move(stop)) {}

// The save comes before the swap, so a failed save leaves the shared record as it was and memory
// does not run ahead of the disk.
bool MeetingLanguageBinding::save_and_swap(Settings& shared, Settings edited) {
    if (!save_(edited)) {
        if (auto window = window_.upgrade()) window->set_notice_text(kLanguageSaveFailedNotice);
        return false;
    }
    shared = std::move(edited);
    return true;
}

bool MeetingLanguageBinding::sync(bool forced) {
    const auto window = window_.upgrade();
    if (!window) return false;
    const bool translating = window->get_translating();

    // Held to the end of the function, so the repair, the pair and the key all come from the same
    // settings.
    auto shared = lock_settings(*settings_);
    if (!forced && meeting_language_cache_key(*shared, window->get_english_ui()) == pushed_key_) return true;

    std::optional<LanguagePair> running;
    // Only an unforced sync during a meeting hands the running pair to the plan; otherwise the
    // plan has the stored settings alone to go by.
    if (!forced && translating) running = *lock_meeting_pair(*active_pair_);
    MeetingLanguagePlan plan = plan_meeting_language_sync(*shared, running);
    if (plan.repaired && !save_and_swap(*shared, std::move(*plan.repaired))) return false;

    {
        auto pair = lock_meeting_pair(*active_pair_);
        // Stop is sent only when the pair differs. Without this test the repeating forced sync
        // would stop both directions on each tick.
        if (*pair != plan.effective) {
            stop_();
            *pair = plan.effective;
        }
    }

    // Worked out again, because the repair above may have changed the settings since the first
    // comparison.
    std::string key = meeting_language_cache_key(*shared, window->get_english_ui());
    if (key != pushed_key_) {
        if (meeting_rule_set(*shared) == MeetingRuleSet::Qwen) {
            ui::apply_qwen_language_lists(*window, plan.effective);
        } else {
            ui::apply_meeting_language_lists(*window, ProviderKind::DoubaoAst, meeting_voice_flag(*shared),
                                             plan.effective);
        }
        pushed_key_ = std::move(key);
    }
    return true;
}

void MeetingLanguageBinding::select_qwen_language(int role, int index) {
    const auto window = window_.upgrade();
    if (!window || role < 0 || role > 3 || window->get_translating()) return;
    {
        auto shared = lock_settings(*settings_);
        if (shared->provider != "qwen") return;
        const bool output = role == 1 || role == 3;
        const auto list = output ? qwen_meeting_target_codes() : qwen_meeting_source_codes();
        if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;

        QwenMeetingLanguages languages = resolve_qwen_meeting_languages(*shared);
        // The order must match the role numbers: role 2 writes listen_input, and its code comes
        // from the input list because only roles 1 and 3 are outputs.
        std::string* fields[] = {&languages.speak_input, &languages.speak_output, &languages.listen_input,
                                 &languages.listen_output};
        *fields[role] = std::string(list[static_cast<std::size_t>(index)]);
        Settings edited = shared->clone();
        edited.qwen_meeting_languages = std::move(languages);
        if (!save_and_swap(*shared, std::move(edited))) return;
        window->set_notice_text("");
    }
    // sync locks the settings itself, so it runs after the block above has released them.
    sync(false);
}

void MeetingLanguageBinding::select_language(int role, int index) {
    const auto window = window_.upgrade();
    if (!window || role < 0 || role > 1 || window->get_translating() || index < 0) return;
    const auto options = window->get_meeting_language_options();
    if (!options || index >= options->count()) return;
    // The code is read from the list the window shows, so the row means what the user saw. A list
    // without a code column is ignored.
    const int code_role = options->role_index(u"code");
    if (code_role < 0) return;
    const std::string chosen = options->cell(index, code_role).toString().toStdString();

    {
        auto shared = lock_settings(*settings_);
        if (meeting_rule_set(*shared) == MeetingRuleSet::Qwen) return;
        const bool voice_flag = meeting_voice_flag(*shared);
        const LanguagePair current =
            resolve_meeting_pair(ProviderKind::DoubaoAst, voice_flag, stored_meeting_pair(*shared));
        std::optional<LanguagePair> next;
        if (role == 0) {
            // With zh to en in force, picking en as the spoken language gives en to zh instead of
            // the same language on both sides. Another code replaces the source and keeps en as
            // the target.
            next = chosen == current.speak_target() ? std::optional(reverse_language_pair(current))
                                                     : resolve_language_pair(chosen, current.speak_target());
        } else {
            next = chosen == current.speak_source() ? std::optional(reverse_language_pair(current))
                                                     : resolve_language_pair(current.speak_source(), chosen);
        }
        // A pair that does not resolve, or that lacks support in either direction, changes nothing
        // and shows no notice.
        if (next && provider_supports_both_directions(ProviderKind::DoubaoAst, voice_flag, next->speak_source(),
                                                      next->speak_target())) {
            Settings edited = shared->clone();
            edited.direction = language_pair_description(*next);
            if (!save_and_swap(*shared, std::move(edited))) return;
            // Reached only after the save succeeded, so a failed save neither stops the meeting
            // nor moves the pair.
            stop_();
            *lock_meeting_pair(*active_pair_) = *next;
            window->set_notice_text("");
        }
    }
    sync(false);
}

void MeetingLanguageBinding::swap_languages() {
    const auto window = window_.upgrade();
    if (!window) return;
    // The swap is an ordinary role 0 pick: when the row is the current target, select_language
    // takes its reversing branch. The refusals there apply here too.
    select_language(0, window->get_meeting_language_position());
}

MeetingLanguageInstall refresh_meeting_language_choices(const std::shared_ptr<ui::MainWindow>& window,
                                                         ui::UiLoop& loop, SharedSettings settings,
                                                         SharedMeetingPair active_pair, SaveSettings save,
                                                         StopMeetingDirections stop) {
    auto binding = std::make_shared<MeetingLanguageBinding>(ui::WeakWindow(window), std::move(settings),
                                                            std::move(active_pair), std::move(save), std::move(stop));
    // Runs before the handlers are registered, so the first pick already meets repaired settings
    // and filled lists, unless a repair could not be saved.
    binding->sync(false);
    window->on_meeting_language_selected([binding](int role, int index) { binding->select_language(role, index); });
    window->on_select_qwen_meeting_language(
        [binding](int role, int index) { binding->select_qwen_language(role, index); });
    window->on_refresh_meeting_languages([binding] { binding->swap_languages(); });
    // The timer and the handlers each hold the binding, which therefore lives as long as the
    // longest of them. The timer itself belongs to the caller through the returned value.
    auto timer = loop.start_repeating(kMeetingLanguageSyncInterval, [binding] { binding->sync(true); });
    return MeetingLanguageInstall{std::move(binding), std::move(timer)};
}

}  // namespace orvane

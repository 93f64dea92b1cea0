// The meeting-language pickers of the main window: the "I speak" / "They speak" pickers and the
// four Qwen route pickers, kept in step with the settings by the pick handlers and a 100 ms
// timer, with the languages of the next meeting start in the shared meeting pair.
//
// Thread contract: everything here runs on the UI thread; a handler called on another thread or
// after the window is gone does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bindings/shared_settings.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

inline constexpr std::chrono::milliseconds kMeetingLanguageSyncInterval{100};
inline constexpr char kLanguageSaveFailedNotice[] = "语言设置保存失败，请重试";

// Stops both meeting directions: clears both restart markers, then sends Stop for "I speak" and
// then for "I hear", each under its direction's next sequence number. A command the full or
// closed channel hands back is dropped. Never blocks.
using StopMeetingDirections = std::function<void()>;
StopMeetingDirections stop_meeting_directions(SessionCommands commands, std::shared_ptr<RestartMarkers> markers);

class MeetingLanguageBinding : public std::enable_shared_from_this<MeetingLanguageBinding> {
public:
    MeetingLanguageBinding(ui::WeakWindow window, SharedSettings settings, SharedMeetingPair active_pair,
                           SaveSettings save, StopMeetingDirections stop);

    // Repairs and saves a stored choice the rules cannot use, moves the meeting pair to the
    // effective languages (stopping both directions when it changes) and pushes the pickers
    // when one of their inputs changed since the last push. Unforced, it returns early when
    // nothing changed and, while a meeting runs, shows the running session's languages. False
    // off the UI thread, without the window, or when the repair could not be saved (the notice
    // then says so and the next tick tries again).
    bool sync(bool forced);

    // "I speak" (role 0) or "They speak" (role 1) picked the row `index` of
    // meeting_language_options. Under the one-pair rules: picking the other side's language
    // swaps the pair; any accepted pick saves, stops both directions and stores the pair, even
    // when it did not change. Refused silently while translating, under the Qwen rules, or for
    // a row or pair that does not exist.
    void select_language(int role, int index);
    // A Qwen route picker (roles 0-3: speak input, speak output, listen input, listen output)
    // picked position `index` of Qwen's input list (roles 0, 2) or output list (roles 1, 3).
    // Only under the Qwen rules and while not translating; saves the four codes as a table.
    void select_qwen_language(int role, int index);
    // The swap control: the "They speak" language becomes the "I speak" one.
    void swap_languages();

private:
    // Under the settings lock: saves `edited` and swaps it in, or shows the notice.
    bool save_and_swap(Settings& shared, Settings edited);

    ui::WeakWindow window_;
    SharedSettings settings_;
    SharedMeetingPair active_pair_;
    SaveSettings save_;
    StopMeetingDirections stop_;
    std::string pushed_key_;
};

// What start-up keeps for the life of the program.
struct MeetingLanguageInstall {
    std::shared_ptr<MeetingLanguageBinding> binding;
    std::unique_ptr<ui::UiTimer> timer;
};

// The start-up binder, on the UI thread: the first synchronisation (which also repairs stored
// values), the handlers of meeting_language_selected, select_qwen_meeting_language and
// refresh_meeting_languages, and the 100 ms forced synchronisation.
MeetingLanguageInstall refresh_meeting_language_choices(const std::shared_ptr<ui::MainWindow>& window,
                                                         ui::UiLoop& loop, SharedSettings settings,
                                                         SharedMeetingPair active_pair, SaveSettings save,
                                                         StopMeetingDirections stop);

// The meeting pair start-up makes from the stored `direction` (Chinese to English when it does
// not parse).
SharedMeetingPair make_active_meeting_pair(const Settings& settings);

}  // namespace orvane

// The window's own functions behind its start and stop controls, its pick lists (service menu,
// audio device picker, voice list, language menu) and its key handlers. They run the same on the
// real and the headless window: the UI only maps a click or a key onto one of them.
#include <algorithm>
#include <array>
#include <string>

#include "orvane/ui/main_window.hpp"
#include "window_access.hpp"
#include "window_backend.hpp"
#include "window_texts.hpp"

namespace orvane::ui {
namespace {

// Rows of the grouped meeting language list are two lines high.
constexpr double kGroupedRowHeight = 55;
// At 55 per row, a view this high shows nine whole rows and part of a tenth (520 / 55 is about
// 9.5).
constexpr double kGroupedListHeight = 520;
// Rows of the service menu: the four services and the manage row.
constexpr int kManageServicesRow = 5;
// The values are service indices in the order the keyboard walks them, so a place in this array is
// not a service index. Down from service 3 goes to service 0, and Down from the manage row wraps
// to service 3.
constexpr std::array<int, 5> kServiceMenuOrder = {3, 0, 1, 2, kManageServicesRow};
// Preset rows before the cloned voices of each voice list.
constexpr int kDoubaoPresetVoices = 3;
// Rows 0 to 6 are presets here, so row 7 is the first cloned voice; in the Doubao list that is row
// 3.
constexpr int kQwenPresetVoices = 7;

// Kinds of select_venue_provider.
enum VenueChoice : int { venue_input = 0, venue_output = 1, venue_service = 2, venue_source = 3, venue_target = 4,
                         // Passed as the first argument of select_venue_provider_, telling its
                         // receiver which venue setting the row index in the second argument
                         // belongs to.
                         venue_voice = 5 };

// A model that is not there counts as zero rows, so the range checks built on this refuse every
// index instead of reading through a null pointer.
int row_count(const std::shared_ptr<ListModel>& rows) { return rows ? rows->count() : 0; }

// (position + step) wrapped into 0..count-1.
int wrapped(int position, int step, int count) { return ((position + step) % count + count) % count; }

}  // namespace

// ---- Session actions ----

void MainWindow::toggle_session() {
    // Tested before everything else: while audio is still being prepared, a press means cancel,
    // even if the busy flag below is set as well.
    if (read_Bool(Prop::audio_preparation_pending)) {
        cancel_audio_preparation();
        stop_translation_.raise();
        return;
    }
    // The press is dropped before any menu is closed, so a refused press changes nothing on
    // screen.
    if (read_Bool(Prop::audio_setup_busy) || read_Bool(Prop::hifi_cable_guide_open)) return;
    write_Bool(Prop::service_menu_open, false);
    write_Bool(Prop::start_overlay_open, false);
    write_Bool(Prop::language_menu_open, false);
    write_Bool(Prop::device_picker_open, false);
    write_Bool(Prop::voice_list_open, false);
    // Mode 2 is the venue mode. It has its own running flag and its own start and abort requests
    // and never touches the meeting's translating flag.
    if (near_number(read_Int(Prop::active_mode), 2)) {
        if (read_Bool(Prop::venue_running)) {
            abort_venue_session_.raise();
            return;
        }
        // A signed-out press ends here without a dialog in venue mode. In a meeting without
        // service access, the same press reaches request_missing_setup, which opens the sign-in.
        if (!read_Bool(Prop::signed_in)) return;
        if (!read_Bool(Prop::service_access_ready)) {
            request_missing_setup();
            return;
        }
        start_venue_session_.raise();
        return;
    }
    // The flag is already set while a meeting is still connecting, so a second press stops a start
    // that has not finished.
    if (read_Bool(Prop::translating)) {
        write_Bool(Prop::translating, false);
        write_String(Prop::notice_text, "");
        stop_translation_.raise();
        return;
    }
    if (!read_Bool(Prop::service_access_ready)) {
        request_missing_setup();
        return;
    }
    begin_meeting_start();
}

// Shared by the start button and the keyboard shortcut. It checks nothing itself: callers must
// already have ruled out a running session and missing service access.
void MainWindow::begin_meeting_start() {
    // Set before the start request is raised, so the session counts as running from here on and
    // the pickers, menus and mode changes that test this flag are refused during the start.
    write_Bool(Prop::translating, true);
    // A new session: the cause of the one that failed before it goes.
    write_Int(Prop::meeting_failure_cause, 0);
    write_String(Prop::status_text, kConnectingStatus);
    write_String(Prop::notice_text, "");
    start_with_audio_preparation_.raise();
}

// Opens only the first thing that is missing: the sign-in for a signed-out user, otherwise the key
// dialog. The key dialog is therefore never opened here without an account.
void MainWindow::request_missing_setup() {
    if (!read_Bool(Prop::signed_in)) {
        // The step must be back at 0 when the sign-in opens, because escape_pressed reads it to
        // decide which request to cancel.
        write_Int(Prop::sign_in_step, 0);
        write_Bool(Prop::sign_in_open, true);
        load_sign_in_methods_.raise();
        return;
    }
    // The mode is stored with the dialog as it opens, and the workspace field starts from the
    // saved workspace.
    write_Bool(Prop::api_key_dialog_for_venue, near_number(read_Int(Prop::active_mode), 2));
    write_String(Prop::api_key_dialog_workspace, read_String(Prop::qwen_workspace));
    write_Bool(Prop::api_key_dialog_open, true);
}

// Only asks for the change; managed_access is not written here. Refused when signed out or during
// a session of either kind, and a refusal leaves the service menu open.
void MainWindow::choose_access_mode(bool managed) {
    if (!read_Bool(Prop::signed_in) || read_Bool(Prop::translating) || read_Bool(Prop::venue_running)) return;
    write_Bool(Prop::service_menu_open, false);
    set_access_mode_.raise(managed);
}

void MainWindow::open_billing_action() {
    if (read_Bool(Prop::google_sign_in_busy) || read_Bool(Prop::translating) || read_Bool(Prop::venue_running)) return;
    // The rule of the own-API row the button sits on: own keys chosen, no key for the service.
    const bool own_keys = !read_Bool(Prop::managed_access);
    const auto keys = read_Model(Prop::service_rows);
    // Each mode keeps its own chosen service, so the key test has to use the index of the active
    // mode.
    const int service = near_number(read_Int(Prop::active_mode), 2) ? read_Int(Prop::venue_provider_index)
                                                              : read_Int(Prop::provider_index);
    // A missing model or an index outside the rows counts as "no key", which lets the action go on
    // to the key dialog.
    const bool key_set = keys && service >= 0 && service < keys->count() && keys->cell(service).toBool();
    if (!read_Bool(Prop::signed_in) || !own_keys || key_set) return;
    write_Int(Prop::settings_tab, 0);
    // The signed-in check above has passed, so this call opens the key dialog and not the sign-in.
    // The settings are then opened on tab 0 as well.
    request_missing_setup();
    write_Bool(Prop::settings_open, true);
}

// Answers false for a missing model or an index outside it, so callers may pass any highlight
// value, negative ones included.
bool MainWindow::service_selectable(int index) const {
    const auto enabled = read_Model(Prop::provider_selectable);
    return enabled && index >= 0 && index < enabled->count() && enabled->cell(index).toBool();
}

// Each refusal returns before the last line, so the menu stays open when the row is clicked. The
// keyboard path in service_menu_key closes it itself.
void MainWindow::select_service(int index) {
    if (index < 0 || index > 3) return;
    if (!service_selectable(index)) return;
    if (read_Bool(Prop::translating) || read_Bool(Prop::venue_running) || !read_Bool(Prop::signed_in)) return;
    // What counts is the mode the menu was opened for. The venue choice is only raised, while the
    // meeting choice is written to provider_index first, so the property already holds the new
    // service when the request goes out.
    if (read_Bool(Prop::service_menu_for_venue)) {
        select_venue_provider_.raise(int(venue_service), index);
    } else {
        write_Int(Prop::provider_index, index);
        select_provider_.raise(index);
    }
    write_Bool(Prop::service_menu_open, false);
}

// Steps over services that cannot be selected. With 0 and 1 unavailable, Down from service 3 tries
// 0, then 1, and stops on 2. Four moves are enough to reach every other row of the five, and the
// limit ends the loop when no service is selectable.
void MainWindow::move_service_highlight(bool forward) {
    for (int move = 0; move < 4; ++move) {
        const int current = read_Int(Prop::service_menu_highlight);
        const auto at = std::find(kServiceMenuOrder.begin(), kServiceMenuOrder.end(), current);
        int next = 0;
        // A highlight outside the order, such as -1, enters the list at an end: service 3 going
        // down, service 2, the last one before the manage row, going up.
        if (at == kServiceMenuOrder.end()) {
            next = forward ? 3 : 2;
        } else {
            const int position = static_cast<int>(at - kServiceMenuOrder.begin());
            next = kServiceMenuOrder[static_cast<size_t>(wrapped(position, forward ? 1 : -1, static_cast<int>(kServiceMenuOrder.size())))];
        }
        write_Int(Prop::service_menu_highlight, next);
        // The manage row is not a service and has no entry to test, so it has to be accepted by
        // its own check.
        if (next == kManageServicesRow || service_selectable(next)) return;
    }
}

// Returns whether the key was used. Tab and unrelated keys give false so that the caller can pass
// them on.
bool MainWindow::service_menu_key(WindowKey key) {
    switch (key) {
        case WindowKey::escape:
            write_Bool(Prop::service_menu_open, false);
            return true;
        case WindowKey::up:
            move_service_highlight(false);
            return true;
        case WindowKey::down:
            move_service_highlight(true);
            return true;
        case WindowKey::enter:
        case WindowKey::space: {
            const int highlight = read_Int(Prop::service_menu_highlight);
            // Row 5 leads to the settings. A highlight of 4 is neither a service nor the manage
            // row: the key is taken, but nothing is chosen and the menu stays open.
            if (highlight == kManageServicesRow) {
                write_Int(Prop::settings_tab, 0);
                write_Bool(Prop::settings_open, true);
                write_Bool(Prop::service_menu_open, false);
            } else if (highlight != 4) {
                select_service(highlight);
                // Closes the menu even when select_service refused the row and returned early.
                write_Bool(Prop::service_menu_open, false);
            }
            return true;
        }
        case WindowKey::tab:
        case WindowKey::other:
            return false;
    }
    return false;
}

// Handles Enter with Control or Meta. False means the shortcut does not apply here and the key
// stays free; true means it was used, even if the outcome is only a notice or a dialog.
bool MainWindow::start_shortcut_key(WindowKey key, bool control_or_meta) {
    if (!control_or_meta || key != WindowKey::enter) return false;
    if (!read_Bool(Prop::start_shortcut_mode)) return false;
    // Any open dialog, guide or popup, or a running device installation, keeps the shortcut from
    // starting or stopping a session behind it.
    for (Prop blocker : {Prop::settings_open, Prop::onboarding_visible, Prop::sign_in_open, Prop::sign_in_page_shown,
                         Prop::hifi_cable_guide_open, Prop::anchored_popup_open, Prop::api_key_dialog_open,
                         Prop::virtual_device_prompt_visible, Prop::meeting_setup_example_open,
                         Prop::qwen_language_picker_active, Prop::virtual_devices_installing, Prop::voice_manager_open,
                         Prop::postpaid_voice_confirm_visible}) {
        if (read_Bool(blocker)) return false;
    }
    // Venue sessions and a pending preparation go through the same path as the button. What
    // follows handles meetings only and adds an audio check that toggle_session does not make.
    if (near_number(read_Int(Prop::active_mode), 2) || read_Bool(Prop::audio_preparation_pending)) {
        toggle_session();
        return true;
    }
    // Stopping comes before the audio check, so a running meeting can still be stopped when its
    // audio is no longer ready.
    if (read_Bool(Prop::translating)) {
        write_Bool(Prop::translating, false);
        write_String(Prop::notice_text, "");
        stop_translation_.raise();
        return true;
    }
    // Nothing starts without ready audio. The key still counts as used, and the notice gives the
    // reason: the sound server being away has its own text, any other cause gets the general
    // request to check the audio.
    if (!read_Bool(Prop::audio_ready)) {
        if (read_Bool(Prop::sound_server_away)) {
            // The outage's own notice in the words of the refused start: it goes with the outage.
            post_notice(NoticeOwner::sound_server, std::string(kSoundServerAwayStartChinese));
        } else {
            set_text_in_language(Prop::notice_text, {std::string(kCheckAudioChinese), std::string(kCheckAudioEnglish)});
        }
        return true;
    }
    if (!read_Bool(Prop::service_access_ready)) {
        request_missing_setup();
        return true;
    }
    begin_meeting_start();
    return true;
}

// ---- Audio device picker ----

void MainWindow::open_device_picker(bool input, int role) {
    const bool venue = near_number(read_Int(Prop::active_mode), 2);
    if (venue && read_Bool(Prop::venue_running)) return;
    // Roles above 4 are locked during a session or an audio setup. In a meeting, roles up to 4 can
    // still be opened while translating; in venue mode the check above has already refused a
    // running session.
    if (role > 4 && (read_Bool(Prop::translating) || read_Bool(Prop::venue_running) || read_Bool(Prop::audio_setup_busy))) {
        return;
    }
    write_Bool(Prop::device_picker_for_venue, venue);
    // Asking for the role that is already shown closes the picker, so the same control opens and
    // closes it. Another role falls through and reuses the open picker.
    if (read_Bool(Prop::device_picker_open) && read_Bool(Prop::device_picker_mode) &&
        near_number(read_Int(Prop::device_picker_role), role)) {
        write_Bool(Prop::device_picker_open, false);
        return;
    }
    write_Bool(Prop::device_picker_for_input, input);
    // A role above 4 that is not an input leaves both flags false. choose_picked_device then takes
    // its role 6 branch or, in a meeting, its last one, the listen source.
    write_Bool(Prop::device_picker_for_output, !input && role <= 4);
    write_Bool(Prop::device_picker_mode, true);
    write_Int(Prop::device_picker_role, role);
    // The device list is refreshed for the right mode before the picker is shown.
    if (venue) {
        refresh_venue_devices_.raise();
    } else {
        refresh_audio_devices_.raise();
    }
    write_Bool(Prop::device_picker_open, true);
    // Starts on the row in use, so Enter pressed straight away chooses that same row again.
    write_Int(Prop::device_picker_highlight, read_Int(Prop::device_picker_selected));
    write_Real(Prop::device_picker_scroll, 0);
    focus(FocusTarget::device_picker);
}

void MainWindow::choose_picked_device(int index) {
    // Also covers a highlight left over from a longer list, and any index when the list is empty
    // or missing.
    if (index < 0 || index >= row_count(read_Model(Prop::device_picker_rows))) return;
    const bool one_role = read_Bool(Prop::device_picker_mode);
    const int role = read_Int(Prop::device_picker_role);
    // Repeats the lock of open_device_picker, because a session or setup may have started while
    // the picker was open.
    if (one_role && role > 4 &&
        (read_Bool(Prop::translating) || read_Bool(Prop::venue_running) || read_Bool(Prop::audio_setup_busy))) {
        return;
    }
    // Must come before the venue and input branches: role 6 picks a source setup and not a device
    // index, and would otherwise be sent on as an ordinary row.
    if (one_role && near_number(role, 6)) {
        // Row 0 stands for the HiFi cable only while that is ready. With it ready, row 1 selects
        // the recommended source; with it not ready, row 0 does.
        if (index == 0 && read_Bool(Prop::hifi_cable_ready)) {
            use_hifi_cable_.raise();
        } else {
            select_recommended_source_.raise();
        }
    } else if (read_Bool(Prop::device_picker_for_venue)) {
        if (read_Bool(Prop::venue_running)) return;
        // Venue choices are only raised, with the side as their kind. The meeting branches below
        // write the index property first and then raise the request.
        select_venue_provider_.raise(int(read_Bool(Prop::device_picker_for_input) ? venue_input : venue_output), index);
    } else if (read_Bool(Prop::device_picker_for_input)) {
        write_Int(Prop::microphone_index, index);
        select_microphone_.raise(index);
    } else if (read_Bool(Prop::device_picker_for_output)) {
        write_Int(Prop::translation_output_index, index);
        select_translation_output_.raise(index);
    } else {
        write_Int(Prop::listen_source_index, index);
        select_listen_source_.raise(index);
    }
    write_Bool(Prop::device_picker_open, false);
}

bool MainWindow::device_picker_key(WindowKey key) {
    const int count = row_count(read_Model(Prop::device_picker_rows));
    switch (key) {
        case WindowKey::escape:
            write_Bool(Prop::device_picker_open, false);
            return true;
        case WindowKey::up:
        case WindowKey::down:
            if (count > 0) {
                // Wraps at both ends. With three rows, Up from row 0 gives (0 - 1) % 3 = -1, then
                // (-1 + 3) % 3 = 2, the last row. The count check above keeps an empty list from
                // dividing by zero.
                write_Int(Prop::device_picker_highlight,
                          wrapped(read_Int(Prop::device_picker_highlight), key == WindowKey::up ? -1 : 1, count));
            }
            return true;
        case WindowKey::enter:
        case WindowKey::space:
            // The key is used up even if the choice is refused; in that case the picker stays
            // open.
            choose_picked_device(read_Int(Prop::device_picker_highlight));
            return true;
        case WindowKey::tab:
        case WindowKey::other:
            return false;
    }
    return false;
}

// ---- Translation node menu ----

void MainWindow::choose_translation_node(int index) {
    // There are three nodes, 0 to 2. They can be changed only under managed access and while no
    // session runs, and a refused choice leaves the overlay open.
    if (index < 0 || index > 2) return;
    if (read_Bool(Prop::translating) || read_Bool(Prop::venue_running) || !read_Bool(Prop::managed_access)) return;
    write_Int(Prop::translation_node_index, index);
    write_Bool(Prop::start_overlay_open, false);
    select_translation_node_.raise(index);
}

// ---- Voice pick list ----

void MainWindow::choose_voice_row(int index) {
    if (index < 0 || index >= row_count(read_Model(Prop::voice_list_rows))) return;
    // Kind 4 is the venue's voice list. It sends the row as it is, with no split into presets and
    // cloned voices, and is locked by the venue session instead of the meeting.
    if (near_number(read_Int(Prop::voice_list_kind), 4)) {
        if (read_Bool(Prop::venue_running)) return;
        select_venue_provider_.raise(int(venue_voice), index);
        write_Bool(Prop::voice_list_open, false);
        return;
    }
    if (read_Bool(Prop::translating)) return;
    const bool doubao = read_Bool(Prop::voice_list_doubao);
    // Presets are chosen by index and cloned voices by name. In the Doubao list, row 2 is the last
    // preset and row 3 the first cloned voice.
    if (index < (doubao ? kDoubaoPresetVoices : kQwenPresetVoices)) {
        if (doubao) {
            write_Int(Prop::doubao_voice_index, index);
            select_doubao_voice_.raise(index);
        } else {
            write_Int(Prop::qwen_voice_index, index);
            select_saved_voice_.raise(index);
        }
    } else {
        const auto names = read_Model(Prop::voice_list_row_names);
        // The names model is indexed by the full list row, presets included, so no preset count is
        // subtracted. If it has no such row, nothing is raised and the list just closes.
        if (index < row_count(names)) {
            select_cloned_voice_.raise(doubao, names->cell(index).toString().toStdString());
        }
    }
    write_Bool(Prop::voice_list_open, false);
}

void MainWindow::scroll_voice_list_selection_into_view() {
    // The visible height follows the window's height, so it is worked out again on each call and
    // not kept.
    const double visible = voice_list_viewport(read_Real(Prop::window_height));
    write_Real(Prop::voice_list_scroll, offset_showing(read_Int(Prop::voice_list_highlight) * kListRowHeight, kListRowHeight,
                                                       read_Real(Prop::voice_list_scroll), visible));
}

bool MainWindow::voice_list_key(WindowKey key, bool shift) {
    switch (key) {
        case WindowKey::escape:
            write_Bool(Prop::voice_list_open, false);
            return true;
        case WindowKey::up:
        case WindowKey::down: {
            const int count = row_count(read_Model(Prop::voice_list_rows));
            // An empty list puts the highlight back to 0. Enter is then harmless, since
            // choose_voice_row refuses row 0 of zero rows.
            write_Int(Prop::voice_list_highlight,
                      count > 0 ? wrapped(read_Int(Prop::voice_list_highlight), key == WindowKey::up ? -1 : 1, count) : 0);
            scroll_voice_list_selection_into_view();
            return true;
        }
        // Tab leaves the list instead of moving in it: the list closes and the focus is asked to
        // move on, backward with Shift.
        case WindowKey::tab:
            write_Bool(Prop::voice_list_in_settings, false);
            write_Bool(Prop::voice_list_open, false);
            write_Bool(Prop::focus_move_backward, shift);
            // The direction is written before the request. The request is a rising number, so two
            // moves in the same direction still change the property each time.
            write_Int(Prop::focus_move_request, read_Int(Prop::focus_move_request) + 1);
            return true;
        case WindowKey::enter:
        case WindowKey::space:
            choose_voice_row(read_Int(Prop::voice_list_highlight));
            return true;
        case WindowKey::other:
            return false;
    }
    return false;
}

// ---- Language menu ----

void MainWindow::select_language_row(int index) {
    // One menu serves three lists, told apart by two flags: the Qwen route first, then the venue,
    // else the meeting languages. Each branch checks its own lock and its own row count, and a
    // refusal leaves the menu open.
    if (read_Bool(Prop::qwen_route_menu)) {
        if (!read_Bool(Prop::qwen_meeting_languages_ready) || read_Bool(Prop::translating) || index < 0 ||
            index >= row_count(read_Model(Prop::qwen_language_rows))) {
            return;
        }
        select_qwen_meeting_language_.raise(read_Int(Prop::qwen_route_slot), index);
    } else if (read_Bool(Prop::venue_language_menu)) {
        if (read_Bool(Prop::venue_running) || index < 0 || index >= row_count(read_Model(Prop::venue_language_rows))) {
            return;
        }
        // Picker 0 is the source side; any other value chooses the target.
        const bool source_side = near_number(read_Int(Prop::language_menu_picker), 0);
        select_venue_provider_.raise(int(source_side ? venue_source : venue_target), index);
    } else {
        const auto options = read_Model(Prop::meeting_language_options);
        if (read_Bool(Prop::translating) || index < 0 || index >= row_count(options)) return;
        const int side = read_Int(Prop::language_menu_picker);
        // The column depends on the side: the same row can hold one direction as a source and
        // another as a target. A missing column, an empty cell or a negative number all end as -1,
        // and the row cannot be chosen.
        const int field = options->role_index(near_number(side, 0) ? QStringLiteral("source_row") : QStringLiteral("target_row"));
        const QVariant cell = field >= 0 ? options->cell(index, field) : QVariant();
        const int direction = cell.isValid() ? cell.toInt() : -1;
        if (direction < 0) return;
        // With the options ready, the side and row are sent and the direction served only as a
        // check. Otherwise the direction itself is set, and only if it differs; choosing the
        // current one merely closes the menu.
        if (read_Bool(Prop::meeting_language_options_ready)) {
            meeting_language_selected_.raise(side, index);
        } else if (direction != read_Int(Prop::direction_index)) {
            write_Int(Prop::direction_index, direction);
            set_direction_.raise(direction);
        }
    }
    write_Bool(Prop::language_menu_open, false);
}

// Moves the highlight by step with wrapping, in whichever of the three lists is shown, and scrolls
// to it. An empty list is left alone.
void MainWindow::move_language_selection_by_key(int step) {
    if (read_Bool(Prop::qwen_route_menu)) {
        const int count = row_count(read_Model(Prop::qwen_language_rows));
        if (count < 1) return;
        write_Int(Prop::language_menu_highlight, wrapped(read_Int(Prop::language_menu_highlight), step, count));
        scroll_language_list_selection_into_view();
        return;
    }
    if (read_Bool(Prop::venue_language_menu)) {
        const int count = row_count(read_Model(Prop::venue_language_rows));
        if (count < 1) return;
        const int highlight = wrapped(read_Int(Prop::language_menu_highlight), step, count);
        write_Int(Prop::language_menu_highlight, highlight);
        write_Real(Prop::language_menu_scroll, offset_showing(highlight * kListRowHeight, kListRowHeight,
                                                              read_Real(Prop::language_menu_scroll),
                                                              kVenueLanguageListHeight));
        return;
    }
    const auto order = read_Model(Prop::language_menu_rows);
    const int count = row_count(order);
    if (count < 1) return;
    // Two highlights work together here: the secondary one is the place in the shown order, the
    // main one the option row found there. If the order is 4, 0, 2, a step down from place 0 gives
    // place 1 and option row 0. Stepping the main one directly would follow the model's order and
    // not the screen's.
    const int position = wrapped(read_Int(Prop::language_menu_secondary_highlight), step, count);
    write_Int(Prop::language_menu_secondary_highlight, position);
    const QVariant row = order->cell(position);
    write_Int(Prop::language_menu_highlight, row.isValid() ? row.toInt() : 0);
    if (read_Bool(Prop::meeting_language_options_ready)) {
        scroll_language_list_to_selection();
    } else {
        // Without the grouped options there are no row offsets to use, so the list is simply kept
        // at its top.
        write_Real(Prop::language_menu_scroll, 0);
    }
}

void MainWindow::scroll_language_list_selection_into_view() {
    // The bottom inset is taken off, so that a row lying within it does not count as visible.
    const double visible = read_Real(Prop::language_menu_viewport_height) - kListBottomInset;
    write_Real(Prop::language_menu_scroll, offset_showing(read_Int(Prop::language_menu_highlight) * kListRowHeight,
                                                          kListRowHeight, read_Real(Prop::language_menu_scroll), visible));
}

void MainWindow::scroll_language_list_to_selection() {
    if (!read_Bool(Prop::meeting_language_options_ready)) return;
    const auto offsets = read_Model(Prop::meeting_language_row_offsets);
    const int highlight = read_Int(Prop::language_menu_highlight);
    // Row tops are looked up by option row and not computed from the row height as in the other
    // lists. A missing offset counts as 0, the top of the list.
    const QVariant top = offsets && highlight >= 0 ? offsets->cell(highlight) : QVariant();
    write_Real(Prop::language_menu_scroll, offset_showing(top.isValid() ? top.toDouble() : 0.0, kGroupedRowHeight,
                                                          read_Real(Prop::language_menu_scroll), kGroupedListHeight));
}

void MainWindow::toggle_language_side_menu(int side) {
    const bool venue = near_number(read_Int(Prop::active_mode), 2);
    // This menu and open_language_menu exclude each other: a meeting with the Qwen languages ready
    // uses that one, while venue mode and other meetings use this one.
    if (!venue && read_Bool(Prop::qwen_meeting_languages_ready)) return;
    if (read_Bool(Prop::session_busy)) return;
    // A source list with fewer than two languages offers no choice, so its menu does not open.
    if (venue && side == 0 && row_count(read_Model(Prop::venue_source_languages)) < 2) return;
    write_Bool(Prop::qwen_route_menu, false);
    write_Bool(Prop::venue_language_menu, venue);
    const bool open = read_Bool(Prop::language_menu_open);
    // A second request for the same side closes the menu; one for the other side keeps it open and
    // moves it there.
    if (open && near_number(read_Int(Prop::language_menu_picker), side)) {
        write_Bool(Prop::language_menu_open, false);
        return;
    }
    write_Int(Prop::language_menu_picker, side);
    // The opening reaction places a menu that opens; one already open moves here.
    if (open) {
        place_language_menu();
    } else {
        write_Bool(Prop::language_menu_open, true);
    }
}

void MainWindow::open_language_menu(int slot) {
    if (!read_Bool(Prop::qwen_meeting_languages_ready)) return;
    if (read_Bool(Prop::session_busy) || near_number(read_Int(Prop::active_mode), 2) || read_Bool(Prop::settings_open)) return;
    if (slot < 0 || slot > 3) return;
    const bool open = read_Bool(Prop::language_menu_open);
    // Closes only if the open menu is the route menu of this very slot. For another slot, or a
    // menu of another kind, the open menu is changed over and moved.
    if (open && read_Bool(Prop::qwen_route_menu) && read_Int(Prop::qwen_route_slot) == slot) {
        write_Bool(Prop::language_menu_open, false);
        return;
    }
    write_Bool(Prop::service_menu_open, false);
    write_Bool(Prop::device_picker_open, false);
    write_Bool(Prop::voice_list_open, false);
    // The kind and the slot are set before the menu opens or moves, because selection and key
    // handling read them to find the right list.
    write_Bool(Prop::qwen_route_menu, true);
    write_Bool(Prop::venue_language_menu, false);
    write_Int(Prop::qwen_route_slot, slot);
    if (open) {
        place_language_menu();
    } else {
        write_Bool(Prop::language_menu_open, true);
    }
}

bool MainWindow::language_menu_key(WindowKey key, bool shift) {
    switch (key) {
        case WindowKey::escape:
            write_Bool(Prop::language_menu_open, false);
            return true;
        case WindowKey::up:
            move_language_selection_by_key(-1);
            return true;
        case WindowKey::down:
            move_language_selection_by_key(1);
            return true;
        // Tab steps through the languages here, backward with Shift, and does not leave the menu
        // as it does in the voice list.
        case WindowKey::tab:
            move_language_selection_by_key(shift ? -1 : 1);
            return true;
        case WindowKey::enter:
        case WindowKey::space:
            select_language_row(read_Int(Prop::language_menu_highlight));
            return true;
        case WindowKey::other:
            return false;
    }
    return false;
}

// ---- Escape ----

bool MainWindow::escape_enabled() const {
    if (read_Bool(Prop::unsaved_close_dialog_open)) return true;
    // While the guide or the Qwen language picker is open, Escape is off for everything checked
    // below, so it cannot close something behind them.
    if (read_Bool(Prop::hifi_cable_guide_open) || read_Bool(Prop::qwen_language_picker_active)) return false;
    for (Prop open : {Prop::sign_in_page_shown, Prop::sign_in_open, Prop::postpaid_voice_confirm_visible,
                      Prop::voice_manager_open}) {
        if (read_Bool(open)) return true;
    }
    // A negative index means that no row menu is open; 0 is already a valid row.
    if (read_Int(Prop::row_menu_index) >= 0) return true;
    for (Prop open : {Prop::delete_record_dialog_open, Prop::api_key_dialog_open, Prop::virtual_device_prompt_visible,
                      Prop::anchored_popup_open, Prop::voice_list_open, Prop::device_picker_open,
                      Prop::language_menu_open, Prop::service_menu_open}) {
        if (read_Bool(open)) return true;
    }
    return read_Bool(Prop::settings_open);
}

// Closes one layer per press, checked from the top down, and returns at the first one it finds.
// Changing the order would let a press close something behind what the user is looking at.
void MainWindow::escape_pressed() {
    // The close question is above everything: Escape keeps the window open, as "Keep open" does.
    if (read_Bool(Prop::unsaved_close_dialog_open)) {
        write_Bool(Prop::unsaved_close_dialog_open, false);
        return;
    }
    if (read_Bool(Prop::sign_in_open) || read_Bool(Prop::sign_in_page_shown)) {
        // Step 0 is the sign-in itself; any later step belongs to the binding, which has its own
        // cancel request. The step is reset only after this choice has been made.
        if (read_Int(Prop::sign_in_step) == 0) {
            cancel_sign_in_.raise();
        } else {
            cancel_binding_.raise();
        }
        write_Bool(Prop::sign_in_open, false);
        write_Int(Prop::sign_in_step, 0);
        return;
    }
    // The confirmation, creation and reference pages come before the voice manager, so Escape
    // leaves them first and the manager stays open behind them.
    for (Prop open : {Prop::postpaid_voice_confirm_visible, Prop::voice_creation_open, Prop::reference_page_open,
                      Prop::voice_manager_open, Prop::anchored_popup_open}) {
        if (read_Bool(open)) {
            write_Bool(open, false);
            return;
        }
    }
    if (read_Int(Prop::row_menu_index) >= 0) {
        write_Int(Prop::row_menu_index, -1);
        return;
    }
    // The delete confirmation is left only by one of its two buttons: Escape is taken here so
    // that it closes nothing behind the question, and the question stays.
    if (read_Bool(Prop::delete_record_dialog_open)) return;
    if (read_Bool(Prop::api_key_dialog_open)) {
        write_Bool(Prop::api_key_dialog_open, false);
        // The typed key is wiped with the dialog, so it does not remain in the property or show up
        // at the next opening.
        write_String(Prop::api_key_input, "");
        return;
    }
    // Settings come last, so a list or menu opened over them goes first and the settings need
    // another press.
    for (Prop open : {Prop::virtual_device_prompt_visible, Prop::voice_list_open, Prop::device_picker_open,
                      Prop::language_menu_open, Prop::service_menu_open, Prop::settings_open}) {
        if (read_Bool(open)) {
            write_Bool(open, false);
            return;
        }
    }
}

}  // namespace orvane::ui

// ---- Dispatch from the UI ----

namespace orvane::ui {
namespace {

// A missing argument reads as 0, and QVariant also gives 0 for a value it cannot convert. A call
// without its index therefore acts on row 0.
int int_at(const QVariantList& values, qsizetype at) { return at < values.size() ? values[at].toInt() : 0; }
bool bool_at(const QVariantList& values, qsizetype at) { return at < values.size() && values[at].toBool(); }

}  // namespace

// Calls a window function by its name, with arguments taken by position. The names are plain
// strings, so renaming a function means changing its entry here and its callers too.
QVariant WindowAccess::call_window(MainWindow& window, const QString& name, const QVariantList& a) {
    const std::string function = name.toStdString();
    if (function == "toggle_session") window.toggle_session();
    else if (function == "request_missing_setup") window.request_missing_setup();
    else if (function == "choose_access_mode") window.choose_access_mode(bool_at(a, 0));
    else if (function == "open_billing_action") window.open_billing_action();
    else if (function == "select_service") window.select_service(int_at(a, 0));
    else if (function == "submit_api_key_dialog") window.submit_api_key_dialog();
    else if (function == "move_service_highlight") window.move_service_highlight(bool_at(a, 0));
    else if (function == "open_device_picker") window.open_device_picker(bool_at(a, 0), int_at(a, 1));
    else if (function == "choose_picked_device") window.choose_picked_device(int_at(a, 0));
    else if (function == "choose_voice_row") window.choose_voice_row(int_at(a, 0));
    else if (function == "choose_translation_node") window.choose_translation_node(int_at(a, 0));
    else if (function == "select_language_row") window.select_language_row(int_at(a, 0));
    else if (function == "move_language_selection_by_key") window.move_language_selection_by_key(int_at(a, 0));
    else if (function == "scroll_voice_list_selection_into_view") window.scroll_voice_list_selection_into_view();
    else if (function == "scroll_language_list_selection_into_view") window.scroll_language_list_selection_into_view();
    else if (function == "scroll_language_list_to_selection") window.scroll_language_list_to_selection();
    else if (function == "toggle_language_side_menu") window.toggle_language_side_menu(int_at(a, 0));
    else if (function == "open_language_menu") window.open_language_menu(int_at(a, 0));
    else if (function == "finish_onboarding_wizard") window.finish_onboarding_wizard();
    else if (function == "escape_pressed") window.escape_pressed();
    else if (function == "close_without_saving") window.close_without_saving();
    else if (function == "escape_enabled") return window.escape_enabled();
    else if (function == "close_hifi_cable_guide") window.close_hifi_cable_guide(bool_at(a, 0));
    // Functions without a result and unknown names both end here with an invalid QVariant; only
    // escape_enabled returns a value of its own.
    return {};
}

// The scope, not the window's state, decides which handler gets the key, so the caller must name
// the list that has the focus. Shift reaches only the language menu and the voice list, Control or
// Meta only the start shortcut.
bool WindowAccess::key(MainWindow& window, KeyScope scope, WindowKey key, bool shift, bool control_or_meta) {
    switch (scope) {
        case KeyScope::start_shortcut:
            return window.start_shortcut_key(key, control_or_meta);
        case KeyScope::service_menu:
            return window.service_menu_key(key);
        case KeyScope::language_menu:
            return window.language_menu_key(key, shift);
        case KeyScope::device_picker:
            return window.device_picker_key(key);
        case KeyScope::voice_list:
            return window.voice_list_key(key, shift);
    }
    return false;
}

}  // namespace orvane::ui

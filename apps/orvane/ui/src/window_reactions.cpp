// The main window's own reactions to changes of its properties, its public functions and the
// placement of its language menu. They keep the overlays consistent whoever changed a value:
// a page, an application handler or another reaction (which then runs its own reaction).
#include <algorithm>
#include <cmath>

#include "orvane/ui/main_window.hpp"
#include "window_backend.hpp"
#include "window_texts.hpp"

namespace orvane::ui {
// Runs after a property has changed, so each case reads the new value. The writes made inside a
// case come back through here for their own property before or while the case goes on, which is
// why the order of writes and focus calls within a case matters.
void MainWindow::property_changed(Prop prop) {
    // The observer hears of the change before the reaction below writes anything, and also of
    // properties that have no case.
    if (change_observer_) change_observer_(prop);
    switch (prop) {
        case Prop::signed_in:
            // Only signing out is handled; signing in leaves the overlays as they are.
            if (!read_Bool(prop)) {
                write_Bool(Prop::access_mode_confirm_open, false);
                write_Bool(Prop::start_overlay_open, false);
                cancel_audio_preparation();
            }
            return;

        case Prop::device_picker_open:
            if (read_Bool(prop)) {
                write_Int(Prop::device_picker_highlight, read_Int(Prop::device_picker_selected));
                write_Real(Prop::device_picker_scroll, 0);
                focus(FocusTarget::device_picker);
                return;
            }
            // While the settings are open or the picker mode is on, closing the picker leaves the
            // focus alone.
            if (read_Bool(Prop::settings_open)) return;
            if (read_Bool(Prop::device_picker_mode)) return;
            focus(FocusTarget::main);
            return;

        case Prop::qwen_meeting_languages_ready:
            write_Model(Prop::transient_rows, ListModel::make());
            // Only the route form of the language menu is closed; the menu's other forms stay
            // open.
            if (read_Bool(Prop::qwen_route_menu)) write_Bool(Prop::language_menu_open, false);
            return;

        case Prop::api_key_dialog_open:
            if (read_Bool(prop)) {
                // Both inputs are emptied at each opening, so a key typed earlier does not
                // reappear, while the workspace starts from the stored one.
                write_String(Prop::api_key_extra_input, "");
                write_String(Prop::api_key_input, "");
                write_String(Prop::api_key_dialog_workspace, read_String(Prop::qwen_workspace));
            }
            return;

        case Prop::language_menu_open:
            if (read_Bool(prop)) {
                place_language_menu();
            } else {
                // Closing moves the focus to the main window whichever reaction closed the menu,
                // so code that closes it and wants the focus elsewhere has to set it afterwards.
                focus(FocusTarget::main);
            }
            return;

        case Prop::sign_in_page_shown:
            if (read_Bool(prop)) {
                // The settings close before the menus and lists. The closing reactions of the
                // service menu, device picker and voice list check settings_open, and with it
                // already false they no longer hold the focus back on its account.
                write_Bool(Prop::settings_open, false);
                write_Int(Prop::sign_in_step, 0);
                write_Bool(Prop::sign_in_open, false);
                write_Bool(Prop::service_menu_open, false);
                write_Bool(Prop::language_menu_open, false);
                write_Bool(Prop::device_picker_open, false);
                write_Bool(Prop::voice_list_open, false);
                write_Bool(Prop::api_key_dialog_open, false);
                write_Bool(Prop::anchored_popup_open, false);
                // A value of 0 or more names an open menu and -1 means none; the value is written
                // only when there is a menu to close.
                if (read_Int(Prop::qwen_language_menu) >= 0) write_Int(Prop::qwen_language_menu, -1);
                write_String(Prop::api_key_input, "");
                load_sign_in_methods_.raise();
            } else if (!read_Bool(Prop::hifi_cable_guide_open)) {
                focus(FocusTarget::main);
            }
            // The Hi-Fi Cable guide re-reads its state when the sign-in page comes or goes.
            if (read_Bool(Prop::hifi_cable_guide_open)) {
                write_Int(Prop::hifi_guide_refresh_count, read_Int(Prop::hifi_guide_refresh_count) + 1);
            }
            return;

        case Prop::managed_access:
            write_Bool(Prop::access_mode_confirm_open, false);
            return;

        case Prop::anchored_popup_allowed:
            // Losing the permission closes the popup and zeroes its anchor rectangle. Regaining it
            // opens nothing by itself.
            if (!read_Bool(prop)) {
                write_Bool(Prop::anchored_popup_open, false);
                write_Real(Prop::anchor_x, 0);
                write_Real(Prop::anchor_y, 0);
                write_Real(Prop::anchor_width, 0);
                write_Real(Prop::anchor_height, 0);
                // The meeting-app set-up example is allowed by the same rule
                // (`meeting_setup_example_allowed`): its card's button leaves with it.
                write_Bool(Prop::meeting_setup_example_open, false);
                write_Real(Prop::setup_example_anchor_x, 0);
                write_Real(Prop::setup_example_anchor_y, 0);
                write_Real(Prop::setup_example_anchor_width, 0);
                write_Real(Prop::setup_example_anchor_height, 0);
            }
            return;

        case Prop::anchored_popup_open:
            if (read_Bool(prop)) {
                // An opening that is not allowed is undone at once; that write reaches the other
                // branch, which hands the focus to the main window.
                if (!read_Bool(Prop::anchored_popup_allowed)) write_Bool(Prop::anchored_popup_open, false);
            } else {
                focus(FocusTarget::main);
            }
            return;

        case Prop::provider_index:
            write_Bool(Prop::voice_list_open, false);
            write_String(Prop::voice_selection_notice_text, "");
            write_Real(Prop::service_panel_scroll, 0);
            return;

        case Prop::service_menu_open:
            if (read_Bool(prop)) {
                // One menu serves two choices, so service_menu_for_venue has to be set before the
                // menu opens, or the highlight starts on the other choice's provider.
                write_Int(Prop::service_menu_highlight, read_Bool(Prop::service_menu_for_venue)
                                                           ? read_Int(Prop::venue_provider_index)
                                                           : read_Int(Prop::provider_index));
                focus(FocusTarget::service_menu);
            } else if (!read_Bool(Prop::settings_open)) {
                focus(FocusTarget::main);
            }
            return;

        case Prop::translating:
            if (read_Bool(prop)) {
                write_Bool(Prop::start_overlay_open, false);
                if (read_Bool(Prop::qwen_route_menu)) write_Bool(Prop::language_menu_open, false);
            } else {
                finalize_history_session_.raise();
            }
            return;

        case Prop::settings_open:
            // Done on opening as well as closing: if a drag is under way, ending it here runs the
            // reaction that saves the volume, so the dragged value is not lost.
            write_Bool(Prop::monitor_volume_dragging, false);
            write_Bool(Prop::anchored_popup_open, false);
            write_Model(Prop::transient_rows, ListModel::make());
            if (read_Bool(prop)) {
                // The set-up prompt survives the opening of the settings while the API key dialog
                // is up.
                if (!read_Bool(Prop::api_key_dialog_open)) write_Bool(Prop::setup_prompt_open, false);
                write_Bool(Prop::popup_open, false);
                write_Bool(Prop::service_menu_for_venue, false);
                write_Bool(Prop::language_menu_open, false);
            } else {
                write_Int(Prop::settings_selection, -1);
                write_Bool(Prop::voice_list_open, false);
                write_Bool(Prop::voice_list_in_settings, false);
                write_Int(Prop::settings_scroll_position, 0);
                // If the manager was open, this starts a chain: the manager's reaction closes the
                // reference page, whose reaction closes the voice creation form and stops the
                // reference audio.
                write_Bool(Prop::voice_manager_open, false);
            }
            return;

        case Prop::settings_tab:
            write_Int(Prop::settings_selection, -1);
            write_Bool(Prop::voice_list_open, false);
            write_Bool(Prop::voice_list_in_settings, false);
            // Reset after the list is closed, because the closing reaction reads the origin to
            // decide where the focus goes.
            write_Int(Prop::voice_list_origin, 0);
            return;

        case Prop::monitor_volume_dragging:
            // Releasing the slider saves the volume once; other volume changes do not save here.
            if (!read_Bool(prop)) set_speak_monitor_volume_.raise(read_Int(Prop::speak_monitor_volume));
            return;

        case Prop::english_ui:
            backend_->set_global(Global::runtime_text_english, read(prop));
            show_texts_in_language();
            return;

        case Prop::active_mode: {
            write_Bool(Prop::service_menu_open, false);
            write_Bool(Prop::language_menu_open, false);
            write_Bool(Prop::device_picker_open, false);
            write_Bool(Prop::voice_list_open, false);
            write_Bool(Prop::access_mode_confirm_open, false);
            write_Bool(Prop::setup_prompt_open, false);
            // Comes after the closings above, so the focus ends on the main window whatever their
            // reactions did with it.
            focus(FocusTarget::main);
            const int mode = read_Int(prop);
            // Mode 2 is venue mode. Entering it raises the stop just as entering mode 0 does, and
            // the handler is given the new mode; entering mode 1 raises nothing.
            if (near_number(mode, 0) || near_number(mode, 2)) stop_venue_session_.raise(mode);
            if (near_number(mode, 2) && read_Bool(Prop::signed_in)) refresh_account_.raise();
            return;
        }

        case Prop::voice_creation_open:
            if (read_Bool(prop)) refresh_voice_creation_form_.raise();
            return;

        case Prop::voice_manager_open:
            if (read_Bool(prop)) {
                write_Bool(Prop::voice_manager_seen, true);
                write_Bool(Prop::voice_manager_return_focus, true);
            } else {
                // The reference page goes first, so its clean-up is requested before the manager
                // is reported closed.
                write_Bool(Prop::reference_page_open, false);
                voice_manager_closed_.raise();
            }
            return;

        case Prop::voice_list_open: {
            const bool settings_open = read_Bool(Prop::settings_open);
            if (!read_Bool(prop)) {
                // With the settings open the focus is left where it is.
                if (settings_open) return;
                // A list opened from the ready content's voice field hands the focus back to
                // that field, which watches the count.
                if (read_Int(Prop::voice_list_origin) < 3) {
                    focus(FocusTarget::main);
                } else {
                    write_Int(Prop::voice_list_close_count, read_Int(Prop::voice_list_close_count) + 1);
                }
                return;
            }
            const int tab = read_Int(Prop::settings_tab);
            const int provider = read_Int(Prop::provider_index);
            // Tab 1 counts with every provider, tab 0 only with provider 0 or 3: settings open on
            // tab 0 with provider 1 gives false.
            write_Bool(Prop::voice_list_in_settings,
                       settings_open && (near_number(tab, 1) || (near_number(tab, 0) && (near_number(provider, 0) || near_number(provider, 3)))));
            const auto rows = read_Model(Prop::voice_list_rows);
            // A missing or empty model gives -1, which the clamp below turns into highlight 0.
            // With 5 rows the last row is 4, so an anchor of 9 becomes 4 and an anchor of -1
            // becomes 0.
            const double last_row = (rows ? rows->count() : 0) - 1.0;
            const int highlight =
                static_cast<int>(std::max(0.0, std::min(read_Real(Prop::voice_list_anchor), last_row)));
            write_Int(Prop::voice_list_highlight, highlight);
            write_Real(Prop::voice_list_scroll, 0);
            // A window 800 high gives min(760, 420) - 14 = 406. Row 10 then spans 400 to 440 and
            // the offset is 406 - 440 = -34; row 9 ends at 400 and the list stays at 0.
            const double visible = voice_list_viewport(read_Real(Prop::window_height));
            write_Real(Prop::voice_list_scroll, offset_showing(highlight * kListRowHeight, kListRowHeight, 0, visible));
            focus(FocusTarget::voice_list);
            return;
        }

        case Prop::reference_page_open:
            if (read_Bool(prop)) {
                prepare_reference_audio_.raise();
            } else {
                write_Bool(Prop::voice_creation_open, false);
                stop_reference_audio_.raise();
            }
            return;

        case Prop::windows_platform:
            backend_->set_global(Global::platform_windows, read(prop));
            return;

        default:
            return;
    }
}

// Sets highlight, scroll and focus for a menu that has just opened. The three forms are tried in
// order: the route menu wins over the venue menu, and the two-sided language picker is what
// remains.
void MainWindow::place_language_menu() {
    if (read_Bool(Prop::qwen_route_menu)) {
        const double viewport = read_Real(Prop::language_menu_viewport_height) - kListBottomInset;
        const auto indices = read_Model(Prop::qwen_route_indices);
        const int slot = read_Int(Prop::qwen_route_slot);
        // The slot selects an entry of the model, and that entry is the row to highlight. A
        // missing model or a slot outside it falls back to row 0.
        const int highlight = indices && slot >= 0 && slot < indices->count() ? indices->cell(slot).toInt() : 0;
        write_Int(Prop::language_menu_highlight, highlight);
        write_Real(Prop::language_menu_scroll, 0);
        write_Real(Prop::language_menu_scroll, offset_showing(highlight * kListRowHeight, kListRowHeight, 0, viewport));
        focus(FocusTarget::language_menu);
        return;
    }

    if (read_Bool(Prop::venue_language_menu)) {
        // A negative index, meaning no choice, highlights the first row.
        const int highlight = std::max(read_Int(Prop::venue_language_menu_index), 0);
        write_Int(Prop::language_menu_highlight, highlight);
        write_Real(Prop::language_menu_scroll, 0);
        // The fixed height is used whole, without the bottom inset: row 10 ends at 440 and needs
        // no scrolling, row 11 ends at 480 and gives -20.
        write_Real(Prop::language_menu_scroll, offset_showing(highlight * kListRowHeight, kListRowHeight, 0, kVenueLanguageListHeight));
        focus(FocusTarget::language_menu);
        return;
    }

    const bool first_side = near_number(read_Int(Prop::language_menu_picker), 0);
    int highlight = 0;
    int secondary = 0;
    if (read_Bool(Prop::meeting_language_options_ready)) {
        highlight = first_side ? read_Int(Prop::meeting_source_index) : read_Int(Prop::meeting_language_position);
        secondary = first_side ? read_Int(Prop::meeting_source_choice) : read_Int(Prop::meeting_target_choice);
    } else {
        const int direction = read_Int(Prop::direction_index);
        // The two sides always show opposite directions: with direction 1 the first side
        // highlights 1 and the other side 0.
        highlight = first_side ? direction : 1 - direction;
        const auto rows = read_Model(Prop::language_menu_rows);
        // The secondary highlight stays 0 when the first row already holds the highlighted
        // direction. Otherwise it is the last row, limited to 1: rows 0 and 1 with highlight 1
        // give 1, while a single row or none gives 0.
        if (rows && !(rows->count() > 0 && rows->cell(0).toInt() == highlight)) {
            secondary = std::clamp(rows->count() - 1, 0, 1);
        }
    }
    // Both highlights are stored before the scrolling call below, which takes no arguments and so
    // depends on the window's state.
    write_Int(Prop::language_menu_highlight, highlight);
    write_Int(Prop::language_menu_secondary_highlight, secondary);
    write_Real(Prop::language_menu_scroll, 0);
    // The list opens with the selected row in view, placed as the arrow keys place it (the
    // direction's two rows always fit).
    scroll_language_list_to_selection();
    focus(FocusTarget::language_menu);
}

// Does nothing off Windows. Step and variant are written before the guide is opened, so it starts
// with the right content; variant 0 stands for a missing cable, 1 for a present one.
void MainWindow::open_hifi_cable_guide(int step) {
    if (!read_Bool(Prop::windows_platform)) return;
    write_Int(Prop::hifi_guide_step, step);
    write_Int(Prop::hifi_guide_variant, read_Bool(Prop::hifi_cable_missing) ? 0 : 1);
    write_Bool(Prop::device_picker_open, false);
    write_Bool(Prop::voice_list_open, false);
    write_Bool(Prop::hifi_cable_guide_open, true);
}

void MainWindow::redetect_audio_devices() {
    // A request made during a running refresh or audio set-up is dropped, not queued.
    if (read_Bool(Prop::audio_devices_refreshing) || read_Bool(Prop::audio_setup_busy)) return;
    write_Bool(Prop::device_detection_requested, true);
    write_String(Prop::audio_devices_status_text, "");
    refresh_audio_devices_.raise();
}

void MainWindow::close_hifi_cable_guide(bool apply) {
    // The first write destroys the guide; the rest runs on the window alone.
    write_Bool(Prop::hifi_cable_guide_open, false);
    if (apply) set_windows_audio_auto_.raise();
    focus(FocusTarget::main);
}

void MainWindow::cancel_audio_preparation() {
    if (!read_Bool(Prop::audio_preparation_pending) && !read_Bool(Prop::audio_preparation_waiting)) return;
    // The generation moves on only when there was something to cancel. Going from 4 to 5, it lets
    // work begun under 4 be told from later work.
    write_Int(Prop::audio_preparation_generation, read_Int(Prop::audio_preparation_generation) + 1);
    write_Bool(Prop::audio_preparation_pending, false);
    write_Bool(Prop::audio_preparation_waiting, false);
    // The busy flag is shared with the cable test. Clearing it during a test would let
    // redetect_audio_devices through while the test still runs.
    if (!read_Bool(Prop::hifi_cable_test_running)) write_Bool(Prop::audio_setup_busy, false);
}

void MainWindow::start_configuration_guide() {
    // The tour waits while the meeting's caption list holds rows, also once a stop has taken
    // them off the screen (the caption area shows a stopped meeting's rows no longer); in venue
    // mode it looks at the live venue captions.
    std::shared_ptr<ListModel> captions;
    if (near_number(read_Int(Prop::active_mode), 2)) {
        if (read_Bool(Prop::venue_running) && read_Bool(Prop::venue_live_view)) {
            captions = read_Model(Prop::venue_caption_rows);
        }
    } else {
        captions = read_Model(Prop::chat_rows);
    }
    // A null model counts as no captions, so it does not hold the tour back.
    if (!read_Bool(Prop::signed_in) || read_Bool(Prop::session_busy) || read_Bool(Prop::venue_running) ||
        read_Bool(Prop::onboarding_visible) || (captions && captions->count() > 0)) {
        return;
    }
    // The step is reset before the tour is shown, so it begins at its first step each time.
    write_Int(Prop::configuration_guide_step, 0);
    write_Bool(Prop::configuration_guide_visible, true);
}

// Leads to the sign-in dialog when signed out and to the account tab, number 3, otherwise.
void MainWindow::open_account_settings() {
    if (!read_Bool(Prop::signed_in)) {
        write_Int(Prop::sign_in_step, 0);
        write_Bool(Prop::sign_in_open, true);
        load_sign_in_methods_.raise();
        return;
    }
    // The tab is chosen before the settings open, so they appear on the account page; the tab's
    // own reaction clears any earlier selection and voice list.
    write_Int(Prop::settings_tab, 3);
    write_Bool(Prop::settings_open, true);
    if (read_Bool(Prop::signed_in)) sync_account_.raise();
}

}  // namespace orvane::ui

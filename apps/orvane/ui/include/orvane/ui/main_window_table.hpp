// The main window's interface as one table: every property (name, type, access, declared
// initial value) and every callback (name, result, arguments, whether the application has an
// invoker for it). The facade's accessors, the headless window and the conformance test all
// expand these lists, so they cannot drift apart.
//
// Order matters: public properties and callbacks are listed in the window's declaration order.
// Keep Main.qml in the same order when adding a row.
#pragma once

// P(name, type, access, initial): the public properties.
#define ORVANE_MAIN_WINDOW_PUBLIC_PROPERTIES(P) \
    P(start_button_text, String, S, text("登录后使用实时翻译")) \
    P(google_linked, Bool, S, zero()) \
    P(sign_in_methods_text, String, S, zero()) \
    P(account_rows, Model, S, zero()) \
    P(google_sign_in_busy, Bool, GS, zero()) \
    P(signed_in, Bool, GS, zero()) \
    P(account_name, String, S, text("未登录")) \
    P(phone_linked, Bool, S, zero()) \
    P(account_status_text, String, GS, zero()) \
    P(account_detail_rows, Model, S, zero()) \
    P(account_id, String, GS, zero()) \
    P(api_key_guide_error_text, String, S, zero()) \
    P(audio_preparation_generation, Int, GS, zero()) \
    P(audio_preparation_pending, Bool, GS, zero()) \
    P(any_direction_ready, Bool, S, zero()) \
    P(audio_preparation_waiting, Bool, GS, zero()) \
    P(prepared_managed_access, Bool, GS, boolean(true)) \
    P(prepared_provider_index, Int, GS, zero()) \
    P(prepared_route_key, String, GS, zero()) \
    P(google_binding_busy, Bool, GS, zero()) \
    P(audio_setup_busy, Bool, GS, zero()) \
    P(hifi_cable_check_passed, Bool, S, zero()) \
    P(configuration_guide_visible, Bool, G, zero()) \
    P(direction_index, Int, S, zero()) \
    P(doubao_clone_name_text, String, S, zero()) \
    P(doubao_voice_reset_flag, Bool, S, zero()) \
    P(doubao_voice_choice_flag, Bool, S, zero()) \
    P(doubao_voice_rows, Model, S, texts({"", "zh_female_vv_uranus_bigtts", "zh_male_jingqiangkanye_emo_mars_bigtts"})) \
    P(doubao_voice_index, Int, S, zero()) \
    P(doubao_voice_options, Model, S, ui_texts({{"实时克隆输入声音", "Clone input voice in real time"}, {"女声 · VV", "Female · VV"}, {"男声 · 京腔侃爷", "Male · Jingqiang Kanye"}})) \
    P(virtual_device_prompt_visible, Bool, GS, zero()) \
    P(virtual_devices_missing, Bool, GS, zero()) \
    P(virtual_devices_installing, Bool, GS, zero()) \
    P(notice_text, String, GS, zero()) \
    P(meeting_failure_cause, Int, GS, zero()) \
    P(google_sign_in_offered, Bool, S, boolean(true)) \
    P(hifi_cable_status_text, String, S, zero()) \
    P(hifi_cable_missing, Bool, S, zero()) \
    P(hifi_cable_ready, Bool, GS, zero()) \
    P(hifi_cable_status_detail, String, GS, zero()) \
    P(hifi_cable_test_passed, Bool, S, zero()) \
    P(hifi_cable_test_running, Bool, GS, zero()) \
    P(audio_devices_refreshing, Bool, GS, zero()) \
    P(audio_devices_status_text, String, S, zero()) \
    P(device_detection_requested, Bool, GS, zero()) \
    P(windows_audio_auto_setup, Bool, S, zero()) \
    P(hifi_cable_test_result_text, String, GS, zero()) \
    P(hifi_cable_guide_open, Bool, G, zero()) \
    P(history_notice_text, String, GS, zero()) \
    P(history_rows, Model, S, zero()) \
    P(history_session_captions, Model, S, zero()) \
    P(history_search_text, String, G, zero()) \
    P(listen_via_meeting_bus, Bool, GS, zero()) \
    P(api_key_dialog_open, Bool, S, zero()) \
    P(personal_key_configured, Bool, S, zero()) \
    P(api_key_save_state, Int, GS, zero()) \
    P(api_key_status_text, String, S, ui_text("未配置密钥", "no key")) \
    P(meeting_language_options, Model, G, zero()) \
    P(microphone_level_text, String, S, ui_text("等待麦克风输入", "Waiting for microphone input")) \
    P(history_records, Model, S, zero()) \
    P(sign_in_open, Bool, GS, zero()) \
    P(sign_in_restoring, Bool, S, zero()) \
    P(sign_in_step, Int, GS, zero()) \
    P(macos_platform, Bool, S, zero()) \
    P(managed_access, Bool, GS, boolean(true)) \
    P(meeting_minutes_left_text, String, S, zero()) \
    P(install_prompt_flag, Bool, S, zero()) \
    P(meeting_microphone_label, String, S, text("OrvaneVirtualMic")) \
    P(meeting_speaker_label, String, S, text("OrvaneMeetingBus")) \
    P(chat_update_text, String, S, zero()) \
    P(chat_view_rows, Model, S, zero()) \
    P(chat_rows, Model, S, zero()) \
    P(microphone_name, String, S, ui_text("正在检测麦克风", "Detecting microphones")) \
    P(microphone_index, Int, S, zero()) \
    P(microphone_level, Float, S, zero()) \
    P(microphones, Model, S, ui_texts({{"关闭", "Close"}})) \
    P(microphone_ready, Bool, GS, zero()) \
    P(onboarding_visible, Bool, GS, zero()) \
    P(listen_source_ready, Bool, GS, zero()) \
    P(translation_output_index, Int, S, zero()) \
    P(translation_outputs, Model, S, ui_texts({{"系统默认", "System Default"}})) \
    P(translation_output_ready, Bool, S, zero()) \
    P(translation_output_name, String, S, ui_text("正在检测输出设备", "Detecting output devices")) \
    P(price_value_text, String, S, zero()) \
    P(price_label_text, String, S, text("价格待查询")) \
    P(price_note_text, String, S, zero()) \
    P(provider_index, Int, GS, zero()) \
    P(service_rows, Model, S, bools({false, false, false, false})) \
    P(qwen_clone_name_text, String, S, zero()) \
    P(qwen_voice_choice_flag, Bool, S, zero()) \
    P(qwen_voice_rows, Model, S, texts({"Tina", "Serena", "Cindy", "Ethan", "Raymond", "Harvey", "@realtime"})) \
    P(qwen_voice_index, Int, S, zero()) \
    P(qwen_voice_options, Model, S, ui_texts({{"女声 · Tina · 甜美温暖", "Female · Tina · Sweet, warm"}, {"女声 · Serena · 温柔", "Female · Serena · Gentle"}, {"女声 · Cindy · 台湾口音", "Female · Cindy · Taiwanese accent"}, {"男声 · Ethan · 阳光", "Male · Ethan · Bright"}, {"男声 · Raymond · 清亮", "Male · Raymond · Clear"}, {"男声 · Harvey · 低沉温和", "Male · Harvey · Deep, mellow"}, {"实时克隆输入声音", "Clone input voice in real time"}})) \
    P(api_key_dialog_workspace, String, S, zero()) \
    P(qwen_workspace_state, Int, GS, zero()) \
    P(qwen_workspace, String, GS, zero()) \
    P(history_extra_rows, Model, S, zero()) \
    P(recharge_url, String, GS, zero()) \
    P(history_session_english, Bool, S, zero()) \
    P(history_session_id, String, GS, zero()) \
    P(history_session_summary, String, S, zero()) \
    P(history_session_title, String, S, zero()) \
    P(translating, Bool, GS, zero()) \
    P(session_started, Bool, GS, zero()) \
    P(elapsed_text, String, GS, text("00:00")) \
    P(settings_file_path, String, S, zero()) \
    P(settings_open, Bool, GS, zero()) \
    P(settings_tab, Int, S, zero()) \
    P(sms_sign_in_offered, Bool, GS, zero()) \
    P(sms_busy, Bool, GS, zero()) \
    P(sms_code_input, String, GS, zero()) \
    P(sms_resend_seconds, Int, GS, zero()) \
    P(phone_prefix_input, String, G, text("+86")) \
    P(phone_number_input, String, G, zero()) \
    P(sms_status_text, String, S, zero()) \
    P(listen_source_index, Int, S, integer(1)) \
    P(listen_sources, Model, S, ui_texts({{"关闭", "Close"}, {"系统声音（所有应用）", "System audio (all apps)"}})) \
    P(translation_audio_queue_text, String, S, ui_text("翻译待播音频：检测中", "Translation audio queued: checking")) \
    P(speak_monitor_enabled, Bool, GS, boolean(true)) \
    P(speak_monitor_status_text, String, S, zero()) \
    P(speak_monitor_volume, Int, GS, integer(15)) \
    P(speaker_volume, Int, S, integer(100)) \
    P(sign_in_required, Bool, GS, zero()) \
    P(account_service_available, Bool, S, zero()) \
    P(status_text, String, GS, ui_text("准备就绪", "Ready")) \
    P(meeting_language_position, Int, G, integer(1)) \
    P(toast_text, String, S, zero()) \
    P(active_node_index, Int, S, zero()) \
    P(translation_node_index, Int, GS, zero()) \
    P(node_check_running, Bool, S, zero()) \
    P(node_check_failed, Bool, S, zero()) \
    P(english_ui, Bool, GS, zero()) \
    P(system_font_family, String, S, bound(Binding::system_font_family)) \
    P(managed_session_text, String, S, zero()) \
    P(virtual_devices_status_detail, String, S, zero()) \
    P(virtual_devices_not_installed, Bool, S, zero()) \
    P(virtual_devices_status_text, String, S, zero()) \
    P(venue_running, Bool, GS, zero()) \
    P(venue_output_rows, Model, S, zero()) \
    P(venue_minutes_left_text, String, S, zero()) \
    P(venue_can_start, Bool, S, zero()) \
    P(venue_selection_resolved, Bool, S, zero()) \
    P(venue_elapsed_text, String, S, zero()) \
    P(venue_setup_hint, String, S, zero()) \
    P(venue_input_name, String, S, zero()) \
    P(venue_input_index, Int, S, zero()) \
    P(venue_inputs, Model, S, zero()) \
    P(venue_input_available, Bool, S, zero()) \
    P(venue_api_key_status_text, String, S, zero()) \
    P(venue_api_key_configured, Bool, S, zero()) \
    P(venue_language_valid, Bool, S, zero()) \
    P(venue_input_level, Float, S, zero()) \
    P(venue_live_text, String, S, zero()) \
    P(venue_caption_lines, Model, S, zero()) \
    P(venue_caption_rows, Model, S, zero()) \
    P(venue_multi_output, Bool, S, zero()) \
    P(venue_output_name, String, S, zero()) \
    P(venue_output_index, Int, S, zero()) \
    P(venue_output_devices, Model, S, zero()) \
    P(venue_outputs_valid, Bool, S, zero()) \
    P(venue_output_ready, Bool, S, zero()) \
    P(venue_provider_index, Int, GS, zero()) \
    P(venue_session_id, String, S, zero()) \
    P(venue_session_source_language, String, S, zero()) \
    P(venue_source_language_index, Int, S, zero()) \
    P(venue_source_languages, Model, S, zero()) \
    P(venue_status_text, String, S, zero()) \
    P(venue_state, Int, S, zero()) \
    P(venue_session_languages, String, S, zero()) \
    P(venue_target_language_index, Int, S, zero()) \
    P(venue_target_languages, Model, GS, zero()) \
    P(venue_live_view, Bool, S, zero()) \
    P(venue_notice_text, String, S, zero()) \
    P(venue_failure_cause, Int, S, zero()) \
    P(venue_voice_index, Int, S, zero()) \
    P(venue_voices, Model, S, zero()) \
    P(active_mode, Int, GS, zero()) \
    P(voice_creation_running, Bool, S, zero()) \
    P(voice_preview_text, String, GS, zero()) \
    P(voice_creation_status_text, String, S, zero()) \
    P(voice_language_english, Bool, GS, zero()) \
    P(voice_creation_state, Int, S, zero()) \
    P(voice_creation_id, String, GS, text("OrvaneVoice01")) \
    P(voice_creation_name, String, GS, zero()) \
    P(voice_creation_open, Bool, GS, zero()) \
    P(doubao_slot_postpaid, Bool, GS, boolean(true)) \
    P(voice_reference_text, String, GS, zero()) \
    P(voice_retrain_confirmed, Bool, GS, zero()) \
    P(voice_creation_step, Int, S, zero()) \
    P(voice_query_available, Bool, S, zero()) \
    P(voice_provider_doubao, Bool, GS, zero()) \
    P(voice_manager_status_text, String, S, zero()) \
    P(voice_manager_rows, Model, S, zero()) \
    P(voice_manager_key_configured, Bool, S, zero()) \
    P(voice_query_running, Bool, S, zero()) \
    P(voice_query_state, Int, S, zero()) \
    P(voice_manager_open, Bool, GS, zero()) \
    P(voice_creation_prefill_flag, Bool, G, boolean(true)) \
    P(voice_creation_prefill_text, String, G, zero()) \
    P(reference_recording_absent, Bool, S, zero()) \
    P(reference_duration_text, String, S, zero()) \
    P(reference_audio_state, Int, S, zero()) \
    P(reference_level, Float, S, zero()) \
    P(reference_source_text, String, S, zero()) \
    P(reference_error_text, String, S, zero()) \
    P(reference_page_open, Bool, G, zero()) \
    P(reference_preview_active, Bool, S, zero()) \
    P(reference_recording, Bool, S, zero()) \
    P(reference_audio_present, Bool, S, zero()) \
    P(reference_reading_text, String, S, zero()) \
    P(reference_busy, Bool, S, zero()) \
    P(voice_selection_notice_text, String, S, zero()) \
    P(postpaid_voice_id, String, S, zero()) \
    P(postpaid_voice_name, String, S, zero()) \
    P(postpaid_voice_confirm_visible, Bool, S, zero()) \
    P(balance_amount_text, String, S, text("余额待查询")) \
    P(balance_breakdown_text, String, S, zero()) \
    P(balance_insufficient, Bool, GS, zero()) \
    P(balance_text, String, S, text("余额待查询")) \
    P(sound_server_away, Bool, GS, zero()) \
    P(windows_platform, Bool, S, zero()) \
    P(unsaved_close_dialog_open, Bool, GS, zero()) \
    P(unsaved_close_reason_text, String, S, zero())

// P(name, type, N, initial): the window's own properties. They have no accessor of the facade;
// the window's reactions, its language menu, the language-list builders and the start-up texts
// use them.
#define ORVANE_MAIN_WINDOW_PRIVATE_PROPERTIES(P) \
    P(device_picker_open, Bool, N, zero()) \
    P(device_picker_highlight, Int, N, zero()) \
    P(device_picker_selected, Int, N, bound(Binding::device_picker_selected)) \
    P(device_picker_scroll, Real, N, zero()) \
    P(device_picker_mode, Bool, N, zero()) \
    P(device_picker_role, Int, N, zero()) \
    P(device_picker_for_input, Bool, N, boolean(true)) \
    P(device_picker_for_output, Bool, N, zero()) \
    P(device_picker_for_venue, Bool, N, zero()) \
    P(device_picker_rows, Model, N, bound(Binding::device_picker_rows)) \
    P(voice_list_open, Bool, N, zero()) \
    P(voice_list_in_settings, Bool, N, zero()) \
    P(voice_list_highlight, Int, N, zero()) \
    P(voice_list_scroll, Real, N, zero()) \
    P(voice_list_anchor, Real, N, bound(Binding::voice_list_anchor)) \
    P(voice_list_origin, Int, N, zero()) \
    P(voice_list_kind, Int, N, zero()) \
    P(voice_list_doubao, Bool, N, bound(Binding::voice_list_doubao)) \
    P(voice_list_rows, Model, N, bound(Binding::voice_list_rows)) \
    P(voice_list_row_names, Model, N, bound(Binding::voice_list_row_names)) \
    P(service_menu_open, Bool, N, zero()) \
    P(service_menu_for_venue, Bool, N, zero()) \
    P(service_menu_highlight, Int, N, zero()) \
    P(service_menu_alt_placement, Bool, N, zero()) \
    P(language_menu_open, Bool, N, zero()) \
    P(qwen_route_menu, Bool, N, zero()) \
    P(qwen_route_slot, Int, N, zero()) \
    P(venue_language_menu, Bool, N, zero()) \
    P(venue_language_menu_index, Int, N, bound(Binding::venue_language_menu_index)) \
    P(language_menu_picker, Int, N, zero()) \
    P(language_menu_rows, Model, N, bound(Binding::language_menu_rows)) \
    P(language_menu_highlight, Int, N, zero()) \
    P(language_menu_secondary_highlight, Int, N, zero()) \
    P(language_menu_scroll, Real, N, zero()) \
    P(language_menu_viewport_height, Real, N, bound(Binding::language_menu_viewport_height)) \
    P(language_anchor_x, Model, N, numbers({0, 0, 0, 0})) \
    P(language_anchor_y, Model, N, numbers({0, 0, 0, 0})) \
    P(language_anchor_width, Model, N, numbers({0, 0, 0, 0})) \
    P(qwen_picker_metric_a, Model, N, numbers({0, 0, 0, 0})) \
    P(qwen_picker_metric_b, Model, N, numbers({0, 0, 0, 0})) \
    P(qwen_language_rows, Model, N, bound(Binding::qwen_language_rows)) \
    P(venue_language_rows, Model, N, bound(Binding::venue_language_rows)) \
    P(qwen_picker_flags, Model, N, bools({false, false, false, false, false, false, false, false})) \
    P(qwen_language_picker_active, Bool, N, bound(Binding::qwen_language_picker_active)) \
    P(access_mode_confirm_open, Bool, N, zero()) \
    P(setup_prompt_open, Bool, N, zero()) \
    P(popup_open, Bool, N, zero()) \
    P(start_overlay_open, Bool, N, zero()) \
    P(sign_in_page_shown, Bool, N, bound(Binding::sign_in_page_shown)) \
    P(anchored_popup_allowed, Bool, N, bound(Binding::anchored_popup_allowed)) \
    P(anchor_x, Real, N, zero()) \
    P(anchor_y, Real, N, zero()) \
    P(anchor_width, Real, N, zero()) \
    P(anchor_height, Real, N, zero()) \
    P(anchored_popup_open, Bool, N, zero()) \
    P(monitor_volume_dragging, Bool, N, zero()) \
    P(transient_rows, Model, N, zero()) \
    P(settings_selection, Int, N, integer(-1)) \
    P(settings_scroll_position, Int, N, zero()) \
    P(service_panel_scroll, Real, N, zero()) \
    P(voice_manager_seen, Bool, N, zero()) \
    P(api_key_input, String, N, zero()) \
    P(api_key_extra_input, String, N, zero()) \
    P(hifi_guide_refresh_count, Int, N, zero()) \
    P(hifi_guide_step, Int, N, zero()) \
    P(hifi_guide_variant, Int, N, zero()) \
    P(configuration_guide_step, Int, N, zero()) \
    P(session_busy, Bool, N, bound(Binding::session_busy)) \
    P(session_connecting, Bool, N, bound(Binding::session_connecting)) \
    P(session_failed, Bool, N, bound(Binding::session_failed)) \
    P(audio_ready, Bool, N, bound(Binding::audio_ready)) \
    P(managed_service_unavailable, Bool, N, zero()) \
    P(service_access_ready, Bool, N, bound(Binding::service_access_ready)) \
    P(start_shortcut_mode, Bool, N, bound(Binding::start_shortcut_mode)) \
    P(api_key_dialog_for_venue, Bool, N, zero()) \
    P(meeting_setup_example_open, Bool, N, zero()) \
    P(delete_record_dialog_open, Bool, N, zero()) \
    P(row_menu_index, Int, N, integer(-1)) \
    P(focus_move_request, Int, N, zero()) \
    P(focus_move_backward, Bool, N, zero()) \
    P(shown_caption_rows, Model, N, bound(Binding::shown_caption_rows)) \
    P(no_rows, Model, N, zero()) \
    P(window_height, Real, N, real(880)) \
    P(qwen_meeting_languages_ready, Bool, N, zero()) \
    P(meeting_language_options_ready, Bool, N, zero()) \
    P(qwen_language_menu, Int, N, integer(-1)) \
    P(meeting_source_index, Int, N, zero()) \
    P(meeting_source_choice, Int, N, zero()) \
    P(meeting_target_choice, Int, N, zero()) \
    P(meeting_language_row_offsets, Model, N, zero()) \
    P(speak_source_code, String, N, zero()) \
    P(speak_target_code, String, N, zero()) \
    P(meeting_language_native_names, Model, N, zero()) \
    P(meeting_source_allowed, Model, N, zero()) \
    P(meeting_target_allowed, Model, N, zero()) \
    P(meeting_source_choices, Model, N, zero()) \
    P(meeting_target_choices, Model, N, zero()) \
    P(qwen_source_language_names, Model, N, zero()) \
    P(qwen_target_language_names, Model, N, zero()) \
    P(qwen_route_indices, Model, N, numbers({0, 1, 1, 0})) \
    P(qwen_route_codes, Model, N, texts({"ZH", "EN", "EN", "ZH"})) \
    P(provider_selectable, Model, N, bools({true, false, false, true})) \
    P(speak_label, String, N, ui_text("我说", "What I say")) \
    P(listen_label, String, N, ui_text("我听", "What I hear")) \
    P(doubao_provider_name, String, N, ui_text("豆包同声传译 2.0", "Doubao Simultaneous Interpretation 2.0")) \
    P(gemini_provider_name, String, N, text("Gemini 3.5 Live Translate")) \
    P(openai_provider_name, String, N, text("OpenAI gpt-realtime-translate")) \
    P(qwen_provider_name, String, N, ui_text("千问 qwen3.8-livetranslate", "Qwen qwen3.8-livetranslate")) \
    P(meeting_app_device_hint, String, N, zero()) \
    P(meeting_bus_speaker_hint, String, N, zero()) \
    P(process_capture_hint, String, N, zero()) \
    P(system_capture_hint, String, N, zero()) \
    P(onboarding_step, Int, N, zero()) \
    P(cable_level_bars_1, Model, N, numbers({0, 0, 0, 0, 0})) \
    P(cable_level_bars_2, Model, N, numbers({0, 0, 0, 0, 0})) \
    P(cable_level_bars_3, Model, N, numbers({0, 0, 0, 0, 0})) \
    P(cable_level_bars_4, Model, N, numbers({0, 0, 0, 0, 0})) \
    P(voice_manager_focus_serial, Int, N, zero()) \
    P(audio_page_focus_forward, Int, N, zero()) \
    P(voice_manager_return_focus, Bool, N, zero()) \
    P(voice_lookup_slot_kind, Bool, N, boolean(true)) \
    P(voice_lookup_voice_id, String, N, zero()) \
    P(setup_example_anchor_x, Real, N, zero()) \
    P(setup_example_anchor_y, Real, N, zero()) \
    P(setup_example_anchor_width, Real, N, zero()) \
    P(setup_example_anchor_height, Real, N, zero()) \
    P(voice_list_close_count, Int, N, zero()) \
    P(meeting_source_label, String, N, zero()) \
    P(meeting_target_label, String, N, zero()) \
    P(incoming_audio_selectable, Bool, N, bound(Binding::incoming_audio_selectable)) \
    P(header_service_chip_visible, Bool, N, zero()) \
    P(node_menu_highlight, Int, N, zero()) \
    P(sign_in_demo_playing, Bool, N, boolean(true))

// D(name): bindings Main.qml declares on the window for its children alone. No C++ code reads
// them, so the headless window does not keep them.
#define ORVANE_MAIN_WINDOW_DISPLAY_BINDINGS(D) \
    D(toast_display_text) \
    D(meeting_setup_example_allowed) \
    D(api_key_dialog_allowed) \
    D(headphone_route_text) \
    D(session_live) \
    D(meeting_cable_route_incomplete) \
    D(using_own_api) \
    D(own_key_missing) \
    D(managed_service_ready) \
    D(active_elapsed_text) \
    D(active_minutes_left_text) \
    D(minutes_left_display_text) \
    D(active_notice_text) \
    D(session_failure_cause) \
    D(hifi_cable_setup_suggested) \
    D(api_key_dialog_provider_index) \
    D(account_status_display_text) \
    D(notice_display_text) \
    D(sms_status_display_text) \
    D(balance_breakdown_display_text) \
    D(balance_display_text) \
    D(voice_notice_display_text) \
    D(active_provider_index) \
    D(active_service_name) \
    D(active_service_name_copy) \
    D(window_width) \
    D(service_order) \
    D(direction_codes) \
    D(selected_voice_text) \
    D(source_language_text) \
    D(target_language_text) \
    D(active_input_title) \
    D(active_output_title) \
    D(active_input_role_text) \
    D(active_output_role_text) \
    D(active_input_index) \
    D(active_input_devices) \
    D(active_input_level) \
    D(active_input_ready) \
    D(active_input_route_text) \
    D(default_input_selected) \
    D(active_output_index) \
    D(active_output_devices) \
    D(active_output_ready) \
    D(active_output_route_text) \
    D(active_caption_lines) \
    D(active_caption_text) \
    D(configuration_guide_title) \
    D(configuration_guide_body) \
    D(chinese_language_option_label) \
    D(english_language_option_label) \
    D(auto_node_label) \
    D(translation_node_label) \
    D(sms_send_button_text) \
    D(qwen_workspace_message) \
    D(voice_list_centered) \
    D(configuration_coach_height) \
    D(device_picker_top) \
    D(device_picker_left) \
    D(device_picker_offset) \
    D(voice_list_height) \
    D(voice_list_width) \
    D(voice_list_x) \
    D(voice_list_y) \
    D(content_preferred_width) \
    D(content_preferred_height) \
    D(content_min_width) \
    D(content_min_height) \
    D(content_x) \
    D(content_y) \
    D(leading_column_width) \
    D(session_extra_width) \
    D(session_content_x) \
    D(language_menu_x_second) \
    D(language_menu_x) \
    D(qwen_language_menu_y) \
    D(device_anchor_rect_1) \
    D(device_anchor_rect_2) \
    D(device_anchor_rect_3) \
    D(device_anchor_rect_4) \
    D(device_anchor_rect_5) \
    D(device_anchor_rect_6) \
    D(device_picker_default_y) \
    D(device_picker_x) \
    D(device_picker_y) \
    D(highlight_rect) \
    D(highlight_center_x) \
    D(highlight_center_y) \
    D(node_menu_anchor) \
    D(service_chip_rect) \
    D(language_caption_cuts) \
    D(node_menu_anchor_center_x) \
    D(node_menu_anchor_center_y) \
    D(speak_monitor_anchor_center_x) \
    D(speak_monitor_anchor_center_y) \
    D(voice_anchor_rect_0) \
    D(voice_anchor_rect_1) \
    D(voice_anchor_rect_2) \
    D(voice_anchor_rect_3) \
    D(voice_list_anchor_rect) \
    D(voice_list_anchor_x) \
    D(voice_list_anchor_y) \
    D(voice_list_anchor_height) \
    D(voice_list_anchor_width) \
    D(route_card_rect) \
    D(own_api_action_point_x) \
    D(own_api_action_point_y) \
    D(hifi_guide_anchor_x) \
    D(hifi_guide_anchor_y) \
    D(hifi_guide_anchor_width) \
    D(hifi_guide_anchor_height) \
    D(price_label_x) \
    D(price_label_mid_y) \
    D(price_value_left) \
    D(price_value_right) \
    D(price_value_mid_y) \
    D(hifi_cable_suggestion_visible) \
    D(price_estimate_visible)

// C(name, result, (argument types), invoker | no_invoker): the callbacks, one handler each.
#define ORVANE_MAIN_WINDOW_CALLBACKS(C) \
    C(sync_account, void, (), invoker) \
    C(refresh_account, void, (), invoker) \
    C(set_dark_mode, void, (bool), no_invoker) \
    C(cancel_binding, void, (), no_invoker) \
    C(start_google_binding, void, (), no_invoker) \
    C(begin_phone_binding, void, (), no_invoker) \
    C(send_binding_sms_code, void, (), no_invoker) \
    C(verify_binding_sms_code, void, (), no_invoker) \
    C(finish_configuration_guide, void, (), no_invoker) \
    C(copy_text, void, (std::string), no_invoker) \
    C(set_direction, void, (int), no_invoker) \
    C(select_doubao_voice, void, (int), no_invoker) \
    C(use_hifi_cable, void, (), no_invoker) \
    C(set_hifi_cable_format, void, (), no_invoker) \
    C(set_windows_audio_auto, void, (), no_invoker) \
    C(open_cable_download_page, void, (), no_invoker) \
    C(open_sound_control_panel, void, (), no_invoker) \
    C(delete_history_session, void, (std::string), no_invoker) \
    C(export_history_session, void, (std::string), no_invoker) \
    C(filter_history, void, (std::string), invoker) \
    C(open_history_session, void, (std::string), invoker) \
    C(install_virtual_audio_devices, void, (), no_invoker) \
    C(set_ui_language, void, (bool), no_invoker) \
    C(meeting_language_selected, void, (int, int), no_invoker) \
    C(refresh_meeting_languages, void, (), no_invoker) \
    C(cancel_sign_in, void, (), no_invoker) \
    C(load_sign_in_methods, void, (), invoker) \
    C(start_google_sign_in, void, (), no_invoker) \
    C(sign_out, void, (), no_invoker) \
    C(select_microphone, void, (int), no_invoker) \
    C(set_access_mode, void, (bool), no_invoker) \
    C(parse_qwen_workspace_input, std::string, (std::string), no_invoker) \
    C(finish_onboarding, void, (), no_invoker) \
    C(open_api_key_guide, void, (int), no_invoker) \
    C(open_microphone_privacy_settings, void, (), no_invoker) \
    C(start_recharge, void, (), invoker) \
    C(open_usage_page, void, (), no_invoker) \
    C(select_translation_output, void, (int), no_invoker) \
    C(select_provider, void, (int), no_invoker) \
    C(select_qwen_meeting_language, void, (int, int), no_invoker) \
    C(select_saved_voice, void, (int), no_invoker) \
    C(check_qwen_workspace, void, (std::string), no_invoker) \
    C(refresh_audio_devices, void, (), invoker) \
    C(reopen_browser, void, (), no_invoker) \
    C(finalize_history_session, void, (), no_invoker) \
    C(save_api_key, void, (int, std::string), invoker) \
    C(send_sign_in_sms_code, void, (), no_invoker) \
    C(verify_sign_in_sms_code, void, (), no_invoker) \
    C(select_listen_source, void, (int), invoker) \
    C(set_speak_monitor_enabled, void, (bool), no_invoker) \
    C(set_speak_monitor_volume, void, (int), no_invoker) \
    C(preview_speak_monitor_volume, void, (int), no_invoker) \
    C(set_speaker_volume, void, (int), no_invoker) \
    C(toggle_translation, void, (), invoker) \
    C(start_with_audio_preparation, void, (), no_invoker) \
    C(stop_translation, void, (), invoker) \
    C(stop_venue_session, void, (int), no_invoker) \
    C(select_translation_node, void, (int), no_invoker) \
    C(select_recommended_source, void, (), no_invoker) \
    C(add_venue_output, void, (), no_invoker) \
    C(select_venue_provider, void, (int, int), no_invoker) \
    C(export_venue_transcript, void, (), no_invoker) \
    C(open_venue_history, void, (), no_invoker) \
    C(set_venue_multi_output, void, (bool), no_invoker) \
    C(clear_venue_notice, void, (), no_invoker) \
    C(set_venue_output_choice, void, (int, int, int), no_invoker) \
    C(refresh_venue_devices, void, (), no_invoker) \
    C(remove_venue_output, void, (int), no_invoker) \
    C(save_venue_api_key, void, (int, std::string), no_invoker) \
    C(start_venue_session, void, (), no_invoker) \
    C(abort_venue_session, void, (), invoker) \
    C(select_venue_input, void, (), no_invoker) \
    C(request_venue_recharge, void, (), no_invoker) \
    C(detect_virtual_cables, void, (), no_invoker) \
    C(reset_voice_preview_text, void, (), no_invoker) \
    C(refresh_voice_creation_form, void, (), no_invoker) \
    C(create_doubao_voice, void, (), no_invoker) \
    C(create_voice, void, (), no_invoker) \
    C(select_cloned_voice, void, (bool, std::string), no_invoker) \
    C(query_voice_status, void, (std::string), no_invoker) \
    C(voice_manager_closed, void, (), no_invoker) \
    C(toggle_voice_manager, void, (bool), no_invoker) \
    C(voice_manager_notify, void, (), no_invoker) \
    C(refresh_voice_manager, void, (), no_invoker) \
    C(stop_reference_audio, void, (), no_invoker) \
    C(import_reference_audio, void, (), no_invoker) \
    C(prepare_reference_audio, void, (), no_invoker) \
    C(start_reference_recording, void, (), no_invoker) \
    C(preview_reference_audio, void, (), no_invoker) \
    C(confirm_postpaid_voice, void, (), no_invoker) \
    C(window_close_requested, void, (), no_invoker)

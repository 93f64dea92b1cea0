// The main window. Its properties are the contract with the application (MainWindow in C++):
// the public ones in the declared order, then the window's own. The C++ side writes them and
// reacts to their changes; this file declares them, their initial values and bindings, and
// passes every callback on to the application. main_window_table.hpp lists the same rows.
import QtQuick
import Orvane.Ui
import "private/retry_focus.js" as RetryFocus

Window {
    id: root

    // ---- Public properties ----
    property string start_button_text: "登录后使用实时翻译"
    property bool google_linked: false
    property string sign_in_methods_text: ""
    property var account_rows: RowList {}
    property bool google_sign_in_busy: false
    property bool signed_in: false
    property string account_name: "未登录"
    property bool phone_linked: false
    property string account_status_text: ""
    property var account_detail_rows: RowList {}
    property string account_id: ""
    property string api_key_guide_error_text: ""
    property int audio_preparation_generation: 0
    property bool audio_preparation_pending: false
    property bool any_direction_ready: false
    property bool audio_preparation_waiting: false
    property bool prepared_managed_access: true
    property int prepared_provider_index: 0
    property string prepared_route_key: ""
    property bool google_binding_busy: false
    property bool audio_setup_busy: false
    property bool hifi_cable_check_passed: false
    property bool configuration_guide_visible: false
    property int direction_index: 0
    property string doubao_clone_name_text: ""
    property bool doubao_voice_reset_flag: false
    property bool doubao_voice_choice_flag: false
    property var doubao_voice_rows: RowList { values: ["", "zh_female_vv_uranus_bigtts", "zh_male_jingqiangkanye_emo_mars_bigtts"] }
    property int doubao_voice_index: 0
    property var doubao_voice_options: RowList { values: [Tr.t("实时克隆输入声音", "Clone input voice in real time"), Tr.t("女声 · VV", "Female · VV"), Tr.t("男声 · 京腔侃爷", "Male · Jingqiang Kanye")] }
    property bool virtual_device_prompt_visible: false
    property bool virtual_devices_missing: false
    property bool virtual_devices_installing: false
    property string notice_text: ""
    // Why the failed meeting session stopped (SessionFailureCause's number), set as it fails.
    property int meeting_failure_cause: 0
    property bool google_sign_in_offered: true
    property string hifi_cable_status_text: ""
    property bool hifi_cable_missing: false
    property bool hifi_cable_ready: false
    property string hifi_cable_status_detail: ""
    property bool hifi_cable_test_passed: false
    property bool hifi_cable_test_running: false
    property bool audio_devices_refreshing: false
    property string audio_devices_status_text: ""
    property bool device_detection_requested: false
    property bool windows_audio_auto_setup: false
    property string hifi_cable_test_result_text: ""
    property bool hifi_cable_guide_open: false
    property string history_notice_text: ""
    property var history_rows: RowList {}
    property var history_session_captions: RowList {}
    property string history_search_text: ""
    property bool listen_via_meeting_bus: false
    property bool api_key_dialog_open: false
    property bool personal_key_configured: false
    property int api_key_save_state: 0
    property string api_key_status_text: Tr.t("未配置密钥", "no key")
    property var meeting_language_options: RowList {}
    property string microphone_level_text: Tr.t("等待麦克风输入", "Waiting for microphone input")
    property var history_records: RowList {}
    property bool sign_in_open: false
    property bool sign_in_restoring: false
    property int sign_in_step: 0
    property bool macos_platform: false
    property bool managed_access: true
    property string meeting_minutes_left_text: ""
    property bool install_prompt_flag: false
    property string meeting_microphone_label: "OrvaneVirtualMic"
    property string meeting_speaker_label: "OrvaneMeetingBus"
    property string chat_update_text: ""
    property var chat_view_rows: RowList {}
    property var chat_rows: RowList {}
    property string microphone_name: Tr.t("正在检测麦克风", "Detecting microphones")
    property int microphone_index: 0
    property real microphone_level: 0
    property var microphones: RowList { values: [Tr.t("关闭", "Close")] }
    property bool microphone_ready: false
    property bool onboarding_visible: false
    property bool listen_source_ready: false
    property int translation_output_index: 0
    property var translation_outputs: RowList { values: [Tr.t("系统默认", "System Default")] }
    property bool translation_output_ready: false
    property string translation_output_name: Tr.t("正在检测输出设备", "Detecting output devices")
    property string price_value_text: ""
    property string price_label_text: "价格待查询"
    property string price_note_text: ""
    property int provider_index: 0
    property var service_rows: RowList { values: [false, false, false, false] }
    property string qwen_clone_name_text: ""
    property bool qwen_voice_choice_flag: false
    property var qwen_voice_rows: RowList { values: ["Tina", "Serena", "Cindy", "Ethan", "Raymond", "Harvey", "@realtime"] }
    property int qwen_voice_index: 0
    property var qwen_voice_options: RowList { values: [Tr.t("女声 · Tina · 甜美温暖", "Female · Tina · Sweet, warm"), Tr.t("女声 · Serena · 温柔", "Female · Serena · Gentle"), Tr.t("女声 · Cindy · 台湾口音", "Female · Cindy · Taiwanese accent"), Tr.t("男声 · Ethan · 阳光", "Male · Ethan · Bright"), Tr.t("男声 · Raymond · 清亮", "Male · Raymond · Clear"), Tr.t("男声 · Harvey · 低沉温和", "Male · Harvey · Deep, mellow"), Tr.t("实时克隆输入声音", "Clone input voice in real time")] }
    property string api_key_dialog_workspace: ""
    property int qwen_workspace_state: 0
    property string qwen_workspace: ""
    property var history_extra_rows: RowList {}
    property string recharge_url: ""
    property bool history_session_english: false
    property string history_session_id: ""
    property string history_session_summary: ""
    property string history_session_title: ""
    property bool translating: false
    property bool session_started: false
    property string elapsed_text: "00:00"
    property string settings_file_path: ""
    property bool settings_open: false
    property int settings_tab: 0
    property bool sms_sign_in_offered: false
    property bool sms_busy: false
    property string sms_code_input: ""
    property int sms_resend_seconds: 0
    property string phone_prefix_input: "+86"
    property string phone_number_input: ""
    property string sms_status_text: ""
    property int listen_source_index: 1
    property var listen_sources: RowList { values: [Tr.t("关闭", "Close"), Tr.t("系统声音（所有应用）", "System audio (all apps)")] }
    property string translation_audio_queue_text: Tr.t("翻译待播音频：检测中", "Translation audio queued: checking")
    property bool speak_monitor_enabled: true
    property string speak_monitor_status_text: ""
    property int speak_monitor_volume: 15
    property int speaker_volume: 100
    property bool sign_in_required: false
    // Whether the program has an account client (a usable service address); set at start-up.
    property bool account_service_available: false
    property string status_text: Tr.t("准备就绪", "Ready")
    property int meeting_language_position: 1
    property string toast_text: ""
    property int active_node_index: 0
    property int translation_node_index: 0
    property bool node_check_running: false
    property bool node_check_failed: false
    property bool english_ui: false
    property string system_font_family: windows_platform ? "Segoe UI" : "PingFang SC"
    property string managed_session_text: ""
    property string virtual_devices_status_detail: ""
    property bool virtual_devices_not_installed: false
    property string virtual_devices_status_text: ""
    property bool venue_running: false
    property var venue_output_rows: RowList {}
    property string venue_minutes_left_text: ""
    property bool venue_can_start: false
    property bool venue_selection_resolved: false
    property string venue_elapsed_text: ""
    property string venue_setup_hint: ""
    property string venue_input_name: ""
    property int venue_input_index: 0
    property var venue_inputs: RowList {}
    property bool venue_input_available: false
    property string venue_api_key_status_text: ""
    property bool venue_api_key_configured: false
    property bool venue_language_valid: false
    property real venue_input_level: 0
    property string venue_live_text: ""
    property var venue_caption_lines: RowList {}
    property var venue_caption_rows: RowList {}
    property bool venue_multi_output: false
    property string venue_output_name: ""
    property int venue_output_index: 0
    property var venue_output_devices: RowList {}
    property bool venue_outputs_valid: false
    // The first output's speaker is one that exists now (the row "Output 1 speaker" tells it).
    property bool venue_output_ready: false
    property int venue_provider_index: 0
    property string venue_session_id: ""
    property string venue_session_source_language: ""
    property int venue_source_language_index: 0
    property var venue_source_languages: RowList {}
    property string venue_status_text: ""
    property int venue_state: 0
    property string venue_session_languages: ""
    property int venue_target_language_index: 0
    property var venue_target_languages: RowList {}
    property bool venue_live_view: false
    property string venue_notice_text: ""
    // Why the failed venue session stopped (SessionFailureCause's number), set as it fails.
    property int venue_failure_cause: 0
    property int venue_voice_index: 0
    property var venue_voices: RowList {}
    property int active_mode: 0
    property bool voice_creation_running: false
    property string voice_preview_text: ""
    property string voice_creation_status_text: ""
    property bool voice_language_english: false
    property int voice_creation_state: 0
    property string voice_creation_id: "OrvaneVoice01"
    property string voice_creation_name: ""
    property bool voice_creation_open: false
    property bool doubao_slot_postpaid: true
    property string voice_reference_text: ""
    property bool voice_retrain_confirmed: false
    property int voice_creation_step: 0
    property bool voice_query_available: false
    property bool voice_provider_doubao: false
    property string voice_manager_status_text: ""
    property var voice_manager_rows: RowList {}
    property bool voice_manager_key_configured: false
    property bool voice_query_running: false
    property int voice_query_state: 0
    property bool voice_manager_open: false
    property bool voice_creation_prefill_flag: true
    property string voice_creation_prefill_text: ""
    property bool reference_recording_absent: false
    property string reference_duration_text: ""
    property int reference_audio_state: 0
    property real reference_level: 0
    property string reference_source_text: ""
    property string reference_error_text: ""
    property bool reference_page_open: false
    property bool reference_preview_active: false
    property bool reference_recording: false
    property bool reference_audio_present: false
    property string reference_reading_text: ""
    property bool reference_busy: false
    property string voice_selection_notice_text: ""
    property string postpaid_voice_id: ""
    property string postpaid_voice_name: ""
    property bool postpaid_voice_confirm_visible: false
    property string balance_amount_text: "余额待查询"
    property string balance_breakdown_text: ""
    property bool balance_insufficient: false
    property string balance_text: "余额待查询"
    // The sound server was reached and is gone: no audio device can be used until it is back.
    property bool sound_server_away: false
    property bool windows_platform: false
    // The question before a close that would lose a session record not written yet, and why
    // it cannot be written (the application's Chinese text, shown localised).
    property bool unsaved_close_dialog_open: false
    property string unsaved_close_reason_text: ""

    // ---- The window's own properties ----
    property bool device_picker_open: false
    property int device_picker_highlight: 0
    property int device_picker_selected: device_picker_mode && near(device_picker_role, 6)
        ? (hifi_cable_ready && !listen_via_meeting_bus ? 1 : 0)
        : (device_picker_for_venue ? (device_picker_for_input ? venue_input_index : venue_output_index)
           : (device_picker_for_input ? microphone_index
              : (device_picker_for_output ? translation_output_index : listen_source_index)))
    property real device_picker_scroll: 0
    property bool device_picker_mode: false
    property int device_picker_role: 0
    property bool device_picker_for_input: true
    property bool device_picker_for_output: false
    property bool device_picker_for_venue: false
    property var device_picker_rows: device_picker_mode && near(device_picker_role, 6) ? hifi_route_rows
        : (device_picker_for_venue ? (device_picker_for_input ? venue_inputs : venue_output_devices)
           : (device_picker_for_input ? microphones
              : (device_picker_for_output ? translation_outputs : listen_sources)))
    property bool voice_list_open: false
    property bool voice_list_in_settings: false
    property int voice_list_highlight: 0
    property real voice_list_scroll: 0
    property real voice_list_anchor: near(voice_list_kind, 4) ? venue_voice_index
        : (voice_list_is_doubao(voice_list_kind, provider_index) ? doubao_voice_index : qwen_voice_index)
    property int voice_list_origin: 0
    property int voice_list_kind: 0
    property bool voice_list_doubao: voice_list_is_doubao(voice_list_kind, provider_index)
    property var voice_list_rows: near(voice_list_kind, 4) ? venue_voices
        : (voice_list_is_doubao(voice_list_kind, provider_index) ? doubao_voice_options : qwen_voice_options)
    property var voice_list_row_names: voice_list_is_doubao(voice_list_kind, provider_index) ? doubao_voice_rows
                                                                                            : qwen_voice_rows
    property bool service_menu_open: false
    property bool service_menu_for_venue: false
    property int service_menu_highlight: 0
    // While set, the service menu stands at the window's right edge instead of under the
    // session header's service chip.
    property bool service_menu_alt_placement: false
    property bool language_menu_open: false
    property bool qwen_route_menu: false
    property int qwen_route_slot: 0
    property bool venue_language_menu: false
    property int venue_language_menu_index: near(language_menu_picker, 0) ? venue_source_language_index : venue_target_language_index
    property int language_menu_picker: 0
    property var language_menu_rows: near(language_menu_picker, 0) ? meeting_source_choices : meeting_target_choices
    property int language_menu_highlight: 0
    property int language_menu_secondary_highlight: 0
    property real language_menu_scroll: 0
    // The Qwen list's visible height: its rows (40 px each, 7 px of padding above and below), at
    // most ten rows, and never within 12 px of the window's bottom edge.
    property real language_menu_viewport_height: Math.min((qwen_language_rows ? qwen_language_rows.count : 0) * 40 + 14,
                                                          window_height - qwen_language_menu_y - 12, 420)
    // Per Qwen picker (0-3): its centre x, its centre y (its list opens 18 px below) and its
    // width. The pickers keep them current.
    property var language_anchor_x: RowList { values: [0, 0, 0, 0] }
    property var language_anchor_y: RowList { values: [0, 0, 0, 0] }
    property var language_anchor_width: RowList { values: [0, 0, 0, 0] }
    // Two further placement values per Qwen picker, kept for the pickers.
    property var qwen_picker_metric_a: RowList { values: [0, 0, 0, 0] }
    property var qwen_picker_metric_b: RowList { values: [0, 0, 0, 0] }
    property var qwen_language_rows: qwen_route_slot % 2 === 0 ? qwen_source_language_names : qwen_target_language_names
    property var venue_language_rows: near(language_menu_picker, 0) ? venue_source_languages : venue_target_languages
    property var qwen_picker_flags: RowList { values: [false, false, false, false, false, false, false, false] }
    property bool qwen_language_picker_active: qwen_meeting_languages_ready
        && ((language_menu_open && qwen_route_menu) || any_flag_set(qwen_picker_flags, 8))
    property bool access_mode_confirm_open: false
    property bool setup_prompt_open: false
    property bool popup_open: false
    property bool start_overlay_open: false
    property bool sign_in_page_shown: sign_in_required && !signed_in
    property bool anchored_popup_allowed: (macos_platform || windows_platform) && !near(active_mode, 2)
    property real anchor_x: 0
    property real anchor_y: 0
    property real anchor_width: 0
    property real anchor_height: 0
    property bool anchored_popup_open: false
    property bool monitor_volume_dragging: false
    property var transient_rows: RowList {}
    property int settings_selection: -1
    property int settings_scroll_position: 0
    property real service_panel_scroll: 0
    property bool voice_manager_seen: false
    property string api_key_input: ""
    property string api_key_extra_input: ""
    property int hifi_guide_refresh_count: 0
    property int hifi_guide_step: 0
    property int hifi_guide_variant: 0
    property int configuration_guide_step: 0
    property bool session_busy: near(active_mode, 2) ? venue_running : (translating || audio_preparation_pending)
    property bool session_connecting: near(active_mode, 2) ? near(venue_state, 1)
                                                           : (status_text === "正在连接" || audio_preparation_pending)
    property bool session_failed: near(active_mode, 2) ? near(venue_state, 5)
                                                       : (status_text === "连接失败" || status_text === "配置错误")
    property bool audio_ready: near(active_mode, 2) ? (venue_input_available && venue_outputs_valid)
        : (any_direction_ready
           || (windows_platform && listen_via_meeting_bus && !hifi_cable_missing && translation_output_ready))
    property bool managed_service_unavailable: false
    property bool service_access_ready: managed_service_unavailable ? false
        : (managed_access ? true : (near(active_mode, 2) ? venue_api_key_configured : personal_key_configured))
    property bool start_shortcut_mode: near(active_mode, 0) || near(active_mode, 2)
    property bool api_key_dialog_for_venue: false
    property bool meeting_setup_example_open: false
    // The example only opens where it is allowed; when it closes the keyboard goes back to the
    // window's content.
    onMeeting_setup_example_openChanged: {
        if (meeting_setup_example_open && !meeting_setup_example_allowed)
            meeting_setup_example_open = false
        else if (!meeting_setup_example_open)
            focus_element(1)
    }
    property bool delete_record_dialog_open: false
    property int row_menu_index: -1
    property int focus_move_request: 0
    property bool focus_move_backward: false
    // A failed meeting's captions stay on the page until the next start. A venue page shows its
    // captions only while its session runs: after a failure the set-up comes back with every
    // output's speaker, so the user can plug the speaker back or choose another and start again
    // (the captions are in the session's record).
    property var shown_caption_rows: near(active_mode, 2)
        ? (venue_running && venue_live_view ? venue_caption_rows : no_rows)
        : (translating || status_text === "连接失败" || status_text === "配置错误" ? chat_rows : no_rows)
    property var no_rows: RowList {}
    property real window_height: height
    property real window_width: width
    property bool qwen_meeting_languages_ready: false
    property bool meeting_language_options_ready: false
    property int qwen_language_menu: -1
    property int meeting_source_index: 0
    property int meeting_source_choice: 0
    property int meeting_target_choice: 0
    property var meeting_language_row_offsets: RowList {}
    property string speak_source_code: ""
    property string speak_target_code: ""
    property var meeting_language_native_names: RowList {}
    property var meeting_source_allowed: RowList {}
    property var meeting_target_allowed: RowList {}
    property var meeting_source_choices: RowList {}
    property var meeting_target_choices: RowList {}
    property var qwen_source_language_names: RowList {}
    property var qwen_target_language_names: RowList {}
    // Until the application publishes the pickers: I speak Chinese heard as English, they speak
    // English heard as Chinese.
    property var qwen_route_indices: RowList { values: [0, 1, 1, 0] }
    property var qwen_route_codes: RowList { values: ["ZH", "EN", "EN", "ZH"] }
    property var provider_selectable: RowList { values: [true, false, false, true] }
    // Role and model labels until the application sets them at start-up.
    property string speak_label: Tr.t("我说", "What I say")
    property string listen_label: Tr.t("我听", "What I hear")
    property string doubao_provider_name: Tr.t("豆包同声传译 2.0", "Doubao Simultaneous Interpretation 2.0")
    property string gemini_provider_name: "Gemini 3.5 Live Translate"
    property string openai_provider_name: "OpenAI gpt-realtime-translate"
    property string qwen_provider_name: Tr.t("千问 qwen3.8-livetranslate", "Qwen qwen3.8-livetranslate")
    property string meeting_app_device_hint: ""
    property string meeting_bus_speaker_hint: ""
    property string process_capture_hint: ""
    property string system_capture_hint: ""
    property int onboarding_step: 0
    // Five bar values each, for the Hi-Fi Cable cards' level meters.
    property var cable_level_bars_1: RowList { values: [0, 0, 0, 0, 0] }
    property var cable_level_bars_2: RowList { values: [0, 0, 0, 0, 0] }
    property var cable_level_bars_3: RowList { values: [0, 0, 0, 0, 0] }
    property var cable_level_bars_4: RowList { values: [0, 0, 0, 0, 0] }
    property int voice_manager_focus_serial: 0
    property int audio_page_focus_forward: 0
    property bool voice_manager_return_focus: false
    // The voice manager's lookup of an existing Doubao voice, kept for the run: the slot kind
    // (true: postpaid custom name) and the voice id typed. Not the creation form's.
    property bool voice_lookup_slot_kind: true
    property string voice_lookup_voice_id: ""
    // The ready content's "View setup example" button, in window coordinates.
    property real setup_example_anchor_x: 0
    property real setup_example_anchor_y: 0
    property real setup_example_anchor_width: 0
    property real setup_example_anchor_height: 0
    // Counts the voice list's closings that hand the focus back to the ready content's voice field.
    property int voice_list_close_count: 0
    // The running meeting's source and target language codes in upper case, e.g. "JA", "KO".
    property string meeting_source_label: ""
    property string meeting_target_label: ""
    property bool incoming_audio_selectable: windows_platform && !near(active_mode, 2)
                                             && !(hifi_cable_ready && listen_via_meeting_bus)
    property bool header_service_chip_visible: false
    // The row of the translation node menu that is highlighted when it opens.
    property int node_menu_highlight: 0
    // The landing demo's running state, kept here so a new landing page resumes it as it was.
    property bool sign_in_demo_playing: true

    // ---- Display bindings (read by the window's children only) ----
    // The toast's text: the application's feedback line, else on the history page its notice.
    property string toast_display_text: RuntimeText.localize(toast_text !== "" ? toast_text
                                                             : (near(active_mode, 1) ? history_notice_text : ""))
    property bool api_key_dialog_allowed: signed_in
    // The same expression as anchored_popup_allowed (macos_platform is the start-up override),
    // whose watcher also clears the set-up example's anchors.
    property bool meeting_setup_example_allowed: (windows_platform || macos_platform) && !near(active_mode, 2)
    property string headphone_route_text: english_ui ? "Your headphones · capture meeting app in Orvane"
                                                     : "你的耳机 · 在 Orvane 中采集会议应用"

    // Session state.
    property bool session_live: near(active_mode, 2) ? (venue_running && !near(venue_state, 1)) : session_started
    // A session that went live: a later failed start's banner leaves the focus where it is.
    onSession_liveChanged: {
        if (session_live)
            RetryFocus.had_focus = false
    }
    property bool meeting_cable_route_incomplete: windows_platform && !near(active_mode, 2)
                                                  && !(hifi_cable_ready && listen_via_meeting_bus)
    property bool using_own_api: managed_service_unavailable || !managed_access
    // The ready panel's own-API row follows the billing choice alone, so it and the price row
    // (signed in with the Orvane service) never show together, even while that service is
    // unavailable for the account.
    property bool own_key_missing: signed_in && !managed_access && !list_entry(service_rows, active_provider_index)
    property bool managed_service_ready: signed_in && managed_access && !managed_service_unavailable
    property string active_elapsed_text: near(active_mode, 2) ? venue_elapsed_text : elapsed_text
    property string active_minutes_left_text: near(active_mode, 2) ? venue_minutes_left_text : meeting_minutes_left_text
    property string minutes_left_display_text: !near(active_mode, 2) && !microphone_ready && !listen_source_ready
        ? Tr.t("待选音频", "Select audio")
        : (active_minutes_left_text !== "" ? Tr.t("{} 分钟", "{} min").replace("{}", () => active_minutes_left_text)
                                           : Tr.t("待定", "Pending"))
    property string active_notice_text: near(active_mode, 2) ? RuntimeText.localize(venue_notice_text)
                                                             : notice_display_text
    // What stopped the failed session of the current mode, as the banner, the session chip and
    // the banner's buttons tell it (0 the service could not be reached, 1 the connection broke,
    // 2 a device went away, 3 the start's device check refused a device): the value the code
    // that failed the session set, so a notice that comes over the failure later (a record not
    // saved, a stall) changes nothing, and each mode keeps its own.
    property int session_failure_cause: near(active_mode, 2) ? venue_failure_cause : meeting_failure_cause
    property bool hifi_cable_setup_suggested: windows_platform && hifi_cable_missing && !near(active_mode, 2)
                                              && !translating
    property int api_key_dialog_provider_index: api_key_dialog_for_venue ? venue_provider_index : provider_index

    // Texts the application writes in Chinese, shown in the interface language.
    property string account_status_display_text: RuntimeText.localize(account_status_text)
    property string notice_display_text: RuntimeText.localize(notice_text)
    property string sms_status_display_text: RuntimeText.localize(sms_status_text)
    property string balance_breakdown_display_text: RuntimeText.localize(balance_breakdown_text)
    property string balance_display_text: RuntimeText.localize(balance_text)
    property string voice_notice_display_text: near(active_mode, 2) ? ""
                                                                    : RuntimeText.localize(voice_selection_notice_text)

    // Services, voices and languages.
    property int active_provider_index: near(active_mode, 2) ? venue_provider_index : provider_index
    property string active_service_name: service_name(active_provider_index)
    property string active_service_name_copy: active_service_name
    readonly property var service_order: [3, 0, 1, 2]
    readonly property var direction_codes: ["zh-en", "en-zh"]
    property string selected_voice_text: near(active_mode, 2) ? voice_label(venue_voice_index, venue_voices)
        : near(provider_index, 0) ? voice_label(doubao_voice_index, doubao_voice_options)
        : near(provider_index, 3) ? voice_label(qwen_voice_index, qwen_voice_options)
        : Tr.t("服务默认音色", "Service default voice")
    property string source_language_text: near(active_mode, 2) ? list_text(venue_source_languages, venue_source_language_index)
        : meeting_language_options_ready ? option_label(meeting_source_index)
        : (near(direction_index, 0) ? "中文" : "English")
    property string target_language_text: near(active_mode, 2)
        ? (venue_target_language_index < 0 ? Tr.t("请选择目标语言", "Choose a target language")
                                           : list_text(venue_target_languages, venue_target_language_index))
        : meeting_language_options_ready ? option_label(meeting_language_position)
        : (near(direction_index, 0) ? "English" : "中文")

    // The two columns of the session panel, by mode.
    property string active_input_title: near(active_mode, 2) ? Tr.t("输入", "Input") : Tr.t("我说", "I speak")
    property string active_output_title: near(active_mode, 2) ? Tr.t("输出", "Output") : Tr.t("对方说", "They speak")
    property string active_input_role_text: near(active_mode, 2) ? Tr.t("采集设备", "Capture device")
                                                                 : Tr.t("我的麦克风", "My microphone")
    property string active_output_role_text: !near(active_mode, 2) ? Tr.t("我的扬声器", "My speakers")
        : (venue_multi_output ? Tr.t("输出 1 扬声器", "Output 1 speaker") : Tr.t("播报扬声器", "Playback speaker"))
    property int active_input_index: near(active_mode, 2) ? venue_input_index : microphone_index
    property var active_input_devices: near(active_mode, 2) ? venue_inputs : microphones
    property real active_input_level: near(active_mode, 2) ? venue_input_level : microphone_level
    property bool active_input_ready: near(active_mode, 2) ? venue_input_available : microphone_ready
    property string active_input_route_text: near(active_mode, 2) ? venue_input_name : meeting_microphone_label
    property bool default_input_selected: near(active_mode, 2) ? false : near(microphone_index, 0)
    property int active_output_index: near(active_mode, 2) ? venue_output_index : translation_output_index
    property var active_output_devices: near(active_mode, 2) ? venue_output_devices : translation_outputs
    property bool active_output_ready: near(active_mode, 2) ? venue_output_ready : translation_output_ready
    property string active_output_route_text: near(active_mode, 2) ? venue_output_name : meeting_speaker_label
    property var active_caption_lines: near(active_mode, 2) ? venue_caption_lines : chat_view_rows
    property string active_caption_text: near(active_mode, 2) ? venue_live_text : chat_update_text

    // The feature tour's texts and the interface-language options.
    property string configuration_guide_title: near(configuration_guide_step, 0)
        ? (english_ui ? "Microphone and headphones" : "麦克风与耳机")
        : near(configuration_guide_step, 1) ? (english_ui ? "Your meeting app's audio" : "会议软件的声音设置")
        : (english_ui ? "Preview your translated voice" : "耳返：预听自己的译声")
    property string configuration_guide_body: near(configuration_guide_step, 0) ? guide_body(0)
        : near(configuration_guide_step, 1) ? guide_body(!windows_platform ? 1 : (listen_via_meeting_bus ? 3 : 2))
        : guide_body(4)
    property string chinese_language_option_label: english_ui ? "中文 · " + Tr.t("中文", "Chinese") : Tr.t("中文", "Chinese")
    property string english_language_option_label: english_ui ? "English" : "English · " + Tr.t("英语", "English")

    // Translation nodes.
    property string auto_node_label: near(active_node_index, 1) ? (english_ui ? "Auto-Shanghai" : "自动-上海")
        : near(active_node_index, 2) ? (english_ui ? "Auto-Singapore" : "自动-新加坡")
        : (signed_in && node_check_failed) ? (english_ui ? "Auto · unavailable" : "自动（暂不可用）")
        : signed_in ? (english_ui ? "Auto · checking…" : "自动（探测中…）")
        : (english_ui ? "Auto · sign in to check" : "自动（登录后探测）")
    property string translation_node_label: near(translation_node_index, 0) ? auto_node_label
        : near(translation_node_index, 1) ? (english_ui ? "Shanghai" : "上海")
        : (english_ui ? "Singapore" : "新加坡")

    // The sign-in form and the Qwen workspace field.
    property string sms_send_button_text: sms_resend_seconds <= 0 ? Tr.t("获取验证码", "Send code")
                                                                 : Tr.t("重新获取", "Resend") + " (" + sms_resend_seconds + "s)"
    property string qwen_workspace_message: near(qwen_workspace_state, 1)
        ? Tr.t("业务空间 ID 或北京 API URL 无效", "Invalid workspace ID or Beijing API URL")
        : near(qwen_workspace_state, 2) ? Tr.t("业务空间保存失败，请重新保存", "Workspace not saved. Please try again.") : ""

    // Geometry measured by the hidden elements below: the content's size and place, the session
    // content's left edge and the language menu's x for each language chip.
    property real content_preferred_width: service_name_probe.implicitWidth
    property real content_preferred_height: service_name_probe.implicitHeight
    property real content_min_width: service_name_probe.implicitWidth
    property real content_min_height: service_name_probe.implicitHeight
    property real content_x: (width - Math.max(content_preferred_width, content_min_width)) * 0.5
    property real content_y: (height - Math.max(content_preferred_height, content_min_height)) / 2
    property real leading_column_width: leading_direction_probe.implicitWidth
    property real session_extra_width: trailing_direction_probe.implicitWidth
    // The service trigger's width: its name plus 20, or plus 42 while its chevron shows. The
    // chevron follows the trigger's own enabled state, which stays on while the audio is being
    // prepared before a start, so that state keeps the room for it.
    property real session_content_x: content_preferred_width
                                     + (session_busy && !(signed_in && !translating && !venue_running) ? 20 : 42)
    property real language_menu_x_second: session_content_x + 264 + 29 + leading_column_width + 40
    property real language_menu_x: near(language_menu_picker, 0) ? session_content_x + 264 + 29 : language_menu_x_second
    // Top of the Qwen list: 18 px under the y its picker reports.
    property real qwen_language_menu_y: {
        const tops = language_anchor_y ? language_anchor_y.values : []
        return (qwen_route_slot >= 0 && qwen_route_slot < tops.length ? Number(tops[qwen_route_slot]) : 0) + 18
    }

    // Boxes (height, width, x, y in window coordinates) of the controls the popups open from;
    // the controls keep them current.
    property var device_anchor_rect_1: empty_rect()
    property var device_anchor_rect_2: empty_rect()
    property var device_anchor_rect_3: empty_rect()
    property var device_anchor_rect_4: empty_rect()
    property var device_anchor_rect_5: empty_rect()
    property var device_anchor_rect_6: empty_rect()
    property real device_picker_default_y: 250
    // The device picker next to the row that opened it, or at its default place.
    property real device_picker_x: device_anchor_for(device_picker_role) ? device_anchor_for(device_picker_role).x : 520
    property real device_picker_y: {
        const box = device_anchor_for(device_picker_role)
        if (!box)
            return device_picker_default_y
        if (device_picker_role <= 2)
            return box.y + box.height + 6
        if (device_picker_role <= 4)
            return box.y + box.height - 50
        return box.y - 6
    }
    // The service chip's box, which the service menu hangs under, and its centre.
    property var highlight_rect: service_chip_rect
    property real highlight_center_x: highlight_rect.x + highlight_rect.width * 0.5
    property real highlight_center_y: highlight_rect.y + highlight_rect.height * 0.5
    property var node_menu_anchor: empty_rect()
    // The session header's service chip (height 36), under which the service menu hangs.
    property var service_chip_rect: empty_rect()
    // How much narrower than `leading_column_width` and `session_extra_width` the language pair
    // bar draws its two sides (their captions left out in a header row short of room), so the
    // language menu stands under the chips and their clicks land on them.
    property var language_caption_cuts: ({left: 0, right: 0})
    property real node_menu_anchor_center_x: node_menu_anchor.x + node_menu_anchor.width * 0.5
    property real node_menu_anchor_center_y: node_menu_anchor.y + node_menu_anchor.height * 0.5
    property real speak_monitor_anchor_center_x: anchor_x + anchor_width * 0.5
    property real speak_monitor_anchor_center_y: anchor_y + anchor_height * 0.5
    property var voice_anchor_rect_0: empty_rect()
    property var voice_anchor_rect_1: empty_rect()
    property var voice_anchor_rect_2: empty_rect()
    property var voice_anchor_rect_3: empty_rect()
    property var voice_list_anchor_rect: near(voice_list_kind, 0) ? voice_anchor_rect_0
        : near(voice_list_kind, 1) ? voice_anchor_rect_1 : near(voice_list_kind, 2) ? voice_anchor_rect_2
        : voice_anchor_rect_3
    property real voice_list_anchor_x: voice_list_anchor_rect.x
    property real voice_list_anchor_y: voice_list_anchor_rect.y
    property real voice_list_anchor_height: voice_list_anchor_rect.height
    property real voice_list_anchor_width: voice_list_anchor_rect.width
    // What the ready content reports for the guides: the route card's box, the own-API
    // button's centre and, per opener number 0-4, the element that opens the Hi-Fi Cable guide.
    property var route_card_rect: empty_rect()
    property real own_api_action_point_x: 0
    property real own_api_action_point_y: 0
    property var hifi_guide_anchor_x: RowList { values: [0, 0, 0, 0, 0] }
    property var hifi_guide_anchor_y: RowList { values: [0, 0, 0, 0, 0] }
    property var hifi_guide_anchor_width: RowList { values: [0, 0, 0, 0, 0] }
    property var hifi_guide_anchor_height: RowList { values: [0, 0, 0, 0, 0] }
    // The price card's three label/value pairs (balance, rate, estimated time).
    property var price_label_x: RowList { values: [0, 0, 0] }
    property var price_label_mid_y: RowList { values: [0, 0, 0] }
    property var price_value_left: RowList { values: [0, 0, 0] }
    property var price_value_right: RowList { values: [0, 0, 0] }
    property var price_value_mid_y: RowList { values: [0, 0, 0] }
    // Optional cards of the ready content.
    property bool hifi_cable_suggestion_visible: hifi_cable_setup_suggested
    property bool price_estimate_visible: signed_in && managed_access

    // The voice pick list opens centred when it comes from the settings or the ready panel.
    property bool voice_list_centered: voice_list_in_settings || voice_list_kind > 2
    // Heights and places the children report, kept when they close.
    property real configuration_coach_height: 0
    property real device_picker_top: 0
    property real device_picker_left: 0
    property real device_picker_offset: 0
    property real voice_list_height: 0
    property real voice_list_width: 0
    property real voice_list_x: 0
    property real voice_list_y: 0

    // ---- Plumbing ----
    // The application's side of the window; set by MainWindow when it loads this file.
    property QtObject facade: null
    // The UI globals, for MainWindow.
    readonly property QtObject tr_global: Tr
    readonly property QtObject runtime_text_global: RuntimeText
    readonly property QtObject theme_global: Theme
    readonly property QtObject platform_global: Platform

    // Modes, tabs and indexes are numbers; they count as equal within this distance.
    function near(value, target) {
        return Math.abs(value - target) < 0.000001
    }

    function raise_callback(name, args) {
        return facade ? facade.raise(name, args) : undefined
    }

    // ---- Callbacks ----
    function sync_account() {
        raise_callback("sync_account", [])
    }
    function refresh_account() {
        raise_callback("refresh_account", [])
    }
    function set_dark_mode(dark) {
        raise_callback("set_dark_mode", [dark])
    }
    function cancel_binding() {
        raise_callback("cancel_binding", [])
    }
    function start_google_binding() {
        raise_callback("start_google_binding", [])
    }
    function begin_phone_binding() {
        raise_callback("begin_phone_binding", [])
    }
    function send_binding_sms_code() {
        raise_callback("send_binding_sms_code", [])
    }
    function verify_binding_sms_code() {
        raise_callback("verify_binding_sms_code", [])
    }
    function finish_configuration_guide() {
        raise_callback("finish_configuration_guide", [])
    }
    function copy_text(text) {
        raise_callback("copy_text", [text])
    }
    function set_direction(direction_index) {
        raise_callback("set_direction", [direction_index])
    }
    function select_doubao_voice(voice_index) {
        raise_callback("select_doubao_voice", [voice_index])
    }
    function use_hifi_cable() {
        raise_callback("use_hifi_cable", [])
    }
    function set_hifi_cable_format() {
        raise_callback("set_hifi_cable_format", [])
    }
    function set_windows_audio_auto() {
        raise_callback("set_windows_audio_auto", [])
    }
    function open_cable_download_page() {
        raise_callback("open_cable_download_page", [])
    }
    function open_sound_control_panel() {
        raise_callback("open_sound_control_panel", [])
    }
    function delete_history_session(session_id) {
        raise_callback("delete_history_session", [session_id])
    }
    function export_history_session(session_id) {
        raise_callback("export_history_session", [session_id])
    }
    function filter_history(filter_text) {
        raise_callback("filter_history", [filter_text])
    }
    function open_history_session(session_id) {
        raise_callback("open_history_session", [session_id])
    }
    function install_virtual_audio_devices() {
        raise_callback("install_virtual_audio_devices", [])
    }
    function set_ui_language(english) {
        raise_callback("set_ui_language", [english])
    }
    function meeting_language_selected(role, list_index) {
        raise_callback("meeting_language_selected", [role, list_index])
    }
    function refresh_meeting_languages() {
        raise_callback("refresh_meeting_languages", [])
    }
    function cancel_sign_in() {
        raise_callback("cancel_sign_in", [])
    }
    function load_sign_in_methods() {
        raise_callback("load_sign_in_methods", [])
    }
    function start_google_sign_in() {
        raise_callback("start_google_sign_in", [])
    }
    function sign_out() {
        raise_callback("sign_out", [])
    }
    function select_microphone(list_index) {
        raise_callback("select_microphone", [list_index])
    }
    function set_access_mode(mode) {
        raise_callback("set_access_mode", [mode])
    }
    function parse_qwen_workspace_input(typed_text) {
        return facade ? facade.raise("parse_qwen_workspace_input", [typed_text]) : ""
    }
    function finish_onboarding() {
        raise_callback("finish_onboarding", [])
    }
    function open_api_key_guide(service_index) {
        raise_callback("open_api_key_guide", [service_index])
    }
    function open_microphone_privacy_settings() {
        raise_callback("open_microphone_privacy_settings", [])
    }
    function start_recharge() {
        raise_callback("start_recharge", [])
    }
    function open_usage_page() {
        raise_callback("open_usage_page", [])
    }
    function select_translation_output(list_index) {
        raise_callback("select_translation_output", [list_index])
    }
    function select_provider(service_index) {
        raise_callback("select_provider", [service_index])
    }
    function select_qwen_meeting_language(role, list_index) {
        raise_callback("select_qwen_meeting_language", [role, list_index])
    }
    function select_saved_voice(list_index) {
        raise_callback("select_saved_voice", [list_index])
    }
    function check_qwen_workspace(workspace_text) {
        raise_callback("check_qwen_workspace", [workspace_text])
    }
    function refresh_audio_devices() {
        raise_callback("refresh_audio_devices", [])
    }
    function reopen_browser() {
        raise_callback("reopen_browser", [])
    }
    function finalize_history_session() {
        raise_callback("finalize_history_session", [])
    }
    function save_api_key(service_index, key) {
        raise_callback("save_api_key", [service_index, key])
    }
    function send_sign_in_sms_code() {
        raise_callback("send_sign_in_sms_code", [])
    }
    function verify_sign_in_sms_code() {
        raise_callback("verify_sign_in_sms_code", [])
    }
    function select_listen_source(list_index) {
        raise_callback("select_listen_source", [list_index])
    }
    function set_speak_monitor_enabled(enabled) {
        raise_callback("set_speak_monitor_enabled", [enabled])
    }
    function set_speak_monitor_volume(percent) {
        raise_callback("set_speak_monitor_volume", [percent])
    }
    function preview_speak_monitor_volume(percent) {
        raise_callback("preview_speak_monitor_volume", [percent])
    }
    function set_speaker_volume(percent) {
        raise_callback("set_speaker_volume", [percent])
    }
    function toggle_translation() {
        raise_callback("toggle_translation", [])
    }
    function start_with_audio_preparation() {
        raise_callback("start_with_audio_preparation", [])
    }
    function stop_translation() {
        raise_callback("stop_translation", [])
    }
    function stop_venue_session(mode) {
        raise_callback("stop_venue_session", [mode])
    }
    function select_translation_node(node_index) {
        raise_callback("select_translation_node", [node_index])
    }
    function select_recommended_source() {
        raise_callback("select_recommended_source", [])
    }
    function add_venue_output() {
        raise_callback("add_venue_output", [])
    }
    function select_venue_provider(service_index, choice_index) {
        raise_callback("select_venue_provider", [service_index, choice_index])
    }
    function export_venue_transcript() {
        raise_callback("export_venue_transcript", [])
    }
    function open_venue_history() {
        raise_callback("open_venue_history", [])
    }
    function set_venue_multi_output(multi_output) {
        raise_callback("set_venue_multi_output", [multi_output])
    }
    function clear_venue_notice() {
        raise_callback("clear_venue_notice", [])
    }
    function set_venue_output_choice(row, choice, field) {
        raise_callback("set_venue_output_choice", [row, choice, field])
    }
    function refresh_venue_devices() {
        raise_callback("refresh_venue_devices", [])
    }
    function remove_venue_output(row) {
        raise_callback("remove_venue_output", [row])
    }
    function save_venue_api_key(service_index, key) {
        raise_callback("save_venue_api_key", [service_index, key])
    }
    function start_venue_session() {
        raise_callback("start_venue_session", [])
    }
    function abort_venue_session() {
        raise_callback("abort_venue_session", [])
    }
    function select_venue_input() {
        raise_callback("select_venue_input", [])
    }
    function request_venue_recharge() {
        raise_callback("request_venue_recharge", [])
    }
    function detect_virtual_cables() {
        raise_callback("detect_virtual_cables", [])
    }
    function reset_voice_preview_text() {
        raise_callback("reset_voice_preview_text", [])
    }
    function refresh_voice_creation_form() {
        raise_callback("refresh_voice_creation_form", [])
    }
    function create_doubao_voice() {
        raise_callback("create_doubao_voice", [])
    }
    function create_voice() {
        raise_callback("create_voice", [])
    }
    function select_cloned_voice(skip, voice_id) {
        raise_callback("select_cloned_voice", [skip, voice_id])
    }
    function query_voice_status(voice_id) {
        raise_callback("query_voice_status", [voice_id])
    }
    function voice_manager_closed() {
        raise_callback("voice_manager_closed", [])
    }
    function toggle_voice_manager(close) {
        raise_callback("toggle_voice_manager", [close])
    }
    function voice_manager_notify() {
        raise_callback("voice_manager_notify", [])
    }
    function refresh_voice_manager() {
        raise_callback("refresh_voice_manager", [])
    }
    function stop_reference_audio() {
        raise_callback("stop_reference_audio", [])
    }
    function import_reference_audio() {
        raise_callback("import_reference_audio", [])
    }
    function prepare_reference_audio() {
        raise_callback("prepare_reference_audio", [])
    }
    function start_reference_recording() {
        raise_callback("start_reference_recording", [])
    }
    function preview_reference_audio() {
        raise_callback("preview_reference_audio", [])
    }
    function confirm_postpaid_voice() {
        raise_callback("confirm_postpaid_voice", [])
    }
    function window_close_requested() {
        raise_callback("window_close_requested", [])
    }

    // ---- Public functions ----
    // The user's theme switch (navigation rail, General page): shows the chosen theme and asks
    // the application to save it; choosing the theme already shown does nothing.
    function set_theme(dark) {
        if (!!dark === Theme.dark)
            return
        Theme.dark = !!dark
        set_dark_mode(!!dark)
    }
    function open_hifi_cable_guide(step) {
        if (facade)
            facade.open_hifi_cable_guide(step)
    }
    // The guide closing itself: "Done" (apply false) or Skip, close and Escape (apply true).
    function close_hifi_cable_guide(apply) {
        call_window("close_hifi_cable_guide", [!!apply])
    }
    function redetect_audio_devices() {
        if (facade)
            facade.redetect_audio_devices()
    }
    function cancel_audio_preparation() {
        if (facade)
            facade.cancel_audio_preparation()
    }
    function start_configuration_guide() {
        if (facade)
            facade.start_configuration_guide()
    }
    function open_account_settings() {
        if (facade)
            facade.open_account_settings()
    }

    // ---- Window functions (their logic is MainWindow's, shared with the headless window) ----
    function call_window(name, args) {
        return facade ? facade.call_window(name, args) : undefined
    }
    function toggle_session() {
        call_window("toggle_session", [])
    }
    function request_missing_setup() {
        call_window("request_missing_setup", [])
    }
    function choose_access_mode(managed) {
        call_window("choose_access_mode", [!!managed])
    }
    function open_billing_action() {
        call_window("open_billing_action", [])
    }
    function select_service(index) {
        call_window("select_service", [index])
    }
    function submit_api_key_dialog() {
        call_window("submit_api_key_dialog", [])
    }
    function move_service_highlight(forward) {
        call_window("move_service_highlight", [forward])
    }
    function open_device_picker(input, role) {
        call_window("open_device_picker", [input, role])
    }
    function choose_picked_device(index) {
        call_window("choose_picked_device", [index])
    }
    function choose_voice_row(index) {
        call_window("choose_voice_row", [index])
    }
    function choose_translation_node(index) {
        call_window("choose_translation_node", [index])
    }
    function select_language_row(index) {
        call_window("select_language_row", [index])
    }
    function move_language_selection_by_key(step) {
        call_window("move_language_selection_by_key", [step])
    }
    function scroll_voice_list_selection_into_view() {
        call_window("scroll_voice_list_selection_into_view", [])
    }
    function scroll_language_list_selection_into_view() {
        call_window("scroll_language_list_selection_into_view", [])
    }
    function scroll_language_list_to_selection() {
        call_window("scroll_language_list_to_selection", [])
    }
    function toggle_language_side_menu(side) {
        call_window("toggle_language_side_menu", [side])
    }
    function open_language_menu(slot) {
        call_window("open_language_menu", [slot])
    }
    function finish_onboarding_wizard() {
        call_window("finish_onboarding_wizard", [])
    }

    // ---- Helpers of the bindings above ----
    function empty_rect() {
        return { height: 0, width: 0, x: 0, y: 0 }
    }
    // The anchor box of device picker role 1-6; none for any other role.
    function device_anchor_for(role) {
        const boxes = [null, device_anchor_rect_1, device_anchor_rect_2, device_anchor_rect_3, device_anchor_rect_4,
                       device_anchor_rect_5, device_anchor_rect_6]
        return role >= 1 && role <= 6 && near(role, Math.round(role)) ? boxes[Math.round(role)] : null
    }
    // The child of `loader` exists and has the property `name`.
    function reports(loader, name) {
        return !!loader.item && loader.item[name] !== undefined
    }
    // Entry `index` of a list, false (or "") when the list is missing or shorter.
    // Reading `values` makes a binding follow every change of the rows.
    function list_entry(list, index) {
        const values = list ? list.values : []
        return index >= 0 && index < values.length ? values[index] : false
    }
    function list_text(list, index) {
        const values = list ? list.values : []
        return index >= 0 && index < values.length ? String(values[index]) : ""
    }
    // The language sides as the header shows them (measured by the probes): an empty text reads
    // "Not selected".
    function shown_language(text) {
        return text !== "" ? text : Tr.t("未选择", "Not selected")
    }
    function voice_label(index, names) {
        return index < 0 ? Tr.t("已保存的音色不可用，请重新选择", "The saved voice is unavailable; choose another voice")
                         : list_text(names, index)
    }
    function service_name(index) {
        return near(index, 0) ? Tr.t("豆包同声传译", "Doubao Interpreter")
             : near(index, 1) ? "Gemini Live"
             : near(index, 2) ? "OpenAI Realtime"
             : near(index, 3) ? Tr.t("千问 Live", "Qwen Live") : ""
    }
    // The shown name of row `index` of the meeting languages.
    function option_label(index) {
        const options = meeting_language_options
        if (!options || index < 0 || index >= options.values.length)
            return ""
        return String(options.get(index, english_ui ? "english_name" : "chinese_name"))
    }
    function guide_body(which) {
        const bodies = [
            ["麦克风选择你实际讲话使用的设备，Orvane 的扬声器建议选择耳机。耳机能避免播放的声音被麦克风再次收录，减少回声和重复翻译。",
             "Choose the microphone you speak into and use headphones for Orvane's speakers. Headphones keep playback from being captured again, helping avoid echo and repeated translation."],
            ["会议软件的麦克风选择 OrvaneVirtualMic，把你的译声送给对方；扬声器选择 OrvaneMeetingBus，把对方原声送进 Orvane，再从你选择的耳机播放译声。",
             "In the meeting app, use OrvaneVirtualMic as the microphone to send your translated voice, and OrvaneMeetingBus as the speaker to feed the original audio into Orvane. Orvane plays the translation through your selected headphones."],
            ["会议软件的麦克风选择 OrvaneVirtualMic，让对方听到你的译声；扬声器选择耳机。Orvane 会从你选定的会议应用或系统声音中获取对方原声。",
             "In the meeting app, use OrvaneVirtualMic as the microphone so others hear your translated voice. Use your headphones as its speaker. Orvane captures the original audio from your selected meeting app or system source."],
            ["会议软件的麦克风选择 OrvaneVirtualMic，把你的译声发送给对方；扬声器选择 OrvaneMeetingBus，把会议原声送进 Orvane，再由你选择的耳机播放译声。",
             "In the meeting app, use OrvaneVirtualMic as the microphone to send your translated voice. Use OrvaneMeetingBus as its speaker to send the original meeting audio into Orvane; you hear the translation through your selected headphones."],
            ["耳返让你在耳机中预听正在发给会议的译声。需要确认效果时开启，并在这里调整音量；关闭耳返只关闭本机预听，不影响对方收到翻译。建议始终使用耳机。",
             "Monitoring lets you hear the translated voice being sent to the meeting. Enable it when you want to check the result and adjust its volume here. Turning it off only mutes your local preview; the meeting still receives the translation. Use headphones."]]
        return bodies[which][english_ui ? 1 : 0]
    }
    function voice_list_is_doubao(kind, provider) {
        return near(kind, 2) || ((near(kind, 0) || near(kind, 3)) && near(provider, 0))
    }
    function any_flag_set(list, limit) {
        const values = list ? list.values : []
        for (let i = 0; i < Math.min(values.length, limit); ++i) {
            if (values[i])
                return true
        }
        return false
    }

    // ---- Focus ----
    // Targets as MainWindow numbers them: 1 main, 2 device picker, 3 service menu,
    // 4 voice pick list, 5 language menu.
    function focus_element(target) {
        const element = [null, window_content, device_picker_keys, service_menu_keys, voice_list_keys,
                         language_menu_keys][target]
        if (element)
            element.forceActiveFocus()
    }

    // A key press of one of the window's key scopes; scope numbers as MainWindow's key_scope.
    function handle_key(scope, event) {
        event.accepted = facade ? facade.key(scope, event.key, event.modifiers) : false
    }

    // ---- Children ----
    // A created child asks for the keyboard focus through its own take_focus(), or the whole
    // child takes it.
    function take_focus(item) {
        if (!item)
            return
        if (typeof item.take_focus === "function")
            item.take_focus()
        else
            item.forceActiveFocus()
    }

    // The topmost modal child that is open now (its loader), null while none is.
    function top_modal_child() {
        const loaders = window_content.children_loaders
        for (let i = loaders.length - 1; i >= 0; --i) {
            if (loaders[i].modal && loaders[i].active)
                return loaders[i]
        }
        return null
    }

    // Whether the keyboard focus on `item` stands on no control: none, the window's root or its
    // content, a child's loader, or the key scope of a pick list that is closed (the scope loses
    // the focus with its list and leaves it nowhere).
    function focus_on_no_control(item) {
        if (!item || item === root.contentItem || item === window_content
                || window_content.children_loaders.indexOf(item) >= 0)
            return true
        return (item === service_menu_keys && !root.service_menu_open)
            || (item === language_menu_keys && !root.language_menu_open)
            || (item === device_picker_keys && !root.device_picker_open)
            || (item === voice_list_keys && !root.voice_list_open)
    }
    function is_key_scope(item) {
        return item === service_menu_keys || item === language_menu_keys || item === device_picker_keys
            || item === voice_list_keys
    }

    // The control the child of `loader`, opening now, was opened from: the latest control that
    // held the keyboard focus outside that child (a child can focus its own first control as it
    // is created, before its loader tells it opened; a pick list's key scope is no control).
    function opener_candidate(loader) {
        const recent = window_content.recent_controls
        for (let i = recent.length - 1; i >= 0; --i) {
            const item = recent[i]
            // A destroyed item reads no name.
            if (item && typeof item.objectName === "string" && !loader.focus_return.inside(item, loader))
                return item
        }
        return null
    }

    // Every popup, menu, picker and dialog of the window is one of its children and goes through
    // here as it closes: when it leaves the keyboard focus on no control (its own focus went with
    // it, a pick list's key scope let go, Tab would walk the page from its start), the focus goes
    // back to the control that opened it, or to the one that took its place (FocusReturn), while
    // no modal child still open covers that place; else to the topmost modal child; else (a
    // child the window opened by itself, an opener gone with nothing in its place) to the first
    // Tab stop of the page. The focus is looked at once as the child goes and once more after the
    // changes of the same turn (a key scope that loses the focus as its list closes, a watcher
    // that moves it). By the first look a modal child that closed no longer covers the children
    // below it (modal_child_index), and assistive clients have been told that their nodes are
    // back: the focus is told on a node they know, after the dialog's own nodes have gone.
    function child_closed(index) {
        window_content.closed_children.push(index)
        return_focus(false)
        Qt.callLater(return_focus, true)
    }
    // `last`: the second look, after which the closed children's openers are let go.
    function return_focus(last) {
        const closed = window_content.closed_children.slice().sort((a, b) => b - a)
        if (closed.length === 0)
            return
        const lost = focus_on_no_control(root.activeFocusItem)
        if (!lost && !last)
            return
        window_content.closed_children = []
        const modal = top_modal_child()
        let target = null
        for (const index of closed) {
            const loader = window_content.children_loaders[index]
            if (loader.active)
                continue  // opened again since: it keeps its new opener
            const keeper = loader.focus_return
            if (lost && !target && (!modal || keeper.stood_inside(modal)))
                target = keeper.target(modal)
            keeper.forget()
        }
        if (!lost)
            return
        if (!target && !modal && app_shell.item)
            target = app_shell.focus_return.first_tab_stop(app_shell.item.page)
        if (target)
            target.forceActiveFocus(Qt.OtherFocusReason)
        else if (modal && modal.item)
            take_focus(modal.item)
    }

    // Children created in one update run their creation hooks together, in the stacking order,
    // so the focus of the highest one wins.
    function child_created(index) {
        window_content.created_children.push(index)
        Qt.callLater(run_creation_hooks)
    }
    function run_creation_hooks() {
        const pending = window_content.created_children.slice().sort((a, b) => a - b)
        window_content.created_children = []
        for (const index of pending) {
            const loader = window_content.children_loaders[index]
            if (loader && loader.item)
                run_creation_hook(index, loader.item)
        }
    }
    function run_creation_hook(index, item) {
        // The child's own start-up (monitor card, onboarding wizard, Hi-Fi Cable guide).
        if (typeof item.user_init === "function")
            item.user_init()
        switch (index) {
        case 1:   // TranslationNodeMenu
        case 5:   // SpeakMonitorCard
        case 6:   // SettingsDialog
        case 11:  // PostpaidVoiceConfirmDialog
        case 12:  // VoiceManagerDialog
        case 13:  // ReferenceAudioPage
        case 14:  // VoiceCreationWizard
        case 15:  // ApiKeyDialog
        case 16:  // MeetingAppSetupExample
        case 17:  // VirtualDeviceInstallPrompt
        case 19:  // DeleteRecordDialog
        case 23:  // UnsavedCloseDialog
            take_focus(item)
            break
        case 21:  // SignInPage: the open guide keeps the focus
            if (!hifi_cable_guide_open)
                take_focus(item)
            break
        case 22:  // HifiCableSetupGuide: its start-up focuses its step, else the guide itself
            if (typeof item.user_init !== "function")
                take_focus(item)
            break
        default:
            break
        }
    }

    onActiveFocusItemChanged: {
        const focus = root.activeFocusItem
        if (focus && !focus_on_no_control(focus) && !is_key_scope(focus))
            window_content.recent_controls = window_content.recent_controls
                .filter((item) => item && typeof item.objectName === "string" && item !== focus).slice(-7).concat([focus])
    }

    width: 1280
    height: 880
    // Each minimum is the smaller of its fixed value and the preferred size.
    minimumWidth: Math.min(980, 1280)
    minimumHeight: Math.min(760, 880)
    visible: false
    color: Theme.page_background_color
    title: sign_in_page_shown ? Tr.t("Orvane · 登录", "Orvane · Sign in")
         : near(active_mode, 2) ? Tr.t("Orvane · 会场口译", "Orvane · Venue interpretation")
         : Tr.t("Orvane · 会议翻译", "Orvane · Meeting translation")

    // Measuring elements: laid out, never shown; other bindings read their sizes.
    Item {
        visible: false
        Text {
            id: service_name_probe
            objectName: "service_name_probe"
            x: root.content_x
            y: root.content_y
            text: root.active_service_name
            font.pixelSize: 16
            font.weight: 600
        }
        DirectionLabel {
            id: leading_direction_probe
            enabled: !root.session_busy
            caption: root.active_input_title
            value: root.shown_language(root.source_language_text)
        }
        DirectionLabel {
            id: trailing_direction_probe
            enabled: !root.session_busy
            caption: root.active_output_title
            value: root.shown_language(root.target_language_text)
        }
    }

    // The role-6 picker's rows: the Hi-Fi Cable (when ready) and the headphones route.
    RowList {
        id: hifi_route_rows
        values: root.hifi_cable_ready ? ["Hi-Fi Cable", root.headphone_route_text] : [root.headphone_route_text]
    }

    // The pick lists' key scopes: no width, so they never take the pointer; each takes keys
    // only while its list is open and it has the focus.
    FocusScope {
        id: service_menu_keys
        objectName: "service_menu_keys"
        height: root.height
        enabled: root.service_menu_open
        Keys.onPressed: (event) => root.handle_key(1, event)
    }
    FocusScope {
        id: language_menu_keys
        objectName: "language_menu_keys"
        height: root.height
        enabled: root.language_menu_open
        Keys.onPressed: (event) => root.handle_key(2, event)
    }
    FocusScope {
        id: device_picker_keys
        objectName: "device_picker_keys"
        height: root.height
        enabled: root.device_picker_open
        Keys.onPressed: (event) => {
            root.handle_key(3, event)
            // The dialog form is modal: Tab and Shift+Tab go into it, never to the page behind.
            const tab = event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab
            if (!event.accepted && tab && audio_device_dialog.item
                    && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))) {
                event.accepted = true
                audio_device_dialog.item.enter_focus(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0)
            }
        }
    }
    FocusScope {
        id: voice_list_keys
        objectName: "voice_list_keys"
        height: root.height
        enabled: root.voice_list_open
        Keys.onPressed: (event) => root.handle_key(4, event)
    }

    // The whole window. The start shortcut sees every key press before the focused element
    // (MainWindow's key filter on the window); Escape closes the topmost overlay.
    FocusScope {
        id: window_content
        objectName: "window_content"
        width: root.width
        height: root.height
        focus: true

        // Children created since their creation hooks last ran.
        property var created_children: []
        // Children closed since the focus they left was last looked at (child_closed).
        property var closed_children: []
        // The last few controls that held the keyboard focus, oldest first (opener_candidate).
        property var recent_controls: []
        readonly property var children_loaders: [
            app_shell, translation_node_menu, configuration_coach, service_menu, language_menu, speak_monitor_card,
            settings_dialog, onboarding_wizard, audio_device_picker, audio_device_dialog, main_overlay_scroll_list,
            postpaid_voice_confirm_dialog, voice_manager_dialog, reference_audio_page, voice_creation_wizard,
            api_key_dialog, meeting_app_setup_example, virtual_device_install_prompt,
            installing_virtual_devices_overlay, delete_record_dialog, toast_overlay, sign_in_page,
            hifi_cable_setup_guide, unsaved_close_dialog]
        // The topmost modal child that exists, -1 while none does. The children below it are
        // covered: assistive clients do not meet them and the pointer's hover does not reach them.
        // A child counts while its item exists: a loader tells that its item went before it
        // tells that it closed, so the children below are uncovered (and told as back) before
        // the close moves the focus onto one of them (child_closed).
        readonly property int modal_child_index: {
            let top = -1
            for (let i = 0; i < children_loaders.length; ++i) {
                if (children_loaders[i].modal && children_loaders[i].active && children_loaders[i].item)
                    top = i
            }
            return top
        }
        Component.onCompleted: {
            for (let i = 0; i < children_loaders.length; ++i) {
                const index = i
                children_loaders[i].covered_by_modal = Qt.binding(() => index < window_content.modal_child_index)
                children_loaders[i].closed.connect(() => root.child_closed(index))
            }
        }

        Shortcut {
            id: escape_shortcut
            objectName: "escape_shortcut"
            sequences: ["Escape"]
            context: Qt.WindowShortcut
            enabled: root.unsaved_close_dialog_open
                     || !(root.hifi_cable_guide_open || root.qwen_language_picker_active)
                     && (root.sign_in_page_shown || root.sign_in_open || root.postpaid_voice_confirm_visible
                         || root.voice_manager_open || root.row_menu_index >= 0 || root.delete_record_dialog_open
                         || root.api_key_dialog_open || root.virtual_device_prompt_visible
                         || root.anchored_popup_open || root.voice_list_open || root.device_picker_open
                         || root.language_menu_open || root.service_menu_open || root.settings_open)
            onActivated: root.call_window("escape_pressed", [])
        }

        // Stand-in for a child whose own component is not part of the window yet.
        Component {
            id: child_placeholder
            ChildPlaceholder {}
        }

        // The 24 children, lowest first. Each exists only while its condition holds and is
        // created anew each time.
        ChildLoader {
            id: app_shell
            objectName: "AppShell"
            active: !root.onboarding_visible && !root.sign_in_page_shown
            sourceComponent: AppShell { window: root }
            onLoaded: root.child_created(0)
        }
        ChildLoader {
            id: translation_node_menu
            objectName: "TranslationNodeMenu"
            active: root.start_overlay_open
            sourceComponent: TranslationNodeMenu { window: root }
            onLoaded: root.child_created(1)
        }
        ChildLoader {
            id: configuration_coach
            objectName: "ConfigurationCoach"
            active: root.configuration_guide_visible && root.signed_in && root.near(root.active_mode, 0)
                    && !root.session_busy && root.shown_caption_rows.count === 0 && !root.onboarding_visible
                    && !root.settings_open && !root.hifi_cable_guide_open && !root.virtual_device_prompt_visible
                    && !root.device_picker_open && !root.voice_list_open && !root.start_overlay_open
                    && !root.anchored_popup_open
            sourceComponent: ConfigurationCoach { window: root }
            onLoaded: root.child_created(2)
        }
        ChildLoader {
            id: service_menu
            objectName: "ServiceMenu"
            active: root.service_menu_open
            sourceComponent: ServiceMenu { window: root }
            onLoaded: root.child_created(3)
        }
        ChildLoader {
            id: language_menu
            objectName: "LanguageMenu"
            active: root.language_menu_open
            sourceComponent: LanguageMenu {
                window: root
                session_content_x: root.session_content_x
                leading_column_width: root.leading_column_width
                language_menu_x_second: root.language_menu_x_second
                session_extra_width: root.session_extra_width
                onChip_toggled: (chip) => root.toggle_language_side_menu(chip)
            }
            onLoaded: root.child_created(4)
        }
        ChildLoader {
            id: speak_monitor_card
            objectName: "SpeakMonitorCard"
            active: root.anchored_popup_open && !root.near(root.active_mode, 2)
            sourceComponent: SpeakMonitorCard { window: root }
            onLoaded: root.child_created(5)
        }
        ChildLoader {
            id: settings_dialog
            objectName: "SettingsDialog"
            modal: true
            active: root.settings_open
            sourceComponent: SettingsDialog { window: root; placeholder: child_placeholder }
            onLoaded: root.child_created(6)
        }
        ChildLoader {
            id: onboarding_wizard
            objectName: "OnboardingWizard"
            active: root.onboarding_visible && !root.sign_in_page_shown
            sourceComponent: OnboardingWizard { window: root }
            onLoaded: root.child_created(7)
        }
        ChildLoader {
            id: audio_device_picker
            objectName: "AudioDevicePicker"
            active: root.device_picker_open && root.device_picker_mode
            sourceComponent: AudioDevicePicker { window: root }
            onLoaded: root.child_created(8)
        }
        ChildLoader {
            id: audio_device_dialog
            objectName: "AudioDeviceDialog"
            modal: true
            active: root.device_picker_open && !root.device_picker_mode
            sourceComponent: AudioDeviceDialog { window: root }
            onLoaded: root.child_created(9)
        }
        ChildLoader {
            id: main_overlay_scroll_list
            objectName: "MainOverlayScrollList"
            active: root.voice_list_open
            sourceComponent: VoicePickList { window: root }
            onLoaded: root.child_created(10)
        }
        ChildLoader {
            id: postpaid_voice_confirm_dialog
            objectName: "PostpaidVoiceConfirmDialog"
            modal: true
            active: root.postpaid_voice_confirm_visible && root.doubao_voice_reset_flag
            sourceComponent: PostpaidVoiceConfirmDialog { window: root }
            onLoaded: root.child_created(11)
        }
        ChildLoader {
            id: voice_manager_dialog
            objectName: "VoiceManagerDialog"
            modal: true
            active: root.voice_manager_open && (!root.voice_provider_doubao || root.doubao_voice_reset_flag)
            sourceComponent: VoiceManagerDialog { window: root }
            onLoaded: root.child_created(12)
        }
        ChildLoader {
            id: reference_audio_page
            objectName: "ReferenceAudioPage"
            modal: true
            active: root.reference_page_open && (!root.voice_provider_doubao || root.doubao_voice_reset_flag)
            sourceComponent: ReferenceAudioPage { window: root }
            onLoaded: root.child_created(13)
        }
        ChildLoader {
            id: voice_creation_wizard
            objectName: "VoiceCreationWizard"
            modal: true
            active: root.voice_creation_open && (!root.voice_provider_doubao || root.doubao_voice_reset_flag)
            sourceComponent: VoiceCreationWizard { window: root }
            onLoaded: root.child_created(14)
        }
        ChildLoader {
            id: api_key_dialog
            objectName: "ApiKeyDialog"
            modal: true
            active: root.api_key_dialog_open && root.api_key_dialog_allowed
            sourceComponent: ApiKeyDialog { window: root }
            onLoaded: root.child_created(15)
        }
        ChildLoader {
            id: meeting_app_setup_example
            objectName: "MeetingAppSetupExample"
            modal: true
            active: root.meeting_setup_example_allowed && root.meeting_setup_example_open
            sourceComponent: MeetingAppSetupExample { window: root }
            onLoaded: root.child_created(16)
        }
        ChildLoader {
            id: virtual_device_install_prompt
            objectName: "VirtualDeviceInstallPrompt"
            modal: true
            active: root.virtual_device_prompt_visible
            sourceComponent: VirtualDeviceInstallPrompt { window: root }
            onLoaded: root.child_created(17)
        }
        ChildLoader {
            id: installing_virtual_devices_overlay
            objectName: "InstallingVirtualDevicesOverlay"
            // No modal child: a notice over the page, which keeps the keys, the pointer and its
            // place in the accessibility tree beneath it.
            active: root.virtual_devices_installing
            sourceComponent: InstallingVirtualDevicesOverlay {}
            onLoaded: root.child_created(18)
        }
        ChildLoader {
            id: delete_record_dialog
            objectName: "DeleteRecordDialog"
            modal: true
            active: root.delete_record_dialog_open
            sourceComponent: DeleteRecordDialog { window: root }
            onLoaded: root.child_created(19)
        }
        ChildLoader {
            id: toast_overlay
            objectName: "ToastOverlay"
            active: root.toast_display_text !== ""
            sourceComponent: ToastOverlay {
                text: root.toast_display_text
            }
            onLoaded: root.child_created(20)
        }
        ChildLoader {
            id: sign_in_page
            objectName: "SignInPage"
            modal: true
            active: root.sign_in_page_shown || root.sign_in_open
            sourceComponent: SignInPage {
                signed_out_page: root.sign_in_page_shown
                window: root
            }
            onLoaded: root.child_created(21)
        }
        ChildLoader {
            id: hifi_cable_setup_guide
            objectName: "HifiCableSetupGuide"
            modal: true
            active: root.windows_platform && root.hifi_cable_guide_open
            sourceComponent: HifiCableSetupGuide { window: root }
            onLoaded: root.child_created(22)
        }
        ChildLoader {
            id: unsaved_close_dialog
            objectName: "UnsavedCloseDialog"
            modal: true
            active: root.unsaved_close_dialog_open
            sourceComponent: UnsavedCloseDialog { window: root }
            onLoaded: root.child_created(23)
        }

        // Sizes and places the children report while they exist: the feature tour's card height
        // (`card_height`), the device picker's placement (`placement_top`, `placement_left`,
        // `placement_offset`) and the voice list's panel (`panel_height`, `panel_width`,
        // `panel_x`, `panel_y`). The window keeps the last values after a child closes.
        Binding {
            target: root
            property: "configuration_coach_height"
            when: root.reports(configuration_coach, "card_height")
            value: root.reports(configuration_coach, "card_height") ? configuration_coach.item.card_height : 0
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: root
            property: "device_picker_top"
            when: root.reports(audio_device_picker, "placement_top")
            value: root.reports(audio_device_picker, "placement_top") ? audio_device_picker.item.placement_top : 0
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: root
            property: "device_picker_left"
            when: root.reports(audio_device_picker, "placement_left")
            value: root.reports(audio_device_picker, "placement_left") ? audio_device_picker.item.placement_left : 0
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: root
            property: "device_picker_offset"
            when: root.reports(audio_device_picker, "placement_offset")
            value: root.reports(audio_device_picker, "placement_offset") ? audio_device_picker.item.placement_offset : 0
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: root
            property: "voice_list_height"
            when: root.reports(main_overlay_scroll_list, "panel_height")
            value: root.reports(main_overlay_scroll_list, "panel_height") ? main_overlay_scroll_list.item.panel_height : 0
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: root
            property: "voice_list_width"
            when: root.reports(main_overlay_scroll_list, "panel_width")
            value: root.reports(main_overlay_scroll_list, "panel_width") ? main_overlay_scroll_list.item.panel_width : 0
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: root
            property: "voice_list_x"
            when: root.reports(main_overlay_scroll_list, "panel_x")
            value: root.reports(main_overlay_scroll_list, "panel_x") ? main_overlay_scroll_list.item.panel_x : 0
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: root
            property: "voice_list_y"
            when: root.reports(main_overlay_scroll_list, "panel_y")
            value: root.reports(main_overlay_scroll_list, "panel_y") ? main_overlay_scroll_list.item.panel_y : 0
            restoreMode: Binding.RestoreNone
        }

        // The settings dialog takes the focus back when Tab leaves the voice list that it opened.
        Connections {
            target: root
            function onFocus_move_requestChanged() {
                if (root.focus_move_request > 0 && !root.focus_move_backward && root.near(root.voice_list_kind, 0))
                    root.take_focus(settings_dialog.item)
            }
        }
    }
}

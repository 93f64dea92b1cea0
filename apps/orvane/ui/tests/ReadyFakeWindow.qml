// A stand-in main window for the session page's middle: the properties the ready panel, its
// summary and the caption list read and write, the window's bindings they rely on, and the
// functions they call, each recorded in `calls` as "name(args)".
import QtQuick
import Orvane.Ui

QtObject {
    id: fake

    property var calls: []

    property int active_mode: 0
    property bool windows_platform: true
    property bool english_ui: false
    property bool signed_in: false
    property bool managed_access: true
    property bool translating: false
    property bool venue_running: false
    property bool audio_preparation_pending: false
    property bool audio_setup_busy: false
    property string status_text: "准备就绪"
    property int venue_state: 0
    property bool settings_open: false
    property int settings_tab: 0
    property bool configuration_guide_visible: false
    property int configuration_guide_step: 0
    property int voice_list_close_count: 0
    property int focus_move_request: 0
    property bool focus_move_backward: false
    property bool hifi_cable_ready: false
    property bool hifi_cable_missing: false
    property string hifi_cable_test_result_text: ""
    property bool listen_via_meeting_bus: false
    property bool virtual_devices_missing: false
    property bool sound_server_away: false
    property bool venue_multi_output: false
    property bool venue_language_valid: false
    property int provider_index: 0
    property int venue_provider_index: 0
    property int qwen_workspace_state: 0
    property bool personal_key_configured: false
    property bool venue_api_key_configured: false
    property var service_rows: [false, false, false, false]
    property bool microphone_ready: false
    property bool translation_output_ready: false
    property bool venue_input_available: false
    property bool venue_outputs_valid: false
    property bool venue_output_ready: false
    property var microphones: RowList { values: ["USB Mic"] }
    property var translation_outputs: RowList { values: ["System Default"] }
    property var venue_inputs: RowList { values: ["Mixer"] }
    property var venue_output_devices: RowList { values: ["Hall speakers"] }
    property int microphone_index: 0
    property int translation_output_index: 0
    property int venue_input_index: 0
    property int venue_output_index: 0
    property string voice_selection_notice_text: ""
    property string notice_text: ""
    property string venue_notice_text: ""
    property int translation_node_index: 0
    property string translation_node_label: "Auto"
    property string selected_voice_text: "Tina"
    property string source_language_text: "中文"
    property string target_language_text: "English"
    property int direction_index: 0
    property string meeting_source_label: ""
    property bool qwen_meeting_languages_ready: false
    property var qwen_route_codes: RowList { values: ["ZH", "EN", "EN", "ZH"] }
    property string meeting_target_label: ""
    property string venue_session_source_language: ""
    property string venue_session_languages: ""
    property string active_caption_text: ""
    property var active_caption_lines: RowList {}
    property bool google_sign_in_busy: false
    property var listen_sources: RowList { values: ["关闭", "系统声音（所有应用）"] }
    property int listen_source_index: 1
    property string balance_amount_text: "¥12.00"
    property string price_value_text: "¥0.30"
    property string minutes_left_display_text: "40 分钟"

    // The window's overlay flags and the boxes its children report.
    property bool device_picker_open: false
    property bool device_picker_mode: false
    property int device_picker_role: 0
    property bool voice_list_open: false
    property int voice_list_origin: 0
    property int voice_list_kind: 0
    property bool service_menu_open: false
    property bool language_menu_open: false
    property bool start_overlay_open: false
    property int node_menu_highlight: 0
    property var device_anchor_rect_1: empty_rect()
    property var device_anchor_rect_2: empty_rect()
    property var device_anchor_rect_5: empty_rect()
    property var device_anchor_rect_6: empty_rect()
    property var price_label_x: RowList { values: [0, 0, 0] }
    property var price_label_mid_y: RowList { values: [0, 0, 0] }
    property var price_value_left: RowList { values: [0, 0, 0] }
    property var price_value_right: RowList { values: [0, 0, 0] }
    property var price_value_mid_y: RowList { values: [0, 0, 0] }
    property var node_menu_anchor: empty_rect()
    property var voice_anchor_rect_3: empty_rect()
    property var route_card_rect: empty_rect()
    property int route_card_reports: 0
    onRoute_card_rectChanged: route_card_reports += 1
    property real own_api_action_point_x: 0
    property real own_api_action_point_y: 0
    property var hifi_guide_anchor_x: RowList { values: [0, 0, 0, 0, 0] }
    property var hifi_guide_anchor_y: RowList { values: [0, 0, 0, 0, 0] }
    property var hifi_guide_anchor_width: RowList { values: [0, 0, 0, 0, 0] }
    property var hifi_guide_anchor_height: RowList { values: [0, 0, 0, 0, 0] }
    property real setup_example_anchor_x: 0
    property real setup_example_anchor_y: 0
    property real setup_example_anchor_width: 0
    property real setup_example_anchor_height: 0

    // The captions: the test sets `caption_rows` to a list model with the roles mine,
    // original and translation.
    property var caption_rows: null
    property var no_rows: RowList {}

    // The window's own bindings, as Main.qml has them.
    readonly property bool venue: near(active_mode, 2)
    property bool session_busy: venue ? venue_running : (translating || audio_preparation_pending)
    property bool session_connecting: venue ? near(venue_state, 1) : (status_text === "正在连接" || audio_preparation_pending)
    property bool session_failed: venue ? near(venue_state, 5) : (status_text === "连接失败" || status_text === "配置错误")
    property var shown_caption_rows: venue ? (venue_running ? caption_rows : no_rows)
                                           : (translating || session_failed ? caption_rows : no_rows)
    property bool macos_platform: false
    property bool meeting_setup_example_allowed: (windows_platform || macos_platform) && !venue
    property bool meeting_cable_route_incomplete: windows_platform && !venue && !(hifi_cable_ready && listen_via_meeting_bus)
    property bool hifi_cable_suggestion_visible: windows_platform && hifi_cable_missing && !venue && !translating
    property bool price_estimate_visible: signed_in && managed_access
    property int active_provider_index: venue ? venue_provider_index : provider_index
    property bool own_key_missing: signed_in && !managed_access && !service_rows[active_provider_index]
    property bool service_access_ready: managed_access || (venue ? venue_api_key_configured : personal_key_configured)
    property string active_service_name: ["豆包同声传译", "Gemini Live", "OpenAI Realtime", "千问 Live"][active_provider_index] || ""
    property string active_notice_text: venue ? venue_notice_text : notice_text
    property string voice_notice_display_text: venue ? "" : voice_selection_notice_text
    property string headphone_route_text: english_ui ? "Your headphones · capture meeting app in Orvane"
                                                     : "你的耳机 · 在 Orvane 中采集会议应用"
    property string active_input_role_text: venue ? Tr.t("采集设备", "Capture device") : Tr.t("我的麦克风", "My microphone")
    property string active_output_role_text: venue ? Tr.t("播报扬声器", "Playback speaker") : Tr.t("我的扬声器", "My speakers")
    property var active_input_devices: venue ? venue_inputs : microphones
    property int active_input_index: venue ? venue_input_index : microphone_index
    property bool active_input_ready: venue ? venue_input_available : microphone_ready
    property var active_output_devices: venue ? venue_output_devices : translation_outputs
    property int active_output_index: venue ? venue_output_index : translation_output_index
    property bool active_output_ready: venue ? venue_output_ready : translation_output_ready
    property bool default_input_selected: venue ? false : near(microphone_index, 0)
    property string active_input_route_text: venue ? "Mixer" : "OrvaneVirtualMic"
    property string active_output_route_text: venue ? "Hall speakers" : "OrvaneMeetingBus"

    function record(name, args) {
        calls = calls.concat([name + "(" + args.map(a => String(a)).join(", ") + ")"])
    }
    function near(value, target) {
        return Math.abs(value - target) < 0.000001
    }
    function empty_rect() {
        return { height: 0, width: 0, x: 0, y: 0 }
    }
    function list_text(list, index) {
        const values = list ? list.values : []
        return index >= 0 && index < values.length ? String(values[index]) : ""
    }
    property bool api_key_dialog_open: false
    property bool api_key_dialog_for_venue: false
    property bool virtual_device_prompt_visible: false
    property bool meeting_setup_example_open: false

    function toggle_session() { record("toggle_session", []) }
    function open_sound_control_panel() { record("open_sound_control_panel", []) }
    function start_configuration_guide() { record("start_configuration_guide", []) }
    function open_hifi_cable_guide(step) { record("open_hifi_cable_guide", [step]) }
    function choose_access_mode(managed) { record("choose_access_mode", [managed]) }
    function open_billing_action() { record("open_billing_action", []) }
    function request_missing_setup() { record("request_missing_setup", []) }
    function copy_text(text) { record("copy_text", [text]) }
    // The window's picker function: a second press on the same role closes it.
    function open_device_picker(input, role) {
        record("open_device_picker", [input, role])
        if (device_picker_open && device_picker_mode && near(device_picker_role, role)) {
            device_picker_open = false
            return
        }
        device_picker_mode = true
        device_picker_role = role
        device_picker_open = true
    }
}

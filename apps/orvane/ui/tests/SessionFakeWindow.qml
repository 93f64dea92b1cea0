// A stand-in main window for the session page's tests: the properties the header, the banner
// and the toolbar read and write, the window's bindings they rely on, and every function they
// call recorded in `calls` as "name(args)". The window functions behave as the real window's
// for what the tests look at.
import QtQuick
import Orvane.Ui

QtObject {
    id: fake

    property var calls: []
    // Every rectangle the page published, in order, as "name x y width height".
    property var anchors: []

    property int active_mode: 0
    property bool signed_in: false
    property string account_name: ""
    property bool translating: false
    property bool venue_running: false
    property bool audio_preparation_pending: false
    property string status_text: "准备就绪"
    property int venue_state: 0
    property bool english_ui: false
    property bool windows_platform: true
    property bool managed_access: true
    property bool personal_key_configured: false
    property bool venue_api_key_configured: false
    property bool venue_can_start: false
    property bool venue_selection_resolved: false
    property bool any_direction_ready: false
    property bool venue_input_available: false
    property bool venue_outputs_valid: false
    property bool session_started: false
    property string elapsed_text: "00:00"
    property string venue_elapsed_text: ""
    property int provider_index: 0
    property int venue_provider_index: 0
    property int direction_index: 0
    property bool qwen_meeting_languages_ready: false
    property bool meeting_language_options_ready: false
    property var qwen_route_indices: RowList { values: [0, 1, 1, 0] }
    property var qwen_source_language_names: RowList {}
    property var qwen_target_language_names: RowList {}
    property var venue_source_languages: RowList {}
    property var venue_target_languages: RowList {}
    property int venue_source_language_index: 0
    property int venue_target_language_index: 0
    property string notice_text: ""
    property string venue_notice_text: ""
    property bool microphone_ready: false
    property bool listen_source_ready: false
    property string translation_audio_queue_text: "翻译待播音频：检测中"
    property var microphones: RowList { values: ["系统默认", "USB Mic"] }
    property int microphone_index: 0
    property real microphone_level: 0
    property var translation_outputs: RowList { values: ["System Default", "Headphones"] }
    property int translation_output_index: 0
    // The venue lists as the application fills them: the system default entry first.
    property var venue_inputs: RowList { values: ["系统默认（开始时选定） · Hall mic", "Hall mic"] }
    property int venue_input_index: 0
    property string venue_input_name: "Hall mic"
    property var venue_output_devices: RowList { values: ["系统默认（开始时选定） · Hall speaker", "Hall speaker"] }
    property int venue_output_index: 0
    property string venue_output_name: "Hall speaker"
    property real venue_input_level: 0
    property bool venue_multi_output: false
    property int speaker_volume: 100
    property bool speak_monitor_enabled: true
    property int speak_monitor_volume: 15

    property bool service_menu_open: false
    property bool service_menu_for_venue: false
    property bool language_menu_open: false
    property int language_menu_picker: 0
    property bool qwen_route_menu: false
    property int qwen_route_slot: 0
    property bool venue_language_menu: false
    property bool device_picker_open: false
    property bool device_picker_mode: false
    property int device_picker_role: 0
    property bool voice_list_open: false
    property bool anchored_popup_open: false
    property bool settings_open: false
    property int settings_tab: 0
    property bool sign_in_open: false
    property int sign_in_step: 0

    property var device_anchor_rect_3: ({height: 0, width: 0, x: 0, y: 0})
    property var device_anchor_rect_4: ({height: 0, width: 0, x: 0, y: 0})
    property var service_chip_rect: ({height: 0, width: 0, x: 0, y: 0})
    property real anchor_x: 0
    property real anchor_y: 0
    property real anchor_width: 0
    property real anchor_height: 0
    property var language_anchor_x: RowList { values: [0, 0, 0, 0] }
    property var language_anchor_y: RowList { values: [0, 0, 0, 0] }
    property var language_anchor_width: RowList { values: [0, 0, 0, 0] }

    // The window's own bindings.
    property bool start_shortcut_mode: near(active_mode, 0) || near(active_mode, 2)
    property bool session_busy: near(active_mode, 2) ? venue_running : (translating || audio_preparation_pending)
    property bool session_connecting: near(active_mode, 2) ? near(venue_state, 1)
                                                           : (status_text === "正在连接" || audio_preparation_pending)
    property bool session_failed: near(active_mode, 2) ? near(venue_state, 5)
                                                       : (status_text === "连接失败" || status_text === "配置错误")
    property bool session_live: near(active_mode, 2) ? (venue_running && !near(venue_state, 1)) : session_started
    property bool audio_ready: near(active_mode, 2) ? (venue_input_available && venue_outputs_valid) : any_direction_ready
    property bool service_access_ready: managed_access ? true
        : (near(active_mode, 2) ? venue_api_key_configured : personal_key_configured)
    property string active_service_name: Tr.t("豆包同声传译", "Doubao Interpreter")
    property string active_notice_text: near(active_mode, 2) ? RuntimeText.localize(venue_notice_text)
                                                             : RuntimeText.localize(notice_text)
    property string active_elapsed_text: near(active_mode, 2) ? venue_elapsed_text : elapsed_text
    property string source_language_text: near(active_mode, 2) ? "中文" : (near(direction_index, 0) ? "中文" : "English")
    property string target_language_text: near(active_mode, 2) ? "English" : (near(direction_index, 0) ? "English" : "中文")
    property string active_input_title: near(active_mode, 2) ? Tr.t("输入", "Input") : Tr.t("我说", "I speak")
    property string active_output_title: near(active_mode, 2) ? Tr.t("输出", "Output") : Tr.t("对方说", "They speak")
    property string active_input_role_text: near(active_mode, 2) ? Tr.t("采集设备", "Capture device")
                                                                 : Tr.t("我的麦克风", "My microphone")
    property string active_output_role_text: near(active_mode, 2) ? Tr.t("播报扬声器", "Playback speaker")
                                                                  : Tr.t("我的扬声器", "My speakers")
    property int active_input_index: near(active_mode, 2) ? venue_input_index : microphone_index
    property var active_input_devices: near(active_mode, 2) ? venue_inputs : microphones
    property real active_input_level: near(active_mode, 2) ? venue_input_level : microphone_level
    property bool default_input_selected: near(active_mode, 2) ? false : near(microphone_index, 0)
    property int active_output_index: near(active_mode, 2) ? venue_output_index : translation_output_index
    property var active_output_devices: near(active_mode, 2) ? venue_output_devices : translation_outputs
    property real leading_column_width: 120
    property real session_extra_width: 140
    // As the window: the chevron's room stays while the trigger is enabled (audio being prepared).
    property real session_content_x: 150 + (session_busy && !(signed_in && !translating && !venue_running) ? 20 : 42)

    onDevice_anchor_rect_3Changed: log_rect("input", device_anchor_rect_3)
    onDevice_anchor_rect_4Changed: log_rect("output", device_anchor_rect_4)
    onService_chip_rectChanged: log_rect("service", service_chip_rect)
    onAnchor_heightChanged: log_rect("monitor", {x: anchor_x, y: anchor_y, width: anchor_width, height: anchor_height})

    // Declared values are not reports.
    property bool created: false
    Component.onCompleted: created = true

    function log_rect(name, rect) {
        if (!created)
            return
        anchors = anchors.concat([name + " " + [rect.x, rect.y, rect.width, rect.height].join(" ")])
    }
    function record(name, args) {
        calls = calls.concat([name + "(" + args.map(a => String(a)).join(", ") + ")"])
    }
    function near(value, target) {
        return Math.abs(value - target) < 0.000001
    }

    function set_direction(index) { record("set_direction", [index]) }
    function refresh_meeting_languages() { record("refresh_meeting_languages", []) }
    function select_venue_input() { record("select_venue_input", []) }
    function toggle_session() { record("toggle_session", []) }
    function open_account_settings() { record("open_account_settings", [signed_in]) }
    // The real window's rules for the two menus, as far as the page can see them.
    function toggle_language_side_menu(side) {
        record("toggle_language_side_menu", [side])
        if ((!near(active_mode, 2) && qwen_meeting_languages_ready) || session_busy)
            return
        qwen_route_menu = false
        if (language_menu_open && near(language_menu_picker, side)) {
            language_menu_open = false
            return
        }
        language_menu_picker = side
        language_menu_open = true
    }
    function open_language_menu(slot) {
        record("open_language_menu", [slot])
        if (!qwen_meeting_languages_ready || session_busy || near(active_mode, 2))
            return
        if (language_menu_open && qwen_route_menu && near(qwen_route_slot, slot)) {
            language_menu_open = false
            return
        }
        qwen_route_menu = true
        qwen_route_slot = slot
        language_menu_open = true
    }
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

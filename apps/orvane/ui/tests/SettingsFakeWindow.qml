// The main window as the settings dialog and its pages see it: the properties they read and
// write, and the callbacks they raise, recorded in `calls` as "name(args)".
import QtQuick
import Orvane.Ui

QtObject {
    id: root

    property bool settings_open: true
    property int settings_tab: 2
    property bool signed_in: false
    property bool google_sign_in_busy: false
    property bool google_binding_busy: false
    property bool sms_busy: false
    property bool english_ui: false
    property string settings_file_path: ""
    property bool onboarding_visible: false
    property int onboarding_step: 3
    property var calls: []

    // The Audio devices page.
    property bool windows_platform: false
    property bool translating: false
    property bool venue_running: false
    property var microphones: RowList { values: ["关闭", "USB Mic"] }
    property int microphone_index: 1
    property real microphone_level: 0
    property var translation_outputs: RowList { values: ["系统默认", "Headphones"] }
    property int translation_output_index: 1
    property var listen_sources: RowList { values: ["关闭", "System audio"] }
    property int listen_source_index: 1
    property bool device_picker_open: false
    property bool device_picker_mode: true
    property bool device_picker_for_input: false
    property bool device_picker_for_output: true
    property bool device_picker_for_venue: true
    property bool virtual_devices_missing: false
    property bool sound_server_away: false
    property bool virtual_devices_not_installed: false
    property string virtual_devices_status_text: "正常"
    property string virtual_devices_status_detail: ""
    property bool virtual_device_prompt_visible: false
    property bool hifi_cable_missing: false
    property bool hifi_cable_ready: false
    property string hifi_cable_status_text: "未安装"
    property string hifi_cable_status_detail: "Hi-Fi Cable detail"
    property bool audio_devices_refreshing: false
    property bool audio_setup_busy: false
    property string audio_devices_status_text: ""
    property bool listen_via_meeting_bus: false
    property int speaker_volume: 100
    property string meeting_microphone_label: "OrvaneVirtualMic"
    property string meeting_speaker_label: "OrvaneMeetingBus"
    property var qwen_voice_options: RowList { values: ["Tina", "Serena"] }
    property var doubao_voice_options: RowList { values: ["Live clone", "VV"] }
    property int qwen_voice_index: 0
    property int doubao_voice_index: 1
    property bool qwen_voice_choice_flag: false
    property bool doubao_voice_choice_flag: false
    property string voice_selection_notice_text: ""
    property bool voice_list_open: false
    property bool voice_list_in_settings: false
    property int voice_list_origin: 0
    property int voice_list_kind: 0
    property var voice_anchor_rect_1: ({x: 0, y: 0, width: 0, height: 0})
    property var voice_anchor_rect_2: ({x: 0, y: 0, width: 0, height: 0})
    property bool voice_manager_open: false
    property bool voice_provider_doubao: true
    property bool voice_manager_return_focus: false
    property int voice_manager_focus_serial: 0
    property int audio_page_focus_forward: 0
    property int focus_move_request: 0
    property bool focus_move_backward: false

    // The Account and API usage page.
    property bool sign_in_open: false
    property int sign_in_step: 2
    property bool managed_access: true
    property string account_name: ""
    property string account_id: ""
    property bool google_linked: false
    property bool phone_linked: false
    property string sign_in_methods_text: ""
    property string balance_text: ""
    property string balance_breakdown_text: ""
    property bool balance_insufficient: false
    property string account_status_text: ""
    property string recharge_url: ""
    property var history_records: null
    // The Service page.
    property int provider_index: 0
    property int venue_provider_index: 0
    property var service_rows: RowList { values: [false, false, false, false] }
    property var provider_selectable: RowList { values: [true, false, false, true] }
    readonly property var service_order: [3, 0, 1, 2]
    property bool qwen_meeting_languages_ready: false
    property bool meeting_language_options_ready: false
    property var meeting_language_options: []
    property int meeting_source_index: 0
    property int meeting_language_position: 1
    property var meeting_source_allowed: RowList {}
    property var meeting_target_allowed: RowList {}
    property int direction_index: 0
    property string chinese_language_option_label: english_ui ? "中文 · Chinese" : "中文"
    property string english_language_option_label: english_ui ? "English" : "English · 英语"
    property int qwen_language_menu: -1
    property string api_key_status_text: ""
    property string qwen_workspace: ""
    property int qwen_workspace_state: 0
    property string qwen_workspace_message: qwen_workspace_state === 1 ? "Invalid workspace ID or Beijing API URL"
                                          : qwen_workspace_state === 2 ? "Workspace not saved. Please try again." : ""
    property string api_key_dialog_workspace: ""
    property bool api_key_dialog_open: false
    property bool api_key_dialog_for_venue: true
    property string api_key_input: ""
    property string api_key_extra_input: ""
    property string api_key_guide_error_text: ""
    property var voice_anchor_rect_0: ({x: 0, y: 0, width: 0, height: 0})
    property var qwen_source_language_names: RowList {}
    property var qwen_target_language_names: RowList {}
    property var qwen_route_indices: RowList { values: [0, 1, 1, 0] }

    function record(name, args) {
        root.calls = root.calls.concat([name + "(" + args.join(", ") + ")"])
    }
    function sync_account() { record("sync_account", []) }
    function refresh_audio_devices() { record("refresh_audio_devices", []) }
    function set_ui_language(english) { record("set_ui_language", [english]) }
    function set_dark_mode(dark) { record("set_dark_mode", [dark]) }
    function copy_text(text) { record("copy_text", [text]) }
    function toggle_voice_manager(close) { record("toggle_voice_manager", [close]) }
    function detect_virtual_cables() { record("detect_virtual_cables", []) }
    function use_hifi_cable() { record("use_hifi_cable", []) }
    function set_speaker_volume(percent) { record("set_speaker_volume", [percent]) }
    function open_hifi_cable_guide(step) { record("open_hifi_cable_guide", [step]) }
    function load_sign_in_methods() { record("load_sign_in_methods", []) }
    function start_google_binding() { record("start_google_binding", []) }
    function begin_phone_binding() { record("begin_phone_binding", []) }
    function start_recharge() { record("start_recharge", []) }
    function reopen_browser() { record("reopen_browser", []) }
    function set_access_mode(managed) { record("set_access_mode", [managed]) }
    function sign_out() { record("sign_out", []) }
    function open_usage_page() { record("open_usage_page", []) }
    // The window's own rule: refused while a refresh or a set-up step runs.
    function redetect_audio_devices() {
        if (audio_devices_refreshing || audio_setup_busy)
            return
        audio_devices_status_text = ""
        refresh_audio_devices()
    }
    function meeting_language_selected(role, index) { record("meeting_language_selected", [role, index]) }
    function set_direction(index) { record("set_direction", [index]) }
    // While true a route pick is taken over as the application would.
    property bool accept_route_picks: false
    function select_qwen_meeting_language(slot, index) {
        record("select_qwen_meeting_language", [slot, index])
        if (!accept_route_picks)
            return
        const indices = qwen_route_indices.values.slice()
        indices[slot] = index
        qwen_route_indices.values = indices
    }
    function open_api_key_guide(index) { record("open_api_key_guide", [index]) }
    function check_qwen_workspace(text) { record("check_qwen_workspace", [text]) }
    function select_provider(index) { record("select_provider", [index]) }
    function submit_api_key_dialog() { record("submit_api_key_dialog", []) }
    // The window's rule for a service row.
    function select_service(index) {
        if (index < 0 || index > 3 || !provider_selectable.values[index] || translating || venue_running || !signed_in)
            return
        provider_index = index
        select_provider(index)
    }
    function set_theme(dark) {
        if (!!dark === Theme.dark)
            return
        Theme.dark = !!dark
        set_dark_mode(!!dark)
    }
}

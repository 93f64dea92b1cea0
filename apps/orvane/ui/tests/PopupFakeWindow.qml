// The main window as its pop-ups see it: the properties they read and write, the window
// functions they call (with the window's own rules where a test needs them) and the callbacks
// they raise, recorded in `calls` as "name(args)".
import QtQuick
import Orvane.Ui

QtObject {
    id: root

    property bool english_ui: false
    property bool windows_platform: true
    property int active_mode: 0
    property bool translating: false
    property bool venue_running: false
    property bool session_busy: false
    property bool start_shortcut_mode: true
    property bool incoming_audio_selectable: true
    property var shown_caption_rows: RowList {}
    property bool managed_access: true
    property bool signed_in: true

    property bool device_picker_open: true
    property bool device_picker_mode: true
    property int device_picker_role: 1
    property bool device_picker_for_input: true
    property bool device_picker_for_output: false
    property bool device_picker_for_venue: false
    property var device_picker_rows: RowList {}
    property int device_picker_selected: 0
    property int device_picker_highlight: 0
    property real device_picker_scroll: 0
    property real device_picker_x: 520
    property real device_picker_y: 250
    property var device_anchor_rect_1: ({x: 0, y: 0, width: 0, height: 0})
    property var device_anchor_rect_2: ({x: 0, y: 0, width: 0, height: 0})
    property var device_anchor_rect_3: ({x: 0, y: 0, width: 0, height: 0})
    property var device_anchor_rect_4: ({x: 0, y: 0, width: 0, height: 0})
    property var device_anchor_rect_5: ({x: 0, y: 0, width: 0, height: 0})
    property var device_anchor_rect_6: ({x: 0, y: 0, width: 0, height: 0})

    property bool start_overlay_open: true
    property var node_menu_anchor: ({x: 0, y: 0, width: 0, height: 0})
    property int node_menu_highlight: 0
    property int translation_node_index: 0
    property string auto_node_label: "自动（探测中…）"

    property bool service_menu_open: true
    property bool service_menu_for_venue: false
    property int service_menu_highlight: 0
    property int provider_index: 3
    property int venue_provider_index: 0
    property var service_rows: RowList { values: [false, false, false, false] }
    property var provider_selectable: RowList { values: [true, false, false, true] }
    readonly property var service_order: [3, 0, 1, 2]
    property bool header_service_chip_visible: false
    property var service_chip_rect: ({x: 0, y: 0, width: 0, height: 0})
    property bool settings_open: false
    property int settings_tab: 2

    property bool anchored_popup_open: true
    property real anchor_x: 0
    property real anchor_y: 0
    property real anchor_width: 0
    property real anchor_height: 0
    property bool speak_monitor_enabled: true
    property int speak_monitor_volume: 15
    property string speak_monitor_status_text: ""
    property bool translation_output_ready: true

    property bool voice_list_open: true
    property bool voice_list_in_settings: false
    property int voice_list_kind: 0
    property var voice_list_rows: RowList {}
    property real voice_list_anchor: 0
    property int voice_list_highlight: 0
    property real voice_list_scroll: 0
    property var voice_list_anchor_rect: ({x: 0, y: 0, width: 0, height: 0})

    property bool virtual_device_prompt_visible: true

    property var calls: []
    // The application's answer to set_speak_monitor_enabled: keeps the state (refuses) when false.
    property bool accepts_monitor_switch: true

    function record(name, args) {
        root.calls = root.calls.concat([name + "(" + args.join(",") + ")"])
    }
    function near(value, target) {
        return Math.abs(value - target) < 0.000001
    }
    function list_entry(list, index) {
        const values = list ? list.values : []
        return index >= 0 && index < values.length ? values[index] : false
    }
    function device_anchor_for(role) {
        const boxes = [null, device_anchor_rect_1, device_anchor_rect_2, device_anchor_rect_3, device_anchor_rect_4,
                       device_anchor_rect_5, device_anchor_rect_6]
        return role >= 1 && role <= 6 ? boxes[role] : null
    }
    function focus_element(target) { record("focus_element", [target]) }

    function open_device_picker(input, role) { record("open_device_picker", [input, role]) }
    function choose_picked_device(index) { record("choose_picked_device", [index]) }
    function choose_voice_row(index) { record("choose_voice_row", [index]) }
    function choose_translation_node(index) { record("choose_translation_node", [index]) }
    function select_service(index) { record("select_service", [index]) }
    function refresh_audio_devices() { record("refresh_audio_devices", []) }
    function refresh_venue_devices() { record("refresh_venue_devices", []) }
    function install_virtual_audio_devices() { record("install_virtual_audio_devices", [virtual_device_prompt_visible]) }
    function set_speak_monitor_enabled(enabled) {
        record("set_speak_monitor_enabled", [enabled])
        if (accepts_monitor_switch)
            speak_monitor_enabled = enabled
    }
    function set_speak_monitor_volume(percent) { record("set_speak_monitor_volume", [percent]) }
    function preview_speak_monitor_volume(percent) { record("preview_speak_monitor_volume", [percent]) }
}

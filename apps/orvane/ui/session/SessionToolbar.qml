// The session controls at the bottom of the session page: a rounded card (at most 760 wide,
// 32 px in from both sides) with the input and output device fields, the Monitor button in
// meeting translation, a stretch and the start/stop pill; under it the status line with the
// shortcut hint, or the queued-speech state once a session runs. 100 high while a session runs
// and has connected, 100.5 otherwise, and 18 px more for each line the status text takes past the
// first: a notice (or a fixed text longer than the row) wraps onto up to six lines, so a path or
// the way forward at its end is read in the window, with a gap before the shortcut hint, also
// under a failure banner that shows the same sentence. A notice's whole text is also the line's
// tooltip, accessible name and description. On creation it publishes the device fields' rectangles, microphone first, then
// the Monitor button's.
import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Orvane.Ui
import "../private" as Private
import "../popups/monitor_line.js" as MonitorLine

Rectangle {
    id: root

    property var window: null

    readonly property bool reachable: window !== null
    readonly property bool venue: reachable && window.near(window.active_mode, 2)
    readonly property bool busy: reachable && window.session_busy
    readonly property bool connecting: reachable && window.session_connecting
    readonly property bool monitor_line_shown: !venue
    readonly property bool queue_shown: busy && !connecting
    // The lines the status text takes, up to six: a notice, or a fixed text longer than the row
    // (the venue's explanation in English at the narrowest window), wraps rather than losing its
    // end, as the line beside the start control is where the user reads what stopped (the
    // longest notice the program words, the unreadable key store's with its two files, takes
    // four there, five with the files outside the home folder, written whole). The measure's
    // width comes from the row and its companions, never from the label the row lays out, so
    // the row's growth does not change it.
    readonly property int status_lines: Math.min(Math.max(status_measure.lineCount, 1), 6)
    readonly property bool status_wraps: status_lines > 1
    // The space a wrapped status text keeps before its companion.
    readonly property real status_gap: 12
    readonly property real toolbar_height: (busy && !connecting ? 100 : 100.5) + (status_lines - 1) * 18
    // 760 at most, and wider by what the device fields need beyond their 210 px while the panel
    // has room, so the card's other cells keep their widths.
    readonly property real device_extra_width: device_cell_width(input_control.natural_width) - 210
                                               + device_cell_width(output_control.natural_width) - 210
    readonly property real card_width: Math.min(width - 64, 760 + device_extra_width)
    readonly property real card_x: (width - card_width) / 2
    readonly property bool devices_enabled: !venue || !(reachable && window.venue_running)

    readonly property string status_text: {
        const w = root.window
        if (!w)
            return Tr.t("请检查音频设备", "Check audio devices")
        if (root.venue)
            return w.venue_notice_text !== "" ? RuntimeText.localize(w.venue_notice_text)
                : Tr.t("现场发言翻译为目标语言，通过所选扬声器播报",
                       "Translate venue speech into the target language and play it through your speaker")
        if (w.notice_text !== "")
            return RuntimeText.localize(w.notice_text)
        if (w.microphone_ready && w.listen_source_ready)
            return Tr.t("一个服务，同时翻译我说与我听", "One service translating both directions")
        if (w.microphone_ready)
            return Tr.t("仅翻译我的语音", "Translating my voice only")
        if (w.listen_source_ready)
            return Tr.t("仅翻译对方音频", "Translating their audio only")
        return Tr.t("请检查音频设备", "Check audio devices")
    }
    readonly property bool notice_shown: reachable && (venue ? window.venue_notice_text !== "" : window.notice_text !== "")

    // A device cell is 210 wide, or as wide as its label needs up to 340 ("System default ·
    // <device>", "Device disconnected · <device>"), while the card has room; a short card
    // narrows it to 110 first.
    function device_cell_width(natural) {
        return Math.min(Math.max(210, Math.ceil(natural)), 340)
    }
    function list_text(list, index) {
        const values = list ? list.values : []
        return index >= 0 && index < values.length ? String(values[index]) : ""
    }
    // A device list without the chosen entry (the venue lists before the application fills them)
    // names the device as unavailable, so the control's name never ends in nothing.
    function shown_device(text) {
        return text !== "" ? text : Tr.t("未找到设备", "Unavailable")
    }
    // The chosen device of a list. In venue mode the first row is the system default, which the
    // list names "System default (selected at Start) · <device>": the cell names it as the
    // meeting lists do, "System default · <device>" (`device`, the default device's name, or
    // "Unavailable"), so it fits the cell; the picker and the summary keep the list's words.
    function device_text(list, index, device) {
        const text = list_text(list, index)
        if (!root.venue || text === "" || !root.window.near(index, 0))
            return shown_device(text)
        return Tr.t("系统默认 · ", "System default · ") + shown_device(device)
    }
    function picker_open(role) {
        const w = root.window
        return !!w && w.device_picker_open && w.device_picker_mode && w.near(w.device_picker_role, role)
    }
    function store_device_anchor(role, rect) {
        if (!root.window)
            return
        if (role === 3)
            root.window.device_anchor_rect_3 = rect
        else
            root.window.device_anchor_rect_4 = rect
    }
    function store_monitor_anchor(rect) {
        const w = root.window
        if (!w)
            return
        w.anchor_x = rect.x
        w.anchor_y = rect.y
        w.anchor_width = rect.width
        w.anchor_height = rect.height
    }
    function monitor_clicked() {
        MonitorLine.activate(root.window)
    }

    implicitHeight: toolbar_height
    color: Theme.page_background_color

    Component.onCompleted: {
        input_control.report_bounds()
        output_control.report_bounds()
    }

    Item {
        x: root.card_x
        width: root.card_width
        height: 60
        Private.Shadow {
            corner_radius: 22
            blur: 8
            offset_y: 2
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        x: root.card_x
        width: root.card_width
        height: 60
        radius: 22
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        RowLayout {
            objectName: "card_row"
            x: 9
            y: 9
            width: card.width - 18
            height: 42
            spacing: 4

            Item {
                objectName: "input_cell"
                Layout.fillWidth: true
                Layout.minimumWidth: 110
                Layout.preferredWidth: root.device_cell_width(input_control.natural_width)
                Layout.maximumWidth: root.device_cell_width(input_control.natural_width)
                Layout.preferredHeight: 42
                AudioDeviceControl {
                    id: input_control
                    objectName: "input_control"
                    y: 1
                    content_width: parent.width
                    icon: "mic"
                    enabled: root.devices_enabled
                    role_text: root.reachable ? root.window.active_input_role_text : ""
                    value_text: root.reachable ? root.device_text(root.window.active_input_devices,
                                                                  root.window.active_input_index,
                                                                  root.window.venue_input_name) : ""
                    picker_open: root.picker_open(3)
                    show_level: root.busy
                    level: root.reachable ? root.window.active_input_level : 0
                    default_device_selected: root.reachable && root.window.default_input_selected
                    onClicked: {
                        if (root.window)
                            root.window.open_device_picker(true, 3)
                    }
                    onBounds_changed: (rect) => root.store_device_anchor(3, rect)
                }
            }

            Item {
                objectName: "output_cell"
                Layout.fillWidth: true
                Layout.minimumWidth: 110
                Layout.preferredWidth: root.device_cell_width(output_control.natural_width)
                Layout.maximumWidth: root.device_cell_width(output_control.natural_width)
                Layout.preferredHeight: 42
                AudioDeviceControl {
                    id: output_control
                    objectName: "output_control"
                    y: 1
                    content_width: parent.width
                    icon: "speaker"
                    enabled: root.devices_enabled
                    role_text: root.reachable ? root.window.active_output_role_text : ""
                    value_text: {
                        const w = root.window
                        if (!w)
                            return ""
                        const name = root.device_text(w.active_output_devices, w.active_output_index, w.venue_output_name)
                        const muted = w.windows_platform && !root.venue && w.near(w.speaker_volume, 0)
                        return muted ? name + (w.english_ui ? " · Muted" : " · 静音") : name
                    }
                    picker_open: root.picker_open(4)
                    onClicked: {
                        if (root.window)
                            root.window.open_device_picker(false, 4)
                    }
                    onBounds_changed: (rect) => root.store_device_anchor(4, rect)
                }
            }

            Loader {
                id: monitor_cell
                objectName: "MonitorStatusLine"
                active: root.monitor_line_shown
                visible: active
                Layout.preferredWidth: item ? item.line_width : 0
                Layout.minimumWidth: item ? item.line_width : 0
                Layout.maximumWidth: item ? item.line_width : 0
                Layout.preferredHeight: 42
                sourceComponent: MonitorStatusLine {
                    monitor_enabled: root.reachable && root.window.speak_monitor_enabled
                    monitor_volume: root.reachable ? root.window.speak_monitor_volume : 15
                    card_open: root.reachable && root.window.anchored_popup_open
                    onClicked: root.monitor_clicked()
                    onBounds_changed: (rect) => root.store_monitor_anchor(rect)
                }
                onLoaded: item.report_bounds()
            }

            Item {
                objectName: "spacer"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.preferredHeight: 42
            }

            StartStopControl {
                id: start_stop
                objectName: "StartStopControl"
                window: root.window
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: implicitWidth
                Layout.maximumWidth: implicitWidth
                Layout.preferredHeight: 42
            }
        }
    }

    // A notice (a failed start, a lost device) is heard as it comes.
    Announcement {
        objectName: "notice_announcement"
        x: root.card_x + 8
        y: 68
        text: root.notice_shown ? root.status_text : ""
    }

    RowLayout {
        id: status_row
        objectName: "status_row"
        x: root.card_x + 8
        y: 68
        width: root.card_width - 16
        height: 18 * root.status_lines
        spacing: 0

        Text {
            id: status_label
            objectName: "status_text"
            Layout.fillWidth: true
            Layout.preferredHeight: 18 * root.status_lines
            Layout.alignment: Qt.AlignTop
            // A wrapped text's lines end where the hint's begin: a gap keeps them apart.
            Layout.rightMargin: root.status_wraps ? root.status_gap : 0
            text: root.status_text
            // Notices carry service and device texts; they are shown as written.
            textFormat: Text.PlainText
            color: root.notice_shown ? Theme.danger_color : Theme.muted_color
            font.pixelSize: Theme.length_12
            // A wrapped text keeps the row's 18 px per line.
            lineHeight: root.status_wraps ? 18 : 1
            lineHeightMode: root.status_wraps ? Text.FixedHeight : Text.ProportionalHeight
            wrapMode: root.status_wraps ? Text.Wrap : Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: root.status_wraps ? 6 : 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.description: root.notice_shown ? text : ""

            // The lines the text takes beside its companion with the wrapped line's gap, laid out
            // without the height the row gives it (an elided text counts only the lines its
            // height holds); never drawn. Its width leaves out the label's own margin, which
            // follows from it.
            Text {
                id: status_measure
                visible: false
                width: Math.max(0, status_row.width - root.status_gap
                                   - (queue_cell.visible ? queue_cell.Layout.preferredWidth : 0)
                                   - (hint_cell.visible ? hint_cell.Layout.preferredWidth : 0))
                text: status_label.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.length_12
                lineHeight: 18
                lineHeightMode: Text.FixedHeight
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }

            // A notice longer than six lines (a service's own long text) still reads whole under the
            // pointer.
            HoverHandler {
                id: status_hover
                enabled: root.notice_shown
            }
            Controls.ToolTip {
                id: status_tooltip
                objectName: "status_tooltip"
                visible: status_hover.hovered && root.notice_shown
                text: status_label.text
                delay: 500
                // The style's text, but shown as written: the notice names devices.
                contentItem: Text {
                    text: status_tooltip.text
                    textFormat: Text.PlainText
                    font: status_tooltip.font
                    wrapMode: Text.Wrap
                    color: status_tooltip.palette.toolTipText
                }
            }
        }

        Loader {
            id: queue_cell
            objectName: "TranslationQueueText"
            active: root.queue_shown
            visible: active
            Layout.preferredWidth: item ? item.implicitWidth : 0
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignTop
            sourceComponent: TranslationQueueText {
                window: root.window
            }
        }

        Loader {
            id: hint_cell
            objectName: "StartStopShortcutHint"
            active: !root.queue_shown
            visible: active
            Layout.preferredWidth: item ? item.hint_width : 0
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignTop
            sourceComponent: StartStopShortcutHint {
                windows: root.reachable && root.window.windows_platform
            }
        }
    }
}

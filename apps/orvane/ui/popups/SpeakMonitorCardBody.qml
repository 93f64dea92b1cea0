// The monitor card's surface and everything on it: the title with the on/off switch, the
// explanation, the mix volume with its percentage and slider, two hints and the two warning
// notes. It reads only its inputs and reports the user's changes; the card frame connects both
// to the main window. Its height is the height of the stacked contents.
import QtQuick
import Orvane.Ui
import "popup_placement.js" as Placement

Rectangle {
    id: root

    property bool monitor_enabled: true
    property int monitor_volume: 15
    property bool output_ready: true
    property string monitor_status_text: ""

    signal close_requested()
    signal enabled_changed(bool enabled)
    signal volume_previewed(int percent)
    signal volume_committed(int percent)

    readonly property string title_text: Tr.t("译声耳返", "Translated voice monitor")
    readonly property string volume_label_text: Tr.t("耳返混入音量", "Monitor mix volume")
    readonly property alias monitor_switch: monitor_switch
    readonly property alias slider: slider
    readonly property real inner_width: width - 32

    function take_focus() {
        key_area.forceActiveFocus()
    }
    // A value typed by assistive technology: a number goes to both callbacks, rounded; any
    // other text changes nothing. The application clamps.
    function apply_typed_volume(text) {
        const trimmed = String(text).trim()
        const number = Number(trimmed)
        if (trimmed === "" || !isFinite(number))
            return
        const percent = Placement.round_half_away(number)
        root.volume_previewed(percent)
        root.volume_committed(percent)
    }

    height: column.implicitHeight
    radius: Theme.radius_medium
    color: Theme.surface_color
    border.width: 1
    border.color: Theme.border_color

    // The slider follows every change of the volume; a drag moves it on its own in between.
    onMonitor_volumeChanged: slider.value = root.monitor_volume
    // The switch shows the state the application applied.
    onMonitor_enabledChanged: monitor_switch.checked = root.monitor_enabled
    Component.onCompleted: slider.value = root.monitor_volume

    // Clicks on the card that hit no control end here.
    MouseArea {
        objectName: "click_catcher"
        anchors.fill: parent
        onPressed: key_area.forceActiveFocus(Qt.MouseFocusReason)
    }

    // The card's node for assistive clients too: named by its title, it reads focused while the
    // area itself holds the focus (as the card opens), and holds the switch's and the slider's
    // nodes, which read focused in its place as Tab reaches them.
    AccessibleItem {
        id: key_area
        objectName: "key_area"
        anchors.fill: parent
        activeFocusOnTab: true
        role: Accessible.Dialog
        Accessible.role: role
        name: root.title_text
        focus_item: key_area
        Keys.priority: Keys.BeforeItem
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape || event.text === "\u001b") {
                event.accepted = true
                root.close_requested()
            } else {
                event.accepted = false
            }
        }

        Column {
            id: column
            x: 16
            width: root.inner_width
            topPadding: 16
            bottomPadding: 16
            spacing: 10

            Item {
                objectName: "header_row"
                width: root.inner_width
                height: Math.max(22, title.implicitHeight)
                // The switch comes first in the tree: assistive technology finds the control
                // before the title that names it.
                MonitorSwitch {
                    id: monitor_switch
                    objectName: "monitor_switch"
                    x: parent.width - width
                    accessible_label: root.title_text
                    // Starts in the application's state (no slide on opening); an activation
                    // sets it on its own until the state the application applied comes back.
                    checked: root.monitor_enabled
                    onToggled: (checked) => {
                        root.enabled_changed(checked)
                        monitor_switch.checked = root.monitor_enabled
                    }
                }
                BodyText {
                    id: title
                    objectName: "title"
                    width: parent.width - monitor_switch.width
                    height: parent.height
                    text: root.title_text
                    font_size: 14
                    font_weight: Font.DemiBold
                    color: Theme.text_color
                }
            }
            BodyText {
                objectName: "explanation"
                width: root.inner_width
                text: Tr.t("把“我说”的翻译后声音播放到我的扬声器。", "Hear the translated audio from “I speak” on my speakers.")
                font_size: 12
                color: Theme.muted_color
                wrap: Text.WordWrap
            }
            Item {
                objectName: "volume_row"
                width: root.inner_width
                height: Math.max(volume_label.implicitHeight, percentage.implicitHeight)
                BodyText {
                    id: volume_label
                    objectName: "volume_label"
                    width: parent.width - percentage.width
                    height: parent.height
                    text: root.volume_label_text
                    font_size: 12
                    color: Theme.text_color
                }
                BodyText {
                    id: percentage
                    objectName: "percentage"
                    x: parent.width - width
                    width: implicitWidth
                    height: parent.height
                    text: Math.round(root.monitor_volume) + "%"
                    font_size: 12
                    color: Theme.text_color
                }
            }
            VolumeSlider {
                id: slider
                objectName: "volume_slider"
                width: root.inner_width
                minimum: 0
                maximum: 100
                step: 1
                enabled: root.monitor_enabled
                accessible_label: root.volume_label_text
                onChanged: (value) => root.volume_previewed(Placement.round_half_away(value))
                onReleased: (value) => root.volume_committed(Placement.round_half_away(value))
                onSet_value_requested: (text) => root.apply_typed_volume(text)
            }
            BodyText {
                objectName: "scope_hint"
                width: root.inner_width
                text: Tr.t("只调节耳返译声，不改变会议声音、发给对方的译声或扬声器总音量。",
                           "Adjusts only the monitor translation, not meeting audio, sent translation, or system speaker volume.")
                font_size: 12
                color: Theme.muted_color
                wrap: Text.WordWrap
            }
            BodyText {
                objectName: "headphones_hint"
                width: root.inner_width
                text: Tr.t("建议佩戴耳机，避免外放被麦克风再次拾取。",
                           "Use headphones to avoid speaker audio being picked up by your microphone.")
                font_size: 12
                color: Theme.muted_color
                wrap: Text.WordWrap
            }
            SpeakMonitorNote {
                objectName: "speakers_note"
                width: root.inner_width
                visible: !root.output_ready
                text: Tr.t("扬声器尚未就绪，连接后会自动恢复耳返。", "Speakers are unavailable. Monitoring resumes when they reconnect.")
            }
            SpeakMonitorNote {
                objectName: "status_note"
                width: root.inner_width
                visible: root.monitor_status_text !== ""
                text: RuntimeText.localize(root.monitor_status_text)
            }
        }
    }
}

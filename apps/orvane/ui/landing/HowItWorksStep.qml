// One of the three numbered steps under the landing page's demo stage ("01 Receive",
// "02 Translate", "03 Respond"): blue with a strong label while it is the demo's current phase.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // Which step, 0 to 2 (a Repeater fills it).
    required property int index
    property bool current: false
    property bool english_ui: false

    readonly property var labels: [["接收语音", "Receive"], ["实时翻译", "Translate"], ["传达回应", "Respond"]]

    implicitWidth: number.implicitWidth + 4 + label.implicitWidth
    implicitHeight: 43.2
    height: 43.2

    ConversationText {
        id: number
        objectName: "step_number"
        width: implicitWidth
        height: 43.2
        text: "0" + (root.index + 1)
        font_family: Theme.mono_font_family
        font_size: 11
        vertical_alignment: Text.AlignVCenter
        color: root.current ? Theme.landing_accent_dark_color : Theme.landing_muted_color
    }
    ConversationText {
        id: label
        objectName: "step_label"
        x: number.implicitWidth + 4
        width: implicitWidth
        height: 43.2
        text: root.labels[root.index] ? root.labels[root.index][root.english_ui ? 1 : 0] : ""
        font_size: 12
        strong: root.current
        vertical_alignment: Text.AlignVCenter
        color: root.current ? Theme.landing_accent_dark_color : Theme.landing_muted_color
    }
}

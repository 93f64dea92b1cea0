// A speaker of the landing page's demo: the speaker's label, a strip of 12 waveform bars and
// the direction ("ZH → EN" for the Chinese speaker, "EN → ZH" for the partner) between two
// hairlines. 99.4 px high; the page sets the width.
import QtQuick
import Orvane.Ui
import "landing.js" as Landing

Item {
    id: root

    property bool active: false
    property string label: ""
    property int step: 0
    property bool partner: false

    height: 99.4

    ConversationText {
        objectName: "speaker_label"
        width: root.width
        height: 22.4
        text: root.label
        font_size: 14
        horizontal_alignment: Text.AlignHCenter
    }

    Item {
        objectName: "waveform"
        y: 30.4
        width: root.width
        height: 48

        Repeater {
            model: Landing.bar_heights(root.partner)
            DemoWaveformBar {
                required property var modelData
                objectName: "bar_" + index
                base_height: modelData
                active: root.active
                step: root.step
                panel_width: root.width
            }
        }
    }

    Rectangle {
        objectName: "left_hairline"
        y: 92.9
        width: (root.width - 68) / 2
        height: 1
        color: Theme.landing_hairline_color
    }
    ConversationText {
        objectName: "direction_label"
        y: 86.4
        width: root.width
        height: 13
        text: root.partner ? "EN → ZH" : "ZH → EN"
        font_family: Theme.mono_font_family
        font_size: 11
        line_height: 13
        color: Theme.landing_muted_color
        horizontal_alignment: Text.AlignHCenter
    }
    Rectangle {
        objectName: "right_hairline"
        x: (root.width + 68) / 2
        y: 92.9
        width: (root.width - 68) / 2
        height: 1
        color: Theme.landing_hairline_color
    }
}

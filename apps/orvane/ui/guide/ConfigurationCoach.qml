// The three-step first-run tour of the audio set-up: a floating card, without backdrop, whose
// small arrow points at the speakers field (step 1, card below it), the route summary card
// (step 2) and the monitor line (step 3, both with the card above). "Skip guide" and the last
// step's "Got it" end the tour; the window remembers that it was finished.
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    // The main window (the guide's step, texts, targets and `finish_configuration_guide`).
    property var window: null

    readonly property int step: window ? window.configuration_guide_step : 0
    readonly property var guide_target: {
        const empty = { x: 0, y: 0, width: 0, height: 0 }
        if (!window)
            return empty
        // The monitor line's box is the one the toolbar keeps for the monitor card.
        const box = step === 0 ? window.device_anchor_rect_2 : step === 1 ? window.route_card_rect
            : { x: window.anchor_x, y: window.anchor_y, width: window.anchor_width, height: window.anchor_height }
        return box ? box : empty
    }
    readonly property real card_width: Math.min(width - 48, 420)
    readonly property real card_height: column.implicitHeight + 32
    readonly property real card_x: Math.max(24, Math.min(Number(guide_target.x) || 0, width - card_width - 24))
    readonly property real card_y: {
        const top = Number(guide_target.y) || 0
        const wanted = step === 0 ? top + (Number(guide_target.height) || 0) + 12 : top - card_height - 12
        return Math.max(60, Math.min(wanted, height - card_height - 20))
    }
    readonly property real arrow_y: step === 0 ? -7 : card_height - 1
    readonly property bool arrow_up: step === 0
    readonly property string step_counter_text: String(Math.max(0, Math.min(step, 2)) + 1) + " / 3"
    // The tour's own labels follow the English interface switch, like its title and body.
    readonly property bool english: window ? !!window.english_ui : false
    readonly property string next_label: step >= 2 ? (english ? "Got it" : "知道了") : (english ? "Next" : "下一步")
    readonly property string skip_label: english ? "Skip guide" : "跳过引导"
    readonly property string title: window ? window.configuration_guide_title : ""
    readonly property string body: window ? window.configuration_guide_body : ""

    function next_step() {
        if (!root.window)
            return
        if (root.window.configuration_guide_step > 1)
            finish()
        else
            root.window.configuration_guide_step = root.window.configuration_guide_step + 1
    }
    function skip_guide() {
        finish()
    }
    function finish() {
        const w = root.window
        // Clearing the flag destroys the coach: keep the window to report the finish.
        w.configuration_guide_visible = false
        w.finish_configuration_guide()
    }

    Item {
        objectName: "card_box"
        x: root.card_x
        y: root.card_y
        width: root.card_width
        height: root.card_height

        Private.Shadow {
            corner_radius: Theme.radius_medium
            offset_y: 3
            blur: 14
        }

        Rectangle {
            id: card
            objectName: "card"
            anchors.fill: parent
            radius: Theme.radius_medium
            color: Theme.surface_color
            border.width: 1
            border.color: Theme.accent_color
            // The card reads as one text, its title and body (no focus stop).
            readonly property bool reads_as_text: true
            Accessible.role: Accessible.StaticText
            Accessible.name: root.title + " " + root.body
        }

        // The arrow is a Shape, held in a ShapeLayer as every Shape of the window.
        Private.ShapeLayer {
            objectName: "arrow"
            x: 24
            y: root.arrow_y
            width: 16
            height: 8

            Shape {
                anchors.fill: parent
                antialiasing: true
                ShapePath {
                    strokeColor: Theme.accent_color
                    strokeWidth: 1
                    fillColor: Theme.surface_color
                    joinStyle: ShapePath.MiterJoin
                    startX: 0
                    startY: root.arrow_up ? 8 : 0
                    PathLine { x: 8; y: root.arrow_up ? 0 : 8 }
                    PathLine { x: 16; y: root.arrow_up ? 8 : 0 }
                }
            }
        }

        ColumnLayout {
            id: column
            objectName: "content"
            x: 16
            y: 16
            width: root.card_width - 32
            spacing: 10

            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                    text: root.title
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.text_color
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "counter"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                    text: root.step_counter_text
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.muted_color
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            BodyText {
                objectName: "body"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                text: root.body
                font_size: 14
                wrap: Text.WordWrap
                color: Theme.text_color
            }

            // Three cells that grow equally from their minimums: 64, 0 and 64.
            RowLayout {
                objectName: "footer"
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                spacing: 10
                readonly property real share: Math.max((root.card_width - 32 - 20 - 128) / 3, 0)

                Button {
                    objectName: "skip_button"
                    kind: "ghost"
                    text: root.skip_label
                    Layout.preferredWidth: 64 + parent.share
                    Layout.preferredHeight: 30
                    onClicked: root.skip_guide()
                }
                Item {
                    Layout.preferredWidth: parent.share
                    Layout.preferredHeight: 30
                }
                Button {
                    objectName: "next_button"
                    kind: "primary"
                    text: root.next_label
                    Layout.preferredWidth: 64 + parent.share
                    Layout.preferredHeight: 30
                    onClicked: root.next_step()
                }
            }
        }
    }
}

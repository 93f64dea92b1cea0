// The set-up item row of the onboarding wizard: a line icon, a title with an optional badge,
// a wrapping description, and on the right an action Button or a status pill (green with a
// check mark when `ready`, amber otherwise). Only the Button takes input.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/glyphs.js" as Glyphs

Item {
    id: root

    property string title: ""
    property string description: ""
    property string icon: "card"
    property string badge: ""
    property string action_label: ""
    property string status_label: ""
    property bool ready: false
    property bool monospace_title: false
    property bool show_divider: true

    signal action()

    readonly property real divider_height: show_divider ? 1 : 0
    readonly property real button_width: button_measure.implicitWidth + 26
    readonly property real pill_width: pill_text.implicitWidth + (ready ? 34 : 18)
    readonly property real trailing_width: action_label !== "" ? button_width : status_label !== "" ? pill_width : 0
    readonly property real badge_width: badge_text.implicitWidth + 16
    readonly property real description_width: width - 62 - (trailing_width > 0 ? trailing_width + 12 : 0)
    readonly property real title_width: description_width - (badge !== "" ? badge_width + 8 : 0)
    readonly property real preferred_height: Math.max(21 + description_text.implicitHeight, 30) + 20 + divider_height

    implicitHeight: preferred_height
    height: preferred_height

    Rectangle {
        objectName: "divider"
        visible: root.show_divider
        y: root.height - 1
        width: root.width
        height: 1
        color: Theme.border_color
    }

    Icon {
        objectName: "icon"
        x: 16
        y: (root.height - root.divider_height - 18) / 2
        width: 18
        height: 18
        name: root.icon
    }

    BodyText {
        id: title_text
        objectName: "title"
        x: 46
        y: 10
        width: root.title_width
        height: 21
        text: root.title
        // The first line may be a device name from the application; shown as written.
        font_size: Theme.length_14
        font_family: root.monospace_title ? Theme.mono_font_family : ""
        overflow: Text.ElideRight
        color: Theme.text_color
    }

    Rectangle {
        objectName: "badge"
        visible: root.badge !== ""
        x: 46 + Math.min(title_text.implicitWidth, root.title_width) + 8
        y: 10
        width: root.badge_width
        height: 20
        radius: 10
        color: Theme.rail_background_color

        BodyText {
            id: badge_text
            objectName: "badge_text"
            x: 8
            height: 20
            width: implicitWidth
            text: root.badge
            font_size: Theme.length_12
            vertical_alignment: Text.AlignVCenter
            color: Theme.muted_color
        }
    }

    BodyText {
        id: description_text
        objectName: "description"
        x: 46
        y: 31
        width: root.description_width
        height: implicitHeight
        text: root.description
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    // The natural width of the button label in the Button's label font; never drawn.
    Text {
        id: button_measure
        visible: false
        text: root.action_label
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    Button {
        objectName: "action"
        visible: root.action_label !== ""
        x: root.width - root.button_width - 16
        y: (root.height - root.divider_height - 30) / 2
        width: root.button_width
        height: 30
        kind: "secondary"
        text: root.action_label
        // A click focuses it as a Tab does (its ring shows until the focus moves on).
        focus_on_click: true
        onClicked: root.action()
    }

    Rectangle {
        objectName: "pill"
        visible: root.status_label !== ""
        x: root.width - root.pill_width - 16
        y: (root.height - root.divider_height - 24) / 2
        width: root.pill_width
        height: 24
        radius: 12
        color: root.ready ? Theme.success_tint_color : Theme.warning_tint_color

        Private.Glyph {
            objectName: "check_mark"
            visible: root.ready
            x: 9
            y: 6
            width: 12
            height: 12
            path_data: Glyphs.check_mark_path
            color: Theme.success_color
        }

        BodyText {
            id: pill_text
            objectName: "pill_text"
            x: root.ready ? 25 : 9
            height: 24
            width: implicitWidth
            text: root.status_label
            font_size: Theme.length_12
            vertical_alignment: Text.AlignVCenter
            color: root.ready ? Theme.success_color : Theme.warning_text_color
        }
    }
}

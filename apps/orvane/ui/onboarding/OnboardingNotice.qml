// A short grey note with an alert icon at its left, closing a page of the onboarding wizard.
// The text wraps; the note is never lower than its 14 px icon, against which a one-line text
// is centred. Informational only; `danger` draws it in the danger colour (the window's notice
// shown over the wizard). A note no wider than the icon's column (22 px) leaves its text no
// width: the text is not drawn then, the icon still is (the text's glyph margin would otherwise
// paint a sliver of its first letters beside the icon).
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    property string text: ""
    property bool danger: false

    readonly property var geometry: Rules.warning_note_geometry(width, height, note_text.implicitHeight)

    implicitHeight: Math.max(note_text.implicitHeight, 14)
    height: implicitHeight

    Icon {
        objectName: "icon"
        x: root.geometry.icon.x
        y: root.geometry.icon.y
        width: 14
        height: 14
        name: "alert"
        color: root.danger ? Theme.danger_color : Theme.muted_color
    }

    BodyText {
        id: note_text
        objectName: "text"
        x: root.geometry.text.x
        y: root.geometry.text.y
        width: Math.max(root.width - 22, 0)
        height: implicitHeight
        visible: root.width > 22
        text: root.text
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: root.danger ? Theme.danger_color : Theme.muted_color
    }
}

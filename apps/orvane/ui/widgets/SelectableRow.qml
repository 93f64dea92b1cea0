// The choice row of pick lists and menus: a title, an optional grey subtitle, an optional key
// glyph, a check mark on the current choice, hover and press tints and a focus ring. A pure
// view: it reports `clicked` (pointer, Space or Return while focused, accessible action; only
// while enabled) and the host decides what that means. Focus comes by Tab only. A pick list's
// keyboard highlight (`highlighted`) reads as the focus while the list's keys hold it, so a
// screen reader hears each row the highlight reaches, with its name and whether it is the
// current choice (`selected`) or cannot be chosen.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui
import "../private" as Private
import "../private/keys.js" as KeyRules
import "../private/glyphs.js" as Glyphs

// The root is the row's accessible node: its `selected` (the current choice) and `highlighted`
// (the host's keyboard highlight, shown by the focus ring) are the node's.
AccessibleItem {
    id: root

    property string title: ""
    property string subtitle: ""
    property bool muted: false
    property bool show_key_icon: false
    // The texts take their widths from the row (and elide) instead of their natural widths.
    property bool fill_width: false
    // With `fill_width`, a title longer than its width wraps onto a second line and the row grows
    // from 40 to 58 px, so a label the program composes is never cut; beyond two lines it is
    // elided. Rows with a subtitle stay one line.
    property bool wrap_title: false
    // The width a title must fit to stay on one line; the title's own width when negative. A
    // list gives the narrowest width its rows can have (with its scroll bar), so a row's height
    // never depends on whether the list overflows.
    property real wrap_width: -1

    signal clicked()

    // The title's natural one-line width against its width (its line count would follow the
    // height the row gives it).
    readonly property bool two_line_title: wrap_title && fill_width && subtitle === ""
                                           && title_text.implicitWidth > (wrap_width >= 0 ? wrap_width : title_text.width) + 0.5
    readonly property real row_height: subtitle !== "" ? 55 : two_line_title ? 58 : 40
    readonly property real title_x: show_key_icon ? 38 : 10
    readonly property real minimum_width: fill_width ? 0 : (show_key_icon ? 76 : 48)
                                                           + Math.max(title_text.implicitWidth, subtitle_text.implicitWidth)
    readonly property string accessible_label: title + (subtitle !== "" ? " · " + subtitle : "")
                                               + (selected ? " · " + Tr.t("已选择", "Selected") : "")
    readonly property real glyph_y: (row_height - 18) / 2

    function activate() {
        if (root.enabled)
            root.clicked()
    }

    height: row_height
    implicitHeight: row_height
    implicitWidth: minimum_width
    Layout.minimumWidth: minimum_width
    Layout.fillWidth: true
    Layout.minimumHeight: row_height
    Layout.maximumHeight: row_height
    activeFocusOnTab: true

    role: Accessible.Button
    name: root.accessible_label
    press_action: true
    focus_item: root
    onPress_requested: root.activate()
    Accessible.role: role
    Accessible.name: name
    Accessible.onPressAction: root.activate()

    Keys.onPressed: (event) => {
        if (KeyRules.is_activation(event)) {
            event.accepted = true
            root.activate()
        } else {
            event.accepted = false
        }
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 8
        color: !root.enabled ? Theme.transparent_color
             : touch.pressed ? Theme.pressed_overlay_color
             : touch.containsMouse ? Theme.hover_overlay_color : Theme.transparent_color
    }

    Rectangle {
        objectName: "focus_ring"
        anchors.fill: parent
        radius: 8
        color: Theme.transparent_color
        border.width: 2
        border.color: Theme.row_focus_ring_color
        visible: root.activeFocus || root.highlighted
    }

    Private.Glyph {
        objectName: "key_glyph"
        visible: root.show_key_icon
        x: 10
        y: root.glyph_y
        width: 18
        height: 18
        path_data: Glyphs.icon_glyph("key").path
        color: Theme.text_color
    }

    Text {
        id: title_text
        objectName: "title"
        x: root.title_x
        y: root.subtitle !== "" ? 8 : root.two_line_title ? 11 : 9.5
        width: root.fill_width ? Math.max(root.width - root.title_x - 38, 0) : implicitWidth
        height: root.two_line_title ? 36 : 21
        text: root.title
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.weight: root.selected ? Font.Medium : Font.Normal
        color: root.enabled && !root.muted ? Theme.text_color : Theme.muted_color
        // Left-aligned in every script: the toolkit would align a right-to-left title (Arabic,
        // Hebrew) to the right of a list whose other rows start at the left.
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: root.fill_width ? Text.ElideRight : Text.ElideNone
        wrapMode: root.wrap_title && root.fill_width && root.subtitle === "" ? Text.Wrap : Text.NoWrap
        lineHeight: root.two_line_title ? 18 : 1
        lineHeightMode: root.two_line_title ? Text.FixedHeight : Text.ProportionalHeight
        maximumLineCount: root.wrap_title && root.fill_width && root.subtitle === "" ? 2 : 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        id: subtitle_text
        objectName: "subtitle"
        visible: root.subtitle !== ""
        x: 10
        y: 29
        width: root.fill_width ? Math.max(root.width - 48, 0) : implicitWidth
        height: 18
        text: root.subtitle
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.muted_color
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: root.fill_width ? Text.ElideRight : Text.ElideNone
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Private.Glyph {
        objectName: "check_mark"
        visible: root.selected
        x: root.width - 28
        y: root.glyph_y
        width: 18
        height: 18
        path_data: Glyphs.check_mark_path
        color: Theme.accent_color
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.activate()
    }
}

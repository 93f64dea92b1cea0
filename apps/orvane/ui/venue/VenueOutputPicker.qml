// One choice list of a venue output row: the toolkit's combo box in the theme's colours, shown
// to assistive technology as one expandable combo box named by `accessible_label`. Picking an
// entry reports its position through `picked`; the shown entry follows `current_index`.
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui

Item {
    id: root

    property var entries: []
    property int current_index: -1
    property string accessible_label: ""

    signal picked(int index)

    readonly property alias combo: combo
    // Wide enough to show its longest entry whole: that entry's width, the value's 12 px in from
    // the left and the chevron's 34 px at the right.
    readonly property real preferred_width: {
        let widest = 0
        for (const entry of root.entries)
            widest = Math.max(widest, metrics.advanceWidth(String(entry)))
        return Math.ceil(widest) + combo.leftPadding + combo.rightPadding
    }

    implicitHeight: Math.max(combo.implicitHeight, 34)

    FontMetrics {
        id: metrics
        font: combo.font
    }

    Controls.ComboBox {
        id: combo
        objectName: "combo"
        anchors.fill: parent
        model: root.entries
        currentIndex: root.current_index >= 0 && root.current_index < root.entries.length ? root.current_index : -1
        enabled: root.enabled
        focusPolicy: Qt.StrongFocus
        font.pixelSize: 13
        Accessible.ignored: true
        palette.button: Theme.surface_color
        palette.buttonText: Theme.text_color
        palette.text: Theme.text_color
        palette.windowText: Theme.text_color
        palette.window: Theme.surface_color
        palette.base: Theme.surface_color
        palette.mid: Theme.border_color
        palette.dark: Theme.border_color
        palette.light: Theme.surface_hover_color
        palette.highlight: Theme.accent_color
        palette.highlightedText: Theme.on_accent_color
        onActivated: (index) => root.picked(index)

        // Drawn like the program's other fields: a rounded box with the value and a chevron.
        leftPadding: 12
        rightPadding: 34
        background: Rectangle {
            objectName: "field"
            radius: 8
            color: combo.hovered && combo.enabled && !combo.pressed ? Theme.surface_hover_color : Theme.surface_color
            border.width: 1
            border.color: combo.visualFocus || combo.popup.visible ? Theme.accent_color : Theme.border_color

            Rectangle {
                objectName: "focus_ring"
                visible: combo.visualFocus
                x: -3
                y: -3
                width: parent.width + 6
                height: parent.height + 6
                radius: 11
                color: Theme.transparent_color
                border.width: Theme.focus_ring_width
                border.color: Theme.focus_ring_color
            }
        }
        contentItem: Text {
            objectName: "value"
            text: combo.displayText
            textFormat: Text.PlainText
            font: combo.font
            color: combo.enabled ? Theme.text_color : Theme.muted_color
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        // The list's rows, with the device names shown as written.
        delegate: ComboListRow {
            combo_box: combo
            picker: picker_node
        }
        indicator: Chevron {
            x: combo.width - width - 14
            y: (combo.height - height) / 2
            color: combo.enabled ? Theme.text_color : Theme.muted_color
        }
    }

    AccessibleItem {
        id: picker_node
        objectName: "accessible"
        anchors.fill: parent
        role: Accessible.ComboBox
        Accessible.role: role
        name: root.accessible_label
        value: combo.displayText
        available: root.enabled
        expandable: true
        expanded: combo.popup.visible
        expand_action: root.enabled
        focus_item: combo
        // The open list reads as this picker's list, not as a dialog.
        list_frame: combo.popup.contentItem ? combo.popup.contentItem.parent : null
        onExpand_requested: {
            if (root.enabled)
                combo.popup.open()
        }
    }
}

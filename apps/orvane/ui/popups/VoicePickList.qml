// The pop-up list of translation voices: built-in voices, then the user's cloned voices (or the
// venue's voice choices). A small panel attached to the voice control that opened it, or centred
// in the window, over a transparent layer that closes it on any click outside the list. The list
// creates rows only for its visible part, so any number of voices scrolls smoothly. Keys are the
// window's (its voice-list key scope).
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui
import "../private" as Private
import "popup_placement.js" as Placement
import "monitor_line.js" as MonitorLine

Item {
    id: root

    // The main window.
    property var window: null
    // A popup of the window: it closes as another opens (PopupRule); its keys take Tab.
    readonly property bool window_popup: true
    readonly property bool popup_takes_tab: true

    // The window's rows list (one text role, "value") is the list view's model as it is: the
    // view asks it for the visible rows only. Copying the labels into an array first cost time
    // in proportion to the square of their number (the labels are read through a live
    // reference to the list, which reads the whole list again for every entry).
    readonly property var rows: window && window.voice_list_rows ? window.voice_list_rows : null
    readonly property int row_count: rows ? rows.count : 0
    readonly property bool anchored: window ? (window.voice_list_in_settings || window.voice_list_kind > 2) : false
    readonly property var anchor_box: window ? window.voice_list_anchor_rect : {x: 0, y: 0, width: 0, height: 0}
    readonly property var placement: Placement.voice_panel(row_count, anchored, anchor_box, width, height)
    // Reported to the window while the list exists.
    readonly property real panel_height: placement.height
    readonly property real panel_width: placement.width
    readonly property real panel_x: placement.x
    readonly property real panel_y: placement.y
    readonly property bool overflowing: row_count * 40 > list.height
    readonly property alias list: list

    function close() {
        if (root.window)
            root.window.voice_list_open = false
    }

    MouseArea {
        objectName: "backdrop"
        anchors.fill: parent
        onClicked: (mouse) => {
            const at = mapToItem(null, mouse.x, mouse.y)
            if (!MonitorLine.take_click(root.window, at.x, at.y))
                root.close()
        }
    }

    Loader {
        objectName: "opener_guard"
        active: root.anchored
        x: root.anchor_box.x
        y: root.anchor_box.y
        width: root.anchor_box.width
        height: root.anchor_box.height
        sourceComponent: MouseArea {
            onClicked: root.close()
        }
    }

    Item {
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        height: root.placement.height
        // The shadow is drawn once into a layer and then copied as it is: the software
        // renderer would otherwise stretch its nine patches again on every scrolled frame,
        // which cost more than all the rows together. A layer misses the shadow's theme switch
        // (an opacity flip of its two images), so a theme switch makes the shadow anew.
        Repeater {
            model: [Theme.dark]
            Private.Shadow {
                corner_radius: Theme.radius_small
                layer.enabled: true
            }
        }
    }

    Rectangle {
        objectName: "panel"
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        height: root.placement.height
        radius: Theme.radius_small
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        ListView {
            id: list
            objectName: "voice_list"
            x: 7
            y: 7
            width: root.placement.list_width
            height: root.placement.list_height
            clip: true
            model: root.rows
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            Accessible.role: Accessible.List

            // Scroll offsets are 0 or negative; the window keeps the list's, both ways. Only an
            // offset the list does not already have is written to it: a write of `contentY` ends
            // the list view's own wheel scroll, and a binding, which wrote each step of that
            // scroll straight back, stopped every turn of the wheel after its first frame (7 px
            // a notch, where the toolkit's list views move 72).
            readonly property real scroll_offset: -contentY
            onContentYChanged: {
                if (root.window && root.window.voice_list_scroll !== -contentY)
                    root.window.voice_list_scroll = -contentY
            }
            function follow_window() {
                if (root.window && contentY !== -root.window.voice_list_scroll)
                    contentY = -root.window.voice_list_scroll
            }
            Connections {
                target: root.window
                function onVoice_list_scrollChanged() { list.follow_window() }
            }
            Component.onCompleted: follow_window()

            Controls.ScrollBar.vertical: Controls.ScrollBar {
                policy: Platform.windows ? Controls.ScrollBar.AlwaysOff : Controls.ScrollBar.AsNeeded
            }
            Controls.ScrollBar.horizontal: Controls.ScrollBar {
                policy: Controls.ScrollBar.AlwaysOff
            }

            delegate: SelectableRow {
                required property int index
                required property var value
                objectName: "row_" + index
                // Rows end where the scroll bar begins, so the bar never covers a row's ring,
                // highlight or check mark.
                width: list.width - (scroll_bar_slot.active ? 15 : 0)
                title: String(value)
                selected: root.window !== null && index === root.window.voice_list_anchor
                highlighted: root.window !== null && index === root.window.voice_list_highlight
                onClicked: {
                    if (root.window)
                        root.window.choose_voice_row(index)
                }
            }
        }

        Loader {
            id: scroll_bar_slot
            objectName: "scroll_bar_slot"
            active: Platform.windows && root.overflowing
            x: list.x + list.width - 15
            y: list.y
            height: list.height
            sourceComponent: ScrollBar {
                id: bar
                objectName: "scroll_bar"
                height: list.height
                // The pick list's arrows move it 10 px a click and have their own look.
                arrow_step: 10
                list_arrows: true
                page_size: list.height
                maximum: Math.max(root.row_count * 40 - list.height, 0)
                onValueChanged: {
                    if (root.window && root.window.voice_list_scroll !== value)
                        root.window.voice_list_scroll = value
                }
                Binding on value {
                    value: root.window ? root.window.voice_list_scroll : 0
                }
            }
        }
    }
}

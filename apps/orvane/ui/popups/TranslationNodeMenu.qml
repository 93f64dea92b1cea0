// The drop-down card for the translation node: automatic, Shanghai or Singapore, 4 px under the
// control that opened it. It holds the keyboard itself: Up and Down move the highlight without
// wrapping, Return and Space choose, Escape closes. A click outside the three rows closes it.
// After a choice (taken or refused) or a close from the menu the focus goes back to the main
// page.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "popup_placement.js" as Placement

FocusScope {
    id: root

    // The main window.
    property var window: null
    // A popup of the window: it closes as another opens or as Tab leaves it (PopupRule).
    readonly property bool window_popup: true

    readonly property bool english: window ? window.english_ui : false
    readonly property var rows: [window ? window.auto_node_label : "", english ? "Shanghai" : "上海",
                                 english ? "Singapore" : "新加坡"]
    readonly property var placement: Placement.node_card(window ? window.node_menu_anchor : {x: 0, y: 0, width: 0, height: 0},
                                                         width, height)
    readonly property alias list: list

    function give_back_focus() {
        if (root.window)
            root.window.focus_element(1)
    }
    // The focus goes back only from the menu: a Tab out of it has already moved it on.
    function close() {
        const held = root.activeFocus
        if (root.window)
            root.window.start_overlay_open = false
        if (held)
            give_back_focus()
    }
    function choose(index) {
        if (root.window)
            root.window.choose_translation_node(index)
        give_back_focus()
    }
    function take_focus() {
        root.forceActiveFocus()
    }

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        const w = root.window
        event.accepted = true
        switch (event.key) {
        case Qt.Key_Escape:
            root.close()
            break
        case Qt.Key_Down:
            if (w)
                w.node_menu_highlight = Math.min(w.node_menu_highlight + 1, 2)
            break
        case Qt.Key_Up:
            if (w)
                w.node_menu_highlight = Math.max(w.node_menu_highlight - 1, 0)
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            root.choose(w ? w.node_menu_highlight : -1)
            break
        default:
            event.accepted = false
        }
    }

    MouseArea {
        objectName: "backdrop"
        anchors.fill: parent
        onClicked: root.close()
    }

    Item {
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        height: root.placement.height
        Private.Shadow {
            corner_radius: Theme.radius_medium
        }
    }

    Rectangle {
        objectName: "card"
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        height: root.placement.height
        radius: Theme.radius_medium
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        ScrollList {
            id: list
            objectName: "node_list"
            x: 6
            y: 6
            width: 238
            height: 120
            model: root.rows
            current_index: root.window ? root.window.translation_node_index : -1
            highlighted_index: root.window ? root.window.node_menu_highlight : -1
            onRow_clicked: (index) => root.choose(index)
        }
    }
}

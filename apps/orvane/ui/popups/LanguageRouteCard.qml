// The card of languages under the Qwen route picker that opened the language menu: a scrolling
// list of 40 px rows, the picker's current language checked and the keyboard highlight ringed.
// It sits 18 px under the picker's centre line and shrinks rather than open above the picker.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "language_menu_rules.js" as Rules

Item {
    id: root

    // The main window (the route menu state, the language rows and `select_language_row`).
    property var window: null
    property real window_width: 0

    readonly property int slot: window ? window.qwen_route_slot : 0
    readonly property alias list: list

    objectName: "LanguageRouteCard"
    x: Rules.route_card_x(window_width, Rules.entry(window ? window.language_anchor_x : null, slot),
                          Rules.entry(window ? window.language_anchor_width : null, slot))
    y: window ? window.qwen_language_menu_y : 18
    width: 260
    height: window ? Math.max(window.language_menu_viewport_height, 0) : 0

    Private.Shadow {
        corner_radius: Theme.radius_small
        blur: 6
    }

    Rectangle {
        objectName: "panel"
        anchors.fill: parent
        radius: Theme.radius_medium
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color
    }

    ScrollList {
        id: list
        objectName: "route_list"
        x: 7
        y: 7
        width: 246
        height: Math.max(root.height - 14, 0)
        model: Rules.values_of(root.window ? root.window.qwen_language_rows : null)
        current_index: root.window ? Rules.entry(root.window.qwen_route_indices, root.slot) : 0
        highlighted_index: root.window ? root.window.language_menu_highlight : 0
        onRow_clicked: (index) => {
            if (root.window)
                root.window.select_language_row(index)
        }
        onScroll_offsetChanged: {
            if (root.window && root.window.language_menu_scroll !== scroll_offset)
                root.window.language_menu_scroll = scroll_offset
        }
    }

    // Both ways: the window keeps the list's offset (its keys and its opening place it).
    Binding {
        target: list
        property: "scroll_offset"
        value: root.window ? root.window.language_menu_scroll : 0
    }
}

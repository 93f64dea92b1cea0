// An invisible click target over one of the four Qwen route pickers while their language card
// is open: a click there opens that picker's card, or closes the card when it is that picker's.
import QtQuick
import Orvane.Ui
import "language_menu_rules.js" as Rules

MouseArea {
    id: root

    // The main window (the pickers' anchors and `open_language_menu`).
    property var window: null
    // The picker this zone covers (0-3).
    property int slot: 0
    property real window_width: 0

    readonly property var zone: Rules.hot_zone(Rules.entry(window ? window.language_anchor_x : null, slot),
                                               Rules.entry(window ? window.language_anchor_width : null, slot),
                                               Rules.entry(window ? window.language_anchor_y : null, slot),
                                               window_width)

    x: zone.x
    y: zone.y
    width: zone.width
    height: zone.height
    Accessible.ignored: true

    onClicked: {
        if (root.window)
            root.window.open_language_menu(root.slot)
    }
}

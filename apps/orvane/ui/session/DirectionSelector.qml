// The Qwen Live direction selector of the session header: four language fields, "I speak" →
// "They hear", a divider, "They speak" → "I hear". A field click asks the window to open the
// language menu for its slot (or to close it); each slot publishes where its field is, from
// which the language menu is placed. Disabled while a session is busy.
import QtQuick
import Orvane.Ui
import "../private/anchors.js" as Anchors

Rectangle {
    id: root

    property var window: null

    readonly property bool reachable: window !== null
    readonly property bool fields_enabled: !reachable || !window.session_busy
    readonly property int open_slot: reachable && window.language_menu_open && window.qwen_route_menu
                                     ? window.qwen_route_slot : -1
    readonly property real preferred_width: slot_row.implicitWidth

    function slot_clicked(slot) {
        if (root.window)
            root.window.open_language_menu(slot)
    }
    function slot_anchor_changed(slot, x, y, width) {
        const w = root.window
        if (!w)
            return
        Anchors.set_row(w.language_anchor_x, slot, x)
        Anchors.set_row(w.language_anchor_y, slot, y)
        Anchors.set_row(w.language_anchor_width, slot, width)
    }

    implicitWidth: preferred_width
    implicitHeight: 36
    width: preferred_width
    height: 36
    color: Theme.page_background_color

    Row {
        id: slot_row
        objectName: "slots"
        height: 36
        spacing: 0

        Repeater {
            model: [0, 1, 2, 3]
            delegate: DirectionSlot {
                required property int modelData
                objectName: "slot" + modelData
                slot: modelData
                window: root.window
                fields_enabled: root.fields_enabled
                expanded: root.open_slot === modelData
                onClicked: root.slot_clicked(modelData)
                onAnchor_changed: (x, y, width) => root.slot_anchor_changed(modelData, x, y, width)
            }
        }
    }
}

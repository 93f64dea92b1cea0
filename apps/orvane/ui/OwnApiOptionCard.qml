// The summary card's offer of the user's own API key (signed in with own keys, none for the
// current service): a 51 px row whose action button the guide points at. Stand-in until the
// row is built.
import QtQuick

Item {
    id: root

    property var window: null

    // The action button: its window position and size.
    readonly property point anchor_position: {
        root.x; root.y; root.width; root.height
        return root.mapToItem(null, root.width - 16 - action_width, (51 - action_height) / 2)
    }
    readonly property real action_height: 30
    property real action_label_width: 0
    readonly property real action_width: action_label_width + 28

    implicitHeight: 51
    height: 51
}

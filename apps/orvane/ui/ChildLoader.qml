// One conditional child of the main window: exists while `active` holds, covers the window and
// passes its name on to a child that has none (the placeholders).
import QtQuick

Loader {
    id: root

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    onItemChanged: {
        if (root.item && root.item.objectName === "")
            root.item.objectName = root.objectName
    }
}

// A status line for screen readers: each change of `text` is spoken while the user stays where
// they are. The toolkit has no announcement call; the node is a notification that shows anew
// with the new text, which the accessibility bridge tells as "showing" and readers speak. The
// texts it takes while the host is being created and laid out (its start-up values) are not
// announced, nor an empty one. Draws nothing.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string text: ""
    // The text last announced: the node's name.
    readonly property string announced: shown.text

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.Notification
    Accessible.name: shown.text

    QtObject {
        id: shown
        property string text: ""
        // Set once the events queued at creation have run.
        property bool started: false
    }

    DeferredCall {
        id: start_later
        onTriggered: shown.started = true
    }
    Component.onCompleted: start_later.schedule()

    onTextChanged: {
        if (!shown.started || root.text === "")
            return
        shown.text = root.text
        // Hidden first, so that a node already shown shows anew.
        root.visible = false
        root.visible = true
    }
}

// One recent session in the navigation rail: its title as a glyph-less LineIcon, highlighted
// while the history page shows that session. A click opens the session on the history page.
import QtQuick
import Orvane.Ui

LineIcon {
    id: root

    // The main window.
    property var window: null
    property string session_id: ""

    function open() {
        if (!root.window)
            return
        root.window.active_mode = 1
        root.window.open_history_session(root.session_id)
    }

    implicitHeight: 34
    active: window !== null && window.near(window.active_mode, 1) && window.history_session_id === session_id
    onClicked: root.open()
}

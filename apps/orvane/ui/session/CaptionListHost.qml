// Holds the session page's caption list. The list lives as long as the failure state stays
// the same: a new failure (or its end) builds a new list, which starts at the top, while new
// caption rows only update the list's rows in place.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool failed: window ? window.session_failed : false

    Repeater {
        // A new one-entry list only when the failure state changes.
        model: [root.failed]
        delegate: CaptionList {
            required property var modelData
            objectName: "CaptionList"
            width: root.width
            height: root.height
            window: root.window
            failed: modelData
            source_rows: root.window ? root.window.shown_caption_rows : null
        }
    }
}

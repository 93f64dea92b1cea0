// Holds the session page's caption list. One list lives as long as there are captions to show:
// a failure (or its end) and new caption rows change it in place, so the view stays where the
// user left it through a failure.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool failed: window ? window.session_failed : false
    // The window's rows, held through a change that empties them for a moment and brings them
    // back (a failure written in steps), as the panel holds the list.
    readonly property var window_rows: window ? window.shown_caption_rows : null
    property var shown_rows: window_rows
    onWindow_rowsChanged: {
        if (window_rows && window_rows.count > 0)
            shown_rows = window_rows
        else
            Qt.callLater(settle_rows)
    }
    function settle_rows() {
        shown_rows = window_rows
    }

    CaptionList {
        objectName: "CaptionList"
        width: root.width
        height: root.height
        window: root.window
        failed: root.failed
        source_rows: root.shown_rows
    }
}

// Holds the session page's caption list. One list lives as long as there are captions to show:
// a meeting's failure (or its end) and new caption rows change it in place, so the view stays
// where the user left it through a failure.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool failed: window ? window.session_failed : false
    readonly property var window_rows: window ? window.shown_caption_rows : null

    CaptionList {
        objectName: "CaptionList"
        width: root.width
        height: root.height
        window: root.window
        failed: root.failed
        source_rows: root.window_rows
    }
}

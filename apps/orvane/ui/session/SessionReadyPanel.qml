// The middle of the session page: the status view from a start until the first caption, the
// summary before a start, and the caption list as soon as there is a caption to show. Exactly
// one of the three exists; each is built anew when it comes back.
import QtQuick
import Orvane.Ui

Rectangle {
    id: root

    // The main window.
    property var window: null

    readonly property int row_count: window && window.shown_caption_rows ? window.shown_caption_rows.count : 0
    readonly property bool session_busy: window ? window.session_busy : false
    // Whether the caption list is shown. The window changes its rows once per change of the
    // session (a failure keeps a meeting's rows in the same step that ends it), so the panel
    // follows the rows as they stand and never waits for a state to settle.
    readonly property bool captions_shown: row_count > 0

    color: Theme.page_background_color

    Loader {
        objectName: "SessionStatusIndicator"
        anchors.fill: parent
        active: !root.captions_shown && root.session_busy
        visible: active
        sourceComponent: SessionStatusIndicator {
            window: root.window
        }
    }
    Loader {
        objectName: "SessionReadyContent"
        anchors.fill: parent
        active: !root.captions_shown && !root.session_busy
        visible: active
        sourceComponent: SessionReadyContent {
            window: root.window
        }
        onLoaded: item.user_init()
    }
    Loader {
        objectName: "CaptionListHost"
        anchors.fill: parent
        active: root.captions_shown
        visible: active
        sourceComponent: CaptionListHost {
            window: root.window
        }
    }
}

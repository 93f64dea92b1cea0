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
    // Whether the caption list is shown. The program writes a failure in steps (the session is
    // no longer running, then it failed), and between them the window's rows are empty for a
    // moment: the list stays until the end of the change, so a failure does not build it anew.
    property bool captions_shown: row_count > 0
    onRow_countChanged: {
        if (row_count > 0)
            captions_shown = true
        else
            Qt.callLater(settle_captions)
    }
    function settle_captions() {
        captions_shown = row_count > 0
    }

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

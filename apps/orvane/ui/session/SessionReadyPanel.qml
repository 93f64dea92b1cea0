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

    color: Theme.page_background_color

    Loader {
        objectName: "SessionStatusIndicator"
        anchors.fill: parent
        active: root.row_count === 0 && root.session_busy
        visible: active
        sourceComponent: SessionStatusIndicator {
            window: root.window
        }
    }
    Loader {
        objectName: "SessionReadyContent"
        anchors.fill: parent
        active: root.row_count === 0 && !root.session_busy
        visible: active
        sourceComponent: SessionReadyContent {
            window: root.window
        }
        onLoaded: item.user_init()
    }
    Loader {
        objectName: "CaptionListHost"
        anchors.fill: parent
        active: root.row_count > 0
        visible: active
        sourceComponent: CaptionListHost {
            window: root.window
        }
    }
}

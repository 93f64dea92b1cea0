// The signed-in window: the 252 px navigation rail at the left and the page column, which
// shows the session page in meeting translation (0) and venue interpretation (2), and the
// history header, its rule and either the empty state or the history page in history (1).
// The session page is built anew whenever the mode changes.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    readonly property bool history_mode: window !== null && window.near(window.active_mode, 1)
    readonly property bool history_listed: history_mode
        && ((window.history_rows !== null && window.history_rows.count > 0) || window.history_search_text !== "")

    // The page beside the rail: the first of its Tab stops takes the focus when a child closes
    // with nothing to give it back to.
    readonly property Item page: page_column

    // Compares the history page's extents; runs when the page is created and on every change.
    function update_history_extent(page) {
        page.extent_exceeded = page.content_extent > page.available_extent
    }

    NavigationRail {
        id: rail
        objectName: "NavigationRail"
        width: 252
        height: root.height
        window: root.window
    }

    Rectangle {
        id: page_column
        objectName: "page_column"
        x: 252
        width: Math.max(0, root.width - 252)
        height: root.height
        color: Theme.page_background_color

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Repeater {
                // A new list on every mode change replaces the page.
                model: root.window && root.window.start_shortcut_mode ? [root.window.active_mode] : []
                delegate: SessionPanel {
                    required property var modelData
                    required property int index
                    objectName: "SessionPanel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    window: root.window
                    mode: modelData
                }
            }
            Loader {
                objectName: "HistoryPageHeader"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                active: root.history_mode
                visible: active
                sourceComponent: HistoryPageHeader {}
            }
            Loader {
                objectName: "HistoryHeaderRule"
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                active: root.history_mode
                visible: active
                sourceComponent: HistoryHeaderRule {}
            }
            Loader {
                objectName: "HistoryEmptyState"
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: root.history_mode && !root.history_listed
                visible: active
                sourceComponent: HistoryEmptyState {
                    window: root.window
                }
            }
            Loader {
                objectName: "HistoryPage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: root.history_listed
                visible: active
                sourceComponent: HistoryPage {
                    id: history_page
                    window: root.window
                    onContent_extentChanged: root.update_history_extent(history_page)
                    onAvailable_extentChanged: root.update_history_extent(history_page)
                    onHeightChanged: root.update_history_extent(history_page)
                }
                onLoaded: root.update_history_extent(item)
            }
        }
    }
}

// The session page of meeting translation (mode 0) and venue interpretation (mode 2): top to
// bottom the session header, the 26 px "Use headphones" band while a meeting translation runs,
// the ready panel and the toolbar. The header and the toolbar keep the heights they set for
// themselves, the band is 26 high, the ready panel takes the rest. A cell without content takes
// no space.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    // The main window, the mode this page was built for and its index in the shell's list.
    property var window: null
    property int mode: 0
    property int index: 0

    // The middle cell's content: the ready panel, or a plain page surface when set to null.
    property Component ready_panel: Component {
        SessionReadyPanel {
            window: root.window
        }
    }

    readonly property bool page_active: window !== null && window.start_shortcut_mode
    readonly property bool banner_shown: page_active && window !== null && !window.near(window.active_mode, 2)
                                         && window.translating

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Loader {
            id: header_cell
            objectName: "SessionHeader"
            readonly property real cell_height: item ? item.panel_height : 0
            Layout.fillWidth: true
            Layout.minimumHeight: cell_height
            Layout.maximumHeight: cell_height
            Layout.preferredHeight: cell_height
            active: root.page_active
            visible: active
            sourceComponent: SessionHeader {
                window: root.window
            }
        }
        Loader {
            objectName: "HeadphonesBanner"
            Layout.fillWidth: true
            Layout.minimumHeight: 26
            Layout.maximumHeight: 26
            Layout.preferredHeight: 26
            active: root.banner_shown
            visible: active
            sourceComponent: HeadphonesBanner {}
        }
        Loader {
            objectName: "ready_panel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.page_active
            visible: active
            sourceComponent: root.ready_panel !== null ? root.ready_panel : ready_surface
        }
        Loader {
            id: toolbar_cell
            objectName: "SessionToolbar"
            readonly property real cell_height: item ? item.toolbar_height : 0
            Layout.fillWidth: true
            Layout.minimumHeight: cell_height
            Layout.maximumHeight: cell_height
            Layout.preferredHeight: cell_height
            active: root.page_active
            visible: active
            sourceComponent: SessionToolbar {
                window: root.window
            }
        }
    }

    Component {
        id: ready_surface
        Rectangle {
            objectName: "ready_surface"
            color: Theme.page_background_color
        }
    }
}

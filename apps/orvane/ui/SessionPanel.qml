// The session page of meeting translation (mode 0) and venue interpretation (mode 2): a column
// of four cells, top to bottom the caption area, the 26 px headphones hint, the ready panel and
// the toolbar. The caption area and the toolbar keep their own heights, the ready panel takes
// the rest. A cell without content takes no space.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    // The main window, the mode this page was built for and its index in the shell's list.
    property var window: null
    property int mode: 0
    property int index: 0

    // The cells' contents; empty until the session page's parts exist.
    property Component caption_area: null
    property Component headphones_hint: null
    property Component ready_panel: Component {
        SessionReadyPanel {
            window: root.window
        }
    }
    property Component toolbar: null

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Loader {
            objectName: "caption_area"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            active: root.caption_area !== null
            visible: active
            sourceComponent: root.caption_area
        }
        Loader {
            objectName: "headphones_hint"
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            active: root.headphones_hint !== null
            visible: active
            sourceComponent: root.headphones_hint
        }
        Loader {
            objectName: "ready_panel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.ready_panel !== null
            visible: active
            sourceComponent: root.ready_panel
        }
        Loader {
            objectName: "toolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            active: root.toolbar !== null
            visible: active
            sourceComponent: root.toolbar
        }
    }
}

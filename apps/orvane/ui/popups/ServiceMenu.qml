// The menu of translation services under the session header's service chip: Qwen, Doubao,
// Gemini and OpenAI, then "Manage services and keys…", which opens the settings on the service
// page. A click outside the rows closes it; the window's key scope moves the highlight.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "popup_placement.js" as Placement
import "monitor_line.js" as MonitorLine

Item {
    id: root

    // The main window.
    property var window: null
    // A popup of the window: it closes as another opens or as Tab leaves it (PopupRule).
    readonly property bool window_popup: true

    // The widest row's own width; kept current by the rows as their texts change.
    property real widest_row: 0
    readonly property real panel_width: Math.max(widest_row + 14, 300)
    readonly property real panel_height: 7 + rows_column.height + 13 + 40 + 7
    readonly property var placement: panel_place(window, panel_width, width)
    readonly property alias manage_row: manage_row

    function panel_place(window, panel_width, area_width) {
        if (!window)
            return Placement.service_panel(true, false, null, panel_width, area_width)
        return Placement.service_panel(Math.abs(window.active_mode - 2) < 0.000001, !!window.header_service_chip_visible,
                                       window.service_chip_rect, panel_width, area_width,
                                       !!window.service_menu_alt_placement)
    }
    function measure_rows() {
        let widest = manage_row.minimum_width
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row)
                widest = Math.max(widest, row.minimum_width)
        }
        root.widest_row = widest
    }
    function close() {
        if (root.window)
            root.window.service_menu_open = false
    }
    function manage_services() {
        const window = root.window
        if (!window)
            return
        window.service_menu_open = false
        window.settings_tab = 0
        window.settings_open = true
    }

    MouseArea {
        objectName: "backdrop"
        anchors.fill: parent
        onClicked: (mouse) => {
            const at = mapToItem(null, mouse.x, mouse.y)
            if (!MonitorLine.take_click(root.window, at.x, at.y))
                root.close()
        }
    }

    Item {
        x: root.placement.x
        y: root.placement.y
        width: root.panel_width
        height: root.panel_height
        Private.Shadow {
            corner_radius: Theme.radius_medium
        }
    }

    Rectangle {
        objectName: "panel"
        x: root.placement.x
        y: root.placement.y
        width: root.panel_width
        height: root.panel_height
        radius: Theme.radius_medium
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        Column {
            id: rows_column
            x: 7
            y: 7
            width: root.panel_width - 14
            Repeater {
                id: rows
                model: root.window ? root.window.service_order : []
                // A row that cannot be chosen still takes its clicks: they must not close the menu.
                delegate: Item {
                    required property var modelData
                    readonly property real minimum_width: service_row.minimum_width
                    width: rows_column.width
                    height: service_row.height
                    onMinimum_widthChanged: root.measure_rows()
                    Component.onCompleted: root.measure_rows()
                    MouseArea {
                        anchors.fill: parent
                    }
                    ServiceMenuRow {
                        id: service_row
                        width: parent.width
                        window: root.window
                        service: modelData
                    }
                }
            }
        }
        Item {
            objectName: "separator"
            x: 7
            y: 7 + rows_column.height
            width: root.panel_width - 14
            height: 13
            Rectangle {
                x: 4
                y: 6
                width: parent.width - 8
                height: 1
                color: Theme.border_color
            }
        }
        SelectableRow {
            id: manage_row
            objectName: "manage_row"
            x: 7
            y: 7 + rows_column.height + 13
            width: root.panel_width - 14
            title: Tr.t("管理服务与密钥…", "Manage services and keys…")
            show_key_icon: true
            highlighted: root.window ? root.window.service_menu_highlight === 5 : false
            onClicked: root.manage_services()
            onMinimum_widthChanged: root.measure_rows()
            Component.onCompleted: root.measure_rows()
        }
    }
}

// The popup in which the user picks a language: a backdrop that catches clicks outside the list
// and the list itself: for one of the four Qwen route pickers, the route card under it with
// invisible click targets over the four pickers; for the language chips, the language list.
import QtQuick
import Orvane.Ui
import "monitor_line.js" as MonitorLine

Item {
    id: root

    // The main window (its language menu flags).
    property var window: null
    // A popup of the window: it closes as another opens (PopupRule); its keys take Tab.
    readonly property bool window_popup: true
    readonly property bool popup_takes_tab: true
    // Geometry of the two language chips of the session header, whose clicks re-target the menu.
    property real session_content_x: 0
    property real leading_column_width: 0
    property real language_menu_x_second: 0
    property real session_extra_width: 0

    readonly property bool for_qwen: window ? window.qwen_route_menu : false
    // How far left of the places above the chips stand: at the narrowest window sizes the
    // session header narrows its service trigger (the trigger's rectangle, which the window
    // keeps, is then narrower than `session_content_x`) and the chips move left by as much.
    readonly property real chip_shift: {
        const rect = window ? window.service_chip_rect : null
        return rect && rect.width > 0 ? Math.max(0, session_content_x - rect.width) : 0
    }
    // How much narrower than the places above the chips are drawn (their captions left out).
    readonly property var caption_cuts: window && window.language_caption_cuts ? window.language_caption_cuts
                                                                             : {left: 0, right: 0}

    // Asks for the menu of chip `chip` (0 the first, 1 the second language chip).
    signal chip_toggled(int chip)

    // A click at (x, y) in window coordinates outside the list.
    function backdrop_clicked(x, y) {
        if (MonitorLine.take_click(root.window, x, y))
            return
        if (root.for_qwen) {
            close()
            return
        }
        const in_band = y >= 8 && y <= 44
        const first_left = root.session_content_x + 293 - root.chip_shift
        if (in_band && x >= first_left && x < first_left + root.leading_column_width - root.caption_cuts.left) {
            root.chip_toggled(0)
            return
        }
        const second_left = root.language_menu_x_second - root.chip_shift - root.caption_cuts.left
        if (in_band && x >= second_left && x < second_left + root.session_extra_width - root.caption_cuts.right) {
            root.chip_toggled(1)
            return
        }
        close()
    }

    function close() {
        if (root.window)
            root.window.language_menu_open = false
    }

    MouseArea {
        objectName: "language_menu_backdrop"
        anchors.fill: parent
        onClicked: (mouse) => {
            const at = mapToItem(null, mouse.x, mouse.y)
            root.backdrop_clicked(at.x, at.y)
        }
    }

    Repeater {
        objectName: "hot_zones"
        model: root.for_qwen ? [0, 1, 2, 3] : []
        delegate: LanguageRouteHotZone {
            required property var modelData
            objectName: "hot_zone_" + modelData
            window: root.window
            slot: Math.trunc(Number(modelData))
            window_width: root.width
        }
    }

    Loader {
        objectName: "QwenMeetingLanguageList"
        active: root.for_qwen
        sourceComponent: LanguageRouteCard {
            window: root.window
            window_width: root.width
        }
    }

    Loader {
        objectName: "LanguageMenuList"
        active: !root.for_qwen
        sourceComponent: LanguageMenuList {
            window: root.window
            chip_shift: root.chip_shift + (first_side ? 0 : root.caption_cuts.left)
        }
    }
}

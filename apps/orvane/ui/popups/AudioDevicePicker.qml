// The card that drops from a device control and lists the devices of one role (1-6): the
// role's title, a Refresh button, the scrolling device list (a label wider than the card wraps
// onto a second line of its row) and a hint. A transparent layer
// closes it on any click outside the card; six invisible areas over the role controls let a
// click on the open role's control close it and a click on another role's control switch it.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "popup_placement.js" as Placement
import "../private/anchors.js" as Anchors
import "monitor_line.js" as MonitorLine

Item {
    id: root

    // The main window.
    property var window: null
    // A popup of the window: it closes as another opens or as Tab leaves it (PopupRule).
    readonly property bool window_popup: true
    // Tab from the list (the window's key scope holds its keys) reaches Refresh, and Shift+Tab
    // from Refresh goes back to the list, as Up and Down do; Tab from Refresh leaves the picker.
    readonly property Item tab_stop_after_keys: refresh_button

    readonly property int role: window ? window.device_picker_role : 0
    readonly property bool venue: window ? window.device_picker_for_venue : false
    readonly property bool for_input: window ? window.device_picker_for_input : false
    // The labels as a plain array (the rows list hands out a sequence the repeater cannot read).
    readonly property var rows: window && window.device_picker_rows ? Array.from(window.device_picker_rows.values) : []
    readonly property int row_count: rows.length
    readonly property bool english: window ? window.english_ui : false

    readonly property string title_text: role === 5 ? Tr.t("对方声音来源", "Incoming audio")
        : role === 6 ? Tr.t("会议扬声器", "Meeting speaker")
        : for_input ? (venue ? Tr.t("采集设备", "Capture device") : Tr.t("我的麦克风", "My microphone"))
        : (venue ? Tr.t("播报扬声器", "Playback speaker") : Tr.t("我的扬声器", "My speakers"))
    readonly property string hint_text: role === 6
        ? (english ? "Use the same speaker in your meeting app." : "请在会议软件中选择相同的扬声器。")
        : role === 5 ? (english ? "Choose the system or app audio to translate." : "选择需要翻译的系统或应用声音。")
        : venue ? (for_input ? Tr.t("用于采集现场话筒或调音台的发言声音。", "Capture speech from the venue microphone or mixer.")
                             : Tr.t("目标语言译声从这里播报；不显示 Orvane 虚拟声卡。",
                                    "Translated speech plays here; Orvane virtual audio devices are excluded."))
        : (for_input ? Tr.t("用于翻译你自己讲话的输入设备。", "Input device used to translate what you say.")
                     : Tr.t("对方的译声从这里播放给你；不显示 Orvane 虚拟声卡。",
                            "Their translated voice plays here. Orvane virtual devices are hidden."))

    readonly property var placement: Placement.device_picker(role, window ? window.device_picker_x : 520,
                                                             window ? window.device_picker_y : 250, list.content_height,
                                                             hint.implicitHeight, width, height)
    // Mirrored into the window while the picker exists: the card's place and the list's top
    // inside the card.
    readonly property real placement_top: placement.y
    readonly property real placement_left: placement.x
    readonly property real placement_offset: 7 + Placement.picker_header_height
    readonly property alias refresh_button: refresh_button
    readonly property alias list: list

    function close() {
        if (root.window)
            root.window.device_picker_open = false
    }
    function refresh() {
        if (!root.window)
            return
        if (root.venue)
            root.window.refresh_venue_devices()
        else
            root.window.refresh_audio_devices()
    }
    // An arrow key that Refresh passed on: the list's key scope takes the focus and the key.
    function arrow_to_list(event) {
        const w = root.window
        if ((event.key !== Qt.Key_Up && event.key !== Qt.Key_Down) || !refresh_button.activeFocus || !w
                || typeof w.focus_element !== "function" || typeof w.handle_key !== "function")
            return
        w.focus_element(2)
        w.handle_key(3, event)
    }
    // Where the role controls stand in while the picker covers them.
    function switch_area_shown(area_role) {
        const w = root.window
        if (!w || !w.start_shortcut_mode)
            return false
        if (area_role === 3 || area_role === 4)
            return true
        const quiet = w.shown_caption_rows.count === 0 && !w.session_busy
        if (area_role === 5)
            return quiet && w.incoming_audio_selectable
        if (area_role === 6)
            return quiet && w.windows_platform && !w.near(w.active_mode, 2)
        return quiet
    }
    // Where the role's switch area takes clicks: the part of its opener the user sees. A field
    // of the ready panel scrolled under the toolbar is not there to click, so its area covers
    // only what the panel's view shows of it (and nothing when it shows none): a click on the
    // toolbar there reaches the backdrop, which hands the monitor line its click.
    function anchor_box(area_role) {
        return root.window ? Anchors.reachable_part(root.window.device_anchor_for(area_role)) : null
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

    Repeater {
        model: [1, 2, 6, 5, 3, 4]
        delegate: MouseArea {
            required property int modelData
            readonly property var box: root.anchor_box(modelData)
            objectName: "switch_area_" + modelData
            visible: root.switch_area_shown(modelData)
            enabled: visible
            x: box ? box.x : 0
            y: box ? box.y : 0
            width: box ? box.width : 0
            height: box ? box.height : 0
            onClicked: {
                if (root.window)
                    root.window.open_device_picker(modelData === 1 || modelData === 3, modelData)
            }
        }
    }

    Item {
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        height: root.placement.height
        Private.Shadow {
            corner_radius: Theme.radius_medium
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        x: root.placement.x
        y: root.placement.y
        width: root.placement.width
        height: root.placement.height
        radius: Theme.radius_medium
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        Item {
            objectName: "header"
            x: 7
            y: 7
            width: 320
            height: Placement.picker_header_height

            // Up and Down on the focused Refresh (which leaves every key but Space and Return to
            // the picker) act on the list: the focus goes back to the list's keys, which move
            // the highlight, and Refresh's ring goes with the focus.
            Keys.onPressed: (event) => root.arrow_to_list(event)

            BodyText {
                objectName: "title"
                x: 10
                y: 6
                width: root.english ? 194 : 212
                height: 30
                text: root.title_text
                font_size: 13
                font_weight: Font.DemiBold
                color: Theme.text_color
                vertical_alignment: Text.AlignVCenter
                line_height: 30
            }
            Button {
                id: refresh_button
                objectName: "refresh_button"
                x: 320 - width - 10
                y: 6
                width: root.english ? 96 : 78
                height: 30
                icon: "refresh"
                text: Tr.t("刷新", "Refresh")
                label_size: 13
                glyph_padding: 12
                onClicked: root.refresh()
            }
        }

        ScrollList {
            id: list
            objectName: "device_list"
            x: 7
            y: 7 + Placement.picker_header_height
            width: 320
            height: Math.max(card.height - 14 - Placement.picker_header_height - hint_cell.height, 50)
            model: root.rows
            current_index: root.window ? root.window.device_picker_selected : -1
            highlighted_index: root.window ? root.window.device_picker_highlight : -1
            first_row_muted: root.for_input && !root.venue
            // A label wider than the card (the headphones entry of the meeting speaker, a long
            // device name) takes a second line.
            wrap_titles: true
            onRow_clicked: (index) => {
                if (root.window)
                    root.window.choose_picked_device(index)
            }
            onScroll_offsetChanged: {
                if (root.window && root.window.device_picker_scroll !== scroll_offset)
                    root.window.device_picker_scroll = scroll_offset
            }
            Binding on scroll_offset {
                value: root.window ? root.window.device_picker_scroll : 0
            }
        }

        Item {
            id: hint_cell
            objectName: "hint_cell"
            x: 7
            y: list.y + list.height
            width: 320
            height: hint.implicitHeight + 10
            BodyText {
                id: hint
                objectName: "hint"
                x: 10
                y: 6
                width: 300
                text: root.hint_text
                font_size: 12
                color: Theme.muted_color
                wrap: Text.WordWrap
            }
        }
    }
}

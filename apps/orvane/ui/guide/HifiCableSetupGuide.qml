// The modal Hi-Fi Cable set-up guide: a backdrop that keeps every click from the window, and a
// centred card with the header (title, close button), the introduction, the two step tabs, the
// line-test message and the detection status, the step's scrolling content and the footer
// ("Skip for now", "Back", "Next" / "Done"). Skip, the close button and Escape close it with
// the automatic audio set-up switched on; "Done" closes it as it is. The step lives in the
// window (`hifi_guide_variant`): 0 download, any other value install.
import QtQuick
import Orvane.Ui
import "../private/keys.js" as KeyRules
import "../private/card_focus.js" as CardFocus

Item {
    id: root

    // The main window (english_ui, hifi_guide_variant, the busy flags, the Hi-Fi Cable texts,
    // redetect_audio_devices(), close_hifi_cable_guide(), the guide's callbacks).
    property var window: null

    readonly property bool english: !!window && window.english_ui
    readonly property int step: window ? window.hifi_guide_variant : 0
    readonly property bool install_step: step !== 0
    readonly property bool detecting: !!window && window.audio_devices_refreshing
    readonly property bool busy: !!window && (window.audio_setup_busy || window.translating || window.venue_running
                                              || window.audio_devices_refreshing)
    readonly property string test_result_text: window ? window.hifi_cable_test_result_text : ""
    readonly property bool cable_ready: !!window && window.hifi_cable_ready
    readonly property string detection_status_text: detecting
        ? t("正在检测已安装设备…", "Detecting installed devices…")
        : window ? (window.audio_devices_status_text !== "" ? window.audio_devices_status_text
                                                            : window.hifi_cable_status_detail) : ""

    readonly property real card_width: Math.min(width - 48, 900)
    readonly property real card_height: Math.min(height - 48, 720)
    readonly property real row_width: card_width - 48
    readonly property bool content_overflows: scroll.overflowing

    // Keyboard focus order: 0 Next/Done (Skip while busy), 1 Skip, 2 step action (when
    // enabled), 3 Back (install step), 4 "Windows Sound settings" (install step with a
    // line-test message, when enabled); a stop whose control is missing or inert, and 5 and
    // above, is the close button.
    property int focus_stop: 0
    readonly property int focus_stop_count: !install_step ? 4 : test_result_text === "" ? 5 : 6

    readonly property alias close_button: close_button
    readonly property alias skip_button: skip_button
    readonly property alias back_button: back_button
    readonly property alias forward_button: forward_button
    readonly property alias step_page: page

    function t(chinese, english_text) {
        return root.english ? english_text : chinese
    }

    function set_step(value) {
        if (root.window)
            root.window.hifi_guide_variant = value
    }
    // Skip, the close button and Escape (apply), or "Done".
    function close(apply) {
        if (root.window)
            root.window.close_hifi_cable_guide(apply)
    }
    function step_action() {
        if (!root.window || !page.step_action_enabled)
            return
        if (root.install_step)
            root.window.redetect_audio_devices()
        else
            root.window.open_cable_download_page()
    }
    function sound_settings() {
        if (root.window && !root.busy && page.sound_settings_shown)
            root.window.open_sound_control_panel()
    }
    function forward() {
        if (root.busy)
            return
        if (root.install_step)
            root.close(false)
        else
            root.set_step(1)
    }

    function control_for_stop(k) {
        switch (k) {
        case 0:
            return root.busy ? skip_button : forward_button
        case 1:
            return skip_button
        case 2:
            return page.step_action_enabled ? page.step_action_button : close_button
        case 3:
            return root.install_step ? back_button : close_button
        case 4:
            // Inert while busy, and a disabled button cannot hold the focus.
            return page.sound_settings_shown && !root.busy ? page.sound_settings_button : close_button
        default:
            return close_button
        }
    }
    function focus_guide_stop(k) {
        root.focus_stop = k
        root.control_for_stop(k).forceActiveFocus(Qt.TabFocusReason)
    }
    // The guide's start-up, run by the window right after creating it.
    function user_init() {
        if (root.step >= 2)
            root.set_step(1)
        root.focus_guide_stop(0)
    }
    function focused_control() {
        const controls = [close_button, skip_button, back_button, forward_button, page.step_action_button,
                          page.sound_settings_button]
        for (const control of controls) {
            if (control.activeFocus)
                return control
        }
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i)
            if (tab && tab.activeFocus)
                return tab
        }
        return null
    }

    // A press on the card beside its controls takes the focus to the card's key scope, so the
    // last focused button gives up its focus ring; the press stays on the card.
    function focus_card() {
        CardFocus.take(key_scope, root.Window.activeFocusItem)
    }

    onStepChanged: {
        const held = root.focused_control()
        root.focus_guide_stop(0)
        // The focus stayed on its button (Next, now Done): a screen reader hears the step change
        // only from a new node there, as a native wizard's Next and Finish are two controls.
        if (held !== null && held === root.focused_control())
            held.tell_focus_anew()
    }
    Connections {
        target: root.window
        // Folded on the window's own change, so no binding of the guide is being updated when
        // the value is written back.
        function onHifi_guide_variantChanged() {
            if (root.window.hifi_guide_variant >= 2)
                root.set_step(1)
        }
        function onHifi_guide_refresh_countChanged() {
            root.focus_guide_stop(0)
        }
        function onHifi_guide_stepChanged() {
            root.focus_guide_stop(0)
        }
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }
    MouseArea {
        objectName: "input_blocker"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - root.card_width) / 2
        y: (root.height - root.card_height) / 2
        width: root.card_width
        height: root.card_height
        radius: 16
        color: Theme.surface_color

        MouseArea {
            objectName: "card_area"
            anchors.fill: parent
            onPressed: root.focus_card()
        }

        FocusScope {
            id: key_scope
            objectName: "key_scope"
            anchors.fill: parent
            focus: true

            // The guide's buttons leave their keys to this scope, so Control or Meta with
            // Return never activates them.
            Keys.onPressed: (event) => {
                const control_or_meta = (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
                if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    root.close(true)
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    event.accepted = true
                    const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier)
                    const count = root.focus_stop_count
                    root.focus_guide_stop((((root.focus_stop + (back ? -1 : 1)) % count) + count) % count)
                } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && control_or_meta) {
                    event.accepted = true
                } else if (KeyRules.is_activation(event)) {
                    event.accepted = true
                    const control = root.focused_control()
                    if (control)
                        control.activate()
                } else {
                    event.accepted = false
                }
            }

            Item {
                id: header
                objectName: "header"
                x: 24
                y: 24
                width: root.row_width
                height: 36

                Text {
                    objectName: "title"
                    // Everything the 36 px close button leaves.
                    width: Math.max(parent.width - 36, 0)
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: root.t("设置 Hi-Fi Cable", "Set up Hi-Fi Cable")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text_color
                    font.pixelSize: Theme.length_24
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    id: close_button
                    objectName: "close_button"
                    x: parent.width - width
                    width: 36
                    height: 36
                    kind: "ghost"
                    icon: "close"
                    glyph_padding: 0
                    accessible_label: root.t("关闭 Hi-Fi Cable 引导", "Close Hi-Fi Cable guide")
                    focus_on_click: true
                    key_activation: false
                    activeFocusOnTab: false
                    onClicked: root.close(true)
                }
            }
            BodyText {
                id: intro
                objectName: "intro"
                x: 24
                y: header.y + header.height + 12
                width: root.row_width
                height: implicitHeight
                wrap: Text.WordWrap
                color: Theme.muted_color
                text: root.t("Hi-Fi Cable 是可选组件，用于分开会议原声和翻译语音。",
                             "Hi-Fi Cable is optional. It separates original meeting audio from translated speech.")
            }
            Row {
                id: step_row
                objectName: "step_row"
                x: 24
                y: intro.y + intro.height + 12
                width: root.row_width
                height: 34
                spacing: 8

                Repeater {
                    id: tabs
                    model: [root.t("1 · 官网下载", "1 · Download"), root.t("2 · 安装并重启", "2 · Install and restart")]

                    Button {
                        required property string modelData
                        required property int index
                        objectName: "step_tab_" + index
                        y: 2
                        // The tabs share the row equally, each at least 64 wide.
                        width: Math.max((step_row.width - step_row.spacing * (tabs.count - 1)) / tabs.count, 64)
                        height: 30
                        kind: root.step === index ? "primary" : "ghost"
                        // The current step's tab is told as the selected one.
                        selected: root.step === index
                        label_size: 13
                        focus_on_click: true
                        key_activation: false
                        activeFocusOnTab: false
                        text: modelData
                        onClicked: root.set_step(index)
                    }
                }
            }
            BodyText {
                id: result_line
                objectName: "test_result"
                visible: root.test_result_text !== ""
                x: 24
                y: step_row.y + step_row.height + 12
                width: root.row_width
                height: visible ? implicitHeight : 0
                wrap: Text.WordWrap
                color: Theme.danger_color
                text: root.test_result_text
            }
            BodyText {
                id: status_line
                objectName: "detection_status"
                visible: root.install_step && root.detection_status_text !== ""
                x: 24
                y: result_line.y + (result_line.visible ? result_line.height + 12 : 0)
                width: root.row_width
                height: visible ? implicitHeight : 0
                wrap: Text.WordWrap
                color: root.cable_ready ? Theme.success_color : Theme.muted_color
                text: visible ? root.detection_status_text : ""
            }
            ScrollHost {
                id: scroll
                objectName: "content"
                x: 24
                y: status_line.y + (status_line.visible ? status_line.height + 12 : 0)
                width: Math.max(root.card_width - 48, 50)
                height: Math.max(divider.y - 12 - y, 50)
                content_height: page.implicitHeight
                // The step page covers the middle of the card: a press on its pictures and
                // texts, or below them, is a press on the card.
                onBackground_pressed: root.focus_card()

                HifiGuideStepPage {
                    id: page
                    objectName: "step_page"
                    step: root.step
                    english: root.english
                    busy: root.busy
                    detecting: root.detecting
                    test_result_text: root.test_result_text
                    content_width: scroll.content_width
                    onStep_action: root.step_action()
                    onSound_settings: root.sound_settings()
                }
            }
            Rectangle {
                id: divider
                objectName: "divider"
                x: 24
                y: footer.y - 12 - height
                width: root.row_width
                height: 1
                color: Theme.border_color
            }
            Item {
                id: footer
                objectName: "footer"
                x: 24
                y: card.height - 24 - height
                width: root.row_width
                height: 36

                readonly property real back_width: root.install_step ? 90 : 0
                // "Skip for now" and the empty cell after it share what the row leaves beside
                // Back, Next and the three 12 px gaps, half each (208 each in a 600 px card on
                // the download step); "Skip for now" never drops below 80, the cell takes the
                // rest then.
                readonly property real free_width: Math.max(width - 3 * 12 - back_width - 100, 0)
                readonly property real shared_width: Math.max(free_width / 2, 80)

                Button {
                    id: skip_button
                    objectName: "skip_button"
                    width: footer.shared_width
                    height: 36
                    kind: "ghost"
                    label_size: Theme.length_14
                    focus_on_click: true
                    key_activation: false
                    activeFocusOnTab: false
                    text: root.t("暂时跳过", "Skip for now")
                    onClicked: root.close(true)
                }
                // The row's stretch element: it draws nothing and only holds its share.
                Item {
                    objectName: "footer_stretch"
                    x: skip_button.width + 12
                    width: Math.max(footer.free_width - skip_button.width, 0)
                    height: 36
                }
                Button {
                    id: back_button
                    objectName: "back_button"
                    visible: root.install_step
                    x: forward_button.x - 12 - width
                    width: footer.back_width
                    height: 36
                    kind: "secondary"
                    label_size: Theme.length_14
                    focus_on_click: true
                    key_activation: false
                    activeFocusOnTab: false
                    text: root.t("上一步", "Back")
                    onClicked: root.set_step(0)
                }
                Button {
                    id: forward_button
                    objectName: "forward_button"
                    x: footer.width - width
                    width: 100
                    height: 36
                    kind: "primary"
                    label_size: Theme.length_14
                    focus_on_click: true
                    key_activation: false
                    activeFocusOnTab: false
                    enabled: !root.busy
                    text: root.install_step ? root.t("完成", "Done") : root.t("下一步", "Next")
                    // The step it moves on from, so the step is heard with the button.
                    description: page.step_title
                    onClicked: root.forward()
                }
            }
        }
    }
}

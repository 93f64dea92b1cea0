// The meeting-app audio set-up example: a dimmed window and a centred card with the title, a
// close button, one instruction line and a scrolling example: a picture of a meeting app's audio
// menu beside three numbered steps and a reminder to keep the physical devices in Orvane. The
// scrim, the close button and Escape close it; the card keeps the keyboard (Tab and Shift+Tab
// stay on the close button; the arrows and Page keys scroll).
import QtQuick
import Orvane.Ui

FocusScope {
    id: root

    // The main window (`meeting_setup_example_open`).
    property var window: null
    // The Windows example (the application's own platform); else the macOS example.
    property bool windows_example: Platform.windows

    readonly property real card_width: Math.min(width - 48, 840)
    readonly property real card_height: Math.min(height - 48, 720)
    readonly property real body_width: Math.max(card_width - 48, 50)
    readonly property real body_height: Math.max(card_height - 48 - header.height - intro.height - 32, 50)
    // Whether the example is taller than its area; kept by update_overflow() (the width it leaves
    // to the example depends on it, so it cannot be a binding).
    property bool content_overflows: false
    // Width left to the example: the rail takes 15 px while it is shown.
    readonly property real content_width: body_width - (Platform.windows && content_overflows ? 15 : 0)
    readonly property real picture_width: Math.max(Math.min((content_width - 40) / 2, 360), 0)
    readonly property real picture_height: picture_width * (windows_example ? 494 / 376 : 1176 / 536)
    readonly property real column_width: Math.max(content_width - 16 - 24 - picture_width, 0)
    readonly property real steps_height: steps.implicitHeight
    readonly property real content_height: Math.max(picture_height, steps_height)
    readonly property alias body: body
    readonly property alias close_button: close_button

    // The devices to pick are this build's cables, whichever menu the picture shows.
    readonly property string instruction:
        Tr.t("按左图的两个勾选项配置：麦克风选 OrvaneVirtualMic，扬声器选 OrvaneMeetingBus。",
             "Match the two checked items on the left: select OrvaneVirtualMic for the microphone and OrvaneMeetingBus for the speaker.")
    readonly property string picture_label: windows_example
        ? Tr.t("Windows 会议软件音频菜单：麦克风已选 OrvaneVirtualMic，扬声器已选 OrvaneMeetingBus",
               "Windows meeting audio menu: OrvaneVirtualMic selected as microphone and OrvaneMeetingBus as speaker")
        : Tr.t("macOS 会议软件音频菜单：麦克风已选 OrvaneVirtualMic，扬声器已选 OrvaneMeetingBus",
               "macOS meeting app audio menu: OrvaneVirtualMic selected as microphone and OrvaneMeetingBus selected as speaker")
    readonly property string step_two: Tr.t("2. 麦克风选择 OrvaneVirtualMic", "2. Select OrvaneVirtualMic as the microphone")
    readonly property string step_three: Tr.t("3. 扬声器选择 OrvaneMeetingBus", "3. Select OrvaneMeetingBus as the speaker")
    readonly property string note: windows_example
        ? Tr.t("图中为使用 OrvaneVirtualMic 和 OrvaneMeetingBus 的 Windows 示例。若使用系统或应用音频捕获，会议软件的扬声器应选择实际耳机。不同软件的菜单布局可能不同。",
               "This Windows example uses OrvaneVirtualMic and OrvaneMeetingBus. For system or app audio capture, select your headphones as the meeting speaker instead. Menu layouts may vary.")
        : Tr.t("图中为 macOS 示例，不同会议软件的菜单布局可能不同，但设备名称要保持一致。向下滚动可查看完整截图。",
               "This is a macOS example. Menu layouts vary between meeting apps, but the device names must match. Scroll down to see the full screenshot.")

    // A step's heading and its grey text, as wide as the steps column.
    component StepHeading: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.length_14
        font.weight: Font.DemiBold
        color: Theme.text_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component StepHint: BodyText {
        width: parent ? parent.width : 0
        height: implicitHeight
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    function close() {
        if (root.window)
            root.window.meeting_setup_example_open = false
    }
    // The window's creation hook: the close button holds the keyboard focus from the start.
    function take_focus() {
        close_button.forceActiveFocus(Qt.TabFocusReason)
    }
    DeferredCall {
        id: update_overflow_later
        onTriggered: root.update_overflow()
    }
    function update_overflow() {
        root.content_overflows = body.content_height > body.height
    }
    function scroll_by(delta) {
        body.scroll_to(body.value + delta)
    }

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: Theme.modal_backdrop_color

        MouseArea {
            objectName: "scrim_area"
            anchors.fill: parent
            onClicked: root.close()
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - root.card_width) / 2
        y: (root.height - root.card_height) / 2
        width: root.card_width
        height: root.card_height
        radius: Theme.radius_large
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        // Clicks on the card stay on the card; the keys stay with it.
        MouseArea {
            anchors.fill: parent
            onClicked: key_scope.forceActiveFocus(Qt.MouseFocusReason)
        }

        // Not a focus scope: a click here takes the focus from the close button.
        Item {
            id: key_scope
            objectName: "key_scope"
            anchors.fill: parent
            focus: true

            Keys.onPressed: (event) => {
                const shifted = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) !== 0
                switch (event.key) {
                case Qt.Key_Escape:
                    root.close()
                    break
                case Qt.Key_Tab:
                case Qt.Key_Backtab:
                    root.take_focus()
                    break
                case Qt.Key_Return:
                case Qt.Key_Enter:
                    if (!shifted && close_button.activeFocus)
                        root.close()
                    break
                case Qt.Key_Space:
                    if (close_button.activeFocus)
                        root.close()
                    else
                        event.accepted = false
                    return
                case Qt.Key_Down:
                    root.scroll_by(-40)
                    break
                case Qt.Key_Up:
                    root.scroll_by(40)
                    break
                case Qt.Key_PageDown:
                    root.scroll_by(-body.height)
                    break
                case Qt.Key_PageUp:
                    root.scroll_by(body.height)
                    break
                default:
                    event.accepted = false
                    return
                }
                event.accepted = true
            }

            Column {
                x: 24
                y: 24
                width: root.card_width - 48
                spacing: 16

                Item {
                    id: header
                    width: parent.width
                    height: Math.max(title.implicitHeight, 36)

                    Text {
                        id: title
                        objectName: "title"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 36
                        text: Tr.t("会议软件音频配置示例", "Meeting app audio setup example")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.length_20
                        font.weight: Font.DemiBold
                        color: Theme.text_color
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Button {
                        id: close_button
                        objectName: "close_button"
                        x: parent.width - 36
                        width: 36
                        height: 36
                        icon: "close"
                        accessible_label: Tr.t("关闭配置示例", "Close setup example")
                        focus_on_click: true
                        // The card's keys decide what Tab, Return and Space do: as a stop of the
                        // toolkit's Tab chain the button would hand Tab to the page behind the
                        // card before the card saw it.
                        activeFocusOnTab: false
                        key_activation: false
                        onClicked: root.close()
                    }
                }

                BodyText {
                    id: intro
                    objectName: "instruction"
                    width: parent.width
                    height: implicitHeight
                    text: root.instruction
                    font_size: Theme.length_14
                    wrap: Text.WordWrap
                    color: Theme.muted_color
                }

                ScrollHost {
                    id: body
                    objectName: "body"
                    width: root.body_width
                    height: root.body_height
                    content_height: Math.max(root.content_height, height)
                    custom_scroll_bars: Platform.windows
                    onContent_heightChanged: update_overflow_later.schedule()
                    // The example covers the card's middle: a press on it is a press on the card.
                    onBackground_pressed: key_scope.forceActiveFocus(Qt.MouseFocusReason)
                    onHeightChanged: update_overflow_later.schedule()
                    Component.onCompleted: root.update_overflow()

                    Row {
                        objectName: "example_row"
                        width: root.content_width
                        spacing: 24

                        MeetingMenuPicture {
                            id: picture
                            objectName: "picture"
                            width: root.picture_width
                            height: root.picture_height
                            windows_menu: root.windows_example
                            label: root.picture_label
                        }

                        Column {
                            id: steps
                            objectName: "steps"
                            width: root.column_width
                            spacing: 12

                            StepHeading {
                                text: Tr.t("1. 打开会议软件的音频设置", "1. Open your meeting app’s audio settings")
                            }
                            StepHint {
                                text: Tr.t("在 Zoom、腾讯会议等软件中，找到麦克风和扬声器选择菜单。",
                                           "In Zoom, Tencent Meeting, or another meeting app, find the microphone and speaker selection menus.")
                            }
                            StepHeading {
                                objectName: "step_two"
                                text: root.step_two
                            }
                            StepHint {
                                text: Tr.t("让会议里的其他人听到 Orvane 翻译后的声音。",
                                           "Let other meeting participants hear the speech translated by Orvane.")
                            }
                            StepHeading {
                                objectName: "step_three"
                                text: root.step_three
                            }
                            StepHint {
                                text: Tr.t("把会议里对方的声音交给 Orvane 翻译。",
                                           "Send the other participants’ meeting audio to Orvane for translation.")
                            }
                            Rectangle {
                                objectName: "divider"
                                width: parent.width
                                height: 1
                                color: Theme.border_color
                            }
                            StepHeading {
                                text: Tr.t("Orvane 里仍选择真实设备", "Keep physical devices selected in Orvane")
                            }
                            StepHint {
                                text: Tr.t("“我的麦克风”选择实际麦克风，“我的扬声器”选择耳机。不要在这两项里选择虚拟声卡，建议使用耳机避免回声。",
                                           "For “My microphone”, select your physical microphone; for “My speaker”, select your headphones. Do not select virtual audio devices for these two fields. Headphones help prevent echo.")
                            }
                            StepHint {
                                objectName: "note"
                                text: root.note
                                font_size: Theme.length_12
                            }
                        }
                    }
                }
            }
        }
    }
}

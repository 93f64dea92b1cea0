// Asks the user to install the virtual audio devices: a dimmed backdrop and a centred card with
// a title, two paragraphs and the "Later" and "Install" buttons. The texts follow the platform
// (Platform.windows) and the interface language. Clicks outside the buttons are not taken; the
// buttons take the focus by Tab only. The prompt holds the keyboard focus from its opening
// without showing it on a button: Tab reaches "Later", then "Install", and stays in the card.
import QtQuick
import Orvane.Ui

FocusScope {
    id: root

    // The main window.
    property var window: null

    // VB-Audio's page about VB-CABLE, named in the Windows set's second paragraph.
    readonly property string vb_cable_page: "https://vb-audio.com/Cable/"
    readonly property string title_text: Platform.windows ? Tr.t("安装 Windows 音频组件", "Install Windows audio component")
                                                          : Tr.t("安装 Orvane 虚拟声卡", "Install Orvane virtual devices")
    readonly property string first_paragraph: Platform.windows
        ? Tr.t("Windows 将请求管理员授权，安装随 Orvane 提供的 VB-CABLE。系统可能要求重启；不会自动重启电脑。",
               "Windows will ask for administrator authorization to install the included VB-CABLE. A restart may be required; Orvane will not restart your PC automatically.")
        : Tr.t("安装需要管理员授权，且会短暂重启系统音频；正在进行的通话可能中断。",
               "Installation requires administrator approval and briefly restarts system audio; an ongoing call may be interrupted.")
    readonly property string second_paragraph: Platform.windows
        ? Tr.t("VB-CABLE 由 VB-Audio 提供，采用 donationware 许可。详情与捐赠：" + vb_cable_page + "。",
               "VB-CABLE is donationware by VB-Audio. Information and donations: " + vb_cable_page + ".")
        : Tr.t("只安装 OrvaneVirtualMic 和 OrvaneMeetingBus，不改动网络或其他音频驱动。",
               "Only OrvaneVirtualMic and OrvaneMeetingBus are installed; network and other audio drivers are untouched.")
    readonly property alias later_button: later_button
    readonly property alias install_button: install_button

    function later() {
        if (root.window)
            root.window.virtual_device_prompt_visible = false
    }
    // The window is read first: clearing the flag destroys this prompt.
    function install() {
        const window = root.window
        if (!window)
            return
        window.virtual_device_prompt_visible = false
        window.install_virtual_audio_devices()
    }

    // The window's creation hook: the page behind the modal prompt keeps no focus.
    function take_focus() {
        root.forceActiveFocus()
    }

    // From the prompt itself (nothing focused yet) Tab goes to the first button, Shift+Tab to
    // the last.
    Keys.onTabPressed: later_button.forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: install_button.forceActiveFocus(Qt.BacktabFocusReason)

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: 470
        height: 240
        radius: Theme.radius_large
        color: Theme.surface_color

        Column {
            x: 24
            y: 24
            width: 422
            spacing: 12
            BodyText {
                objectName: "title"
                width: parent.width
                text: root.title_text
                font_size: 20
                font_weight: Font.DemiBold
                line_height: 1.5 * 20
                color: Theme.text_color
                overflow: Text.ElideRight
            }
            BodyText {
                objectName: "first_paragraph"
                width: parent.width
                text: root.first_paragraph
                font_size: 14
                color: Theme.text_color
                wrap: Text.WordWrap
            }
            BodyText {
                objectName: "second_paragraph"
                width: parent.width
                text: root.second_paragraph
                font_size: 12
                color: Theme.muted_color
                wrap: Text.WordWrap
            }
        }

        Row {
            objectName: "button_row"
            x: 24 + 260
            y: card.height - 24 - 36
            spacing: 10
            Button {
                id: later_button
                objectName: "later_button"
                width: 76
                height: 36
                kind: "secondary"
                label_size: 14
                text: Tr.t("稍后", "Later")
                onClicked: root.later()
                Keys.onBacktabPressed: install_button.forceActiveFocus(Qt.BacktabFocusReason)
            }
            Button {
                id: install_button
                objectName: "install_button"
                width: 76
                height: 36
                kind: "primary"
                label_size: 14
                text: Tr.t("安装", "Install")
                onClicked: root.install()
                Keys.onTabPressed: later_button.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}

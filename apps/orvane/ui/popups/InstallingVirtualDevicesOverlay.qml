// Shown while the virtual audio devices install: a dimmed backdrop and a centred card with a
// title and one paragraph naming the platform's administrator prompt. It takes no input: it has
// no pointer area, no focus element and no key handler, and the window's child that holds it is
// no modal one, so the pointer (hover, clicks, the wheel), the keys and assistive clients all
// reach the page beneath it.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // Read by the test channel's steps (user_input.cpp): they reach the page through the dimmed
    // backdrop, as the pointer does; behind the opaque card, which hides the page, they do not.
    readonly property bool passes_pointer: true

    readonly property string title_text: Tr.t("正在安装虚拟声卡", "Installing virtual devices")
    readonly property string paragraph_text: Platform.windows
        ? Tr.t("请在 Windows 管理员授权窗口中确认。安装完成后将自动连接音频设备。",
               "Confirm the Windows administrator prompt. Audio devices will connect automatically after installation.")
        : Tr.t("请在 macOS 管理员授权窗口中确认。安装完成后会自动刷新音频设备。",
               "Confirm in the macOS authorization window. Audio devices refresh automatically when it finishes.")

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
        width: 450
        height: 155
        radius: Theme.radius_large
        color: Theme.surface_color

        // The 107 px content area: the height the two texts leave is shared equally after each.
        readonly property real left_over: Math.max(107 - 14 - title.implicitHeight - paragraph.implicitHeight, 0)

        BodyText {
            id: title
            objectName: "title"
            x: 24
            y: 24
            width: 402
            text: root.title_text
            font_size: 20
            font_weight: Font.DemiBold
            color: Theme.text_color
        }
        BodyText {
            id: paragraph
            objectName: "paragraph"
            x: 24
            y: 24 + title.implicitHeight + card.left_over / 2 + 14
            width: 402
            text: root.paragraph_text
            font_size: 14
            color: Theme.muted_color
            wrap: Text.WordWrap
        }
    }
}

// The picture of the set-up example: a meeting app's audio menu, drawn at its own size (376 x 494
// for the Windows menu, 536 x 1176 for the macOS menu) and scaled uniformly into this item. The
// ticked entries are the two devices the example names, this build's cables OrvaneVirtualMic and
// OrvaneMeetingBus, on both menus; the menu's other entries are greyed below. For assistive
// technology it is one image with the variant's label; the texts drawn inside are part of the
// picture and, like the label, follow the interface language.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The Windows menu (dark) or the macOS menu (light).
    property bool windows_menu: true
    property string label: ""

    readonly property real native_width: windows_menu ? 376 : 536
    readonly property real native_height: windows_menu ? 494 : 1176
    readonly property real fit_scale: Math.max(0, Math.min(width / native_width, height / native_height))
    // The macOS menu is drawn at twice the density.
    readonly property real unit: windows_menu ? 1 : 2
    readonly property color menu_color: windows_menu ? Theme.picture_dark_menu_color : Theme.picture_light_menu_color
    readonly property color text_color: windows_menu ? Theme.picture_dark_text_color : Theme.picture_light_text_color
    readonly property color muted_color: windows_menu ? Theme.picture_dark_muted_color : Theme.picture_light_muted_color
    readonly property color line_color: windows_menu ? Theme.picture_dark_line_color : Theme.picture_light_line_color

    // Entries: [kind, text, ticked]; kinds "heading", "device", "line", "muted".
    readonly property var entries: windows_menu ? [
        ["heading", Tr.t("麦克风", "Microphone")],
        ["device", Tr.t("麦克风 (Realtek(R) Audio)", "Microphone (Realtek(R) Audio)"), false],
        ["device", "OrvaneVirtualMic", true],
        ["device", Tr.t("耳机麦克风 (USB Audio Device)", "Headset Microphone (USB Audio Device)"), false],
        ["device", Tr.t("与系统一致", "Same as System"), false],
        ["line"],
        ["heading", Tr.t("扬声器", "Speaker")],
        ["device", Tr.t("扬声器 (Realtek(R) Audio)", "Speakers (Realtek(R) Audio)"), false],
        ["device", Tr.t("耳机 (USB Audio Device)", "Headphones (USB Audio Device)"), false],
        ["device", "OrvaneMeetingBus", true],
        ["device", Tr.t("显示器 (NVIDIA High Definition Audio)", "Display (NVIDIA High Definition Audio)"), false],
        ["device", Tr.t("远程音频", "Remote Audio"), false],
        ["device", Tr.t("与系统一致", "Same as System"), false],
        ["line"],
        ["muted", Tr.t("麦克风模式", "Microphone Mode")],
        ["muted", Tr.t("测试扬声器和麦克风", "Test Speaker and Microphone")],
        ["muted", Tr.t("离开电脑音频", "Leave Computer Audio")],
    ] : [
        ["heading", Tr.t("麦克风", "Microphone")],
        ["device", Tr.t("与系统一致", "Same as System"), false],
        ["device", Tr.t("MacBook Pro 麦克风", "MacBook Pro Microphone"), false],
        ["device", "OrvaneMeetingBus", false],
        ["device", "OrvaneVirtualMic", true],
        ["line"],
        ["heading", Tr.t("扬声器", "Speaker")],
        ["device", Tr.t("与系统一致", "Same as System"), false],
        ["device", Tr.t("MacBook Pro 扬声器", "MacBook Pro Speakers"), false],
        ["device", "OrvaneMeetingBus", true],
        ["device", "OrvaneVirtualMic", false],
        ["line"],
        ["heading", Tr.t("麦克风模式", "Microphone Mode")],
        ["muted", Tr.t("标准", "Standard")],
        ["muted", Tr.t("原声", "Original Sound")],
        ["line"],
        ["muted", Tr.t("无音频", "No Audio")],
        ["muted", Tr.t("测试扬声器和麦克风…", "Test Speaker and Microphone…")],
        ["muted", Tr.t("音频设置…", "Audio Settings…")],
    ]

    Accessible.role: Accessible.Graphic
    Accessible.name: root.label

    Item {
        objectName: "menu_picture"
        width: root.native_width
        height: root.native_height
        x: (root.width - root.native_width * root.fit_scale) / 2
        y: (root.height - root.native_height * root.fit_scale) / 2
        transformOrigin: Item.TopLeft
        scale: root.fit_scale

        Rectangle {
            anchors.fill: parent
            radius: 8 * root.unit
            color: root.menu_color
            border.width: root.unit
            border.color: root.line_color

            Column {
                x: 12 * root.unit
                y: (root.windows_menu ? 10 : 24) * root.unit
                width: parent.width - 24 * root.unit

                Repeater {
                    model: root.entries
                    delegate: Item {
                        required property var modelData
                        readonly property string kind: modelData[0]
                        width: parent ? parent.width : 0
                        height: (kind === "line" ? 13 : kind === "heading" ? 26 : root.windows_menu ? 28 : 44) * root.unit

                        Rectangle {
                            visible: parent.kind === "line"
                            y: 6 * root.unit
                            width: parent.width
                            height: root.unit
                            color: root.line_color
                        }
                        Text {
                            visible: parent.kind !== "line"
                            x: (parent.kind === "device" || parent.kind === "muted" ? 24 : 0) * root.unit
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x
                            text: parent.kind === "line" ? "" : parent.modelData[1]
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: (parent.kind === "heading" ? 12 : 13) * root.unit
                            font.weight: parent.kind === "heading" ? Font.DemiBold : Font.Normal
                            color: parent.kind === "heading" || parent.kind === "muted" ? root.muted_color : root.text_color
                            Accessible.ignored: true
                        }
                        Text {
                            visible: parent.kind === "device" && parent.modelData[2] === true
                            x: 4 * root.unit
                            anchors.verticalCenter: parent.verticalCenter
                            text: "✓"
                            font.pixelSize: 14 * root.unit
                            font.weight: Font.Bold
                            color: Theme.picture_tick_color
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}

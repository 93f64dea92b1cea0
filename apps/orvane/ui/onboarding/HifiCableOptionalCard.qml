// The optional Hi-Fi Cable recommendation of the virtual-device page: a paragraph and a
// full-width primary button that opens the Hi-Fi Cable guide at its first step. Both texts
// follow the window's english_ui.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window: english_ui and open_hifi_cable_guide(step).
    property var window: null

    readonly property bool english: window ? window.english_ui : false

    implicitHeight: paragraph.implicitHeight + 12 + 36
    height: implicitHeight

    BodyText {
        id: paragraph
        objectName: "paragraph"
        width: root.width
        height: implicitHeight
        text: root.english
            ? "For a better experience, add optional Hi-Fi Cable to separate meeting audio from translated speech. You can skip it."
            : "为了更好的体验，推荐安装可选的 Hi-Fi Cable，将会议原声与译音分开。也可以跳过。"
        font_size: Theme.length_14
        wrap: Text.WordWrap
        color: Theme.muted_color
    }

    Button {
        objectName: "guide_button"
        y: paragraph.height + 12
        width: Math.max(root.width, 80)
        height: 36
        kind: "primary"
        label_size: Theme.length_14
        text: root.english ? "Hi-Fi Cable installation guide" : "Hi-Fi Cable 安装引导"
        onClicked: {
            if (root.window)
                root.window.open_hifi_cable_guide(1)
        }
    }
}

// The session header's account pill: the account name while signed in (accent on an accent
// tint), "Sign in" on the card surface with a border otherwise. 30 high, as wide as its label
// + 26 up to 172; the label has the chip's size and is elided beyond it. A click or the
// accessible default action opens the account settings or the sign-in; it never takes
// keyboard focus.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../widgets/layout_rules.js" as LayoutRules

Item {
    id: root

    property var window: null

    readonly property bool signed_in: window !== null && window.signed_in
    // The signed-in user's own name, shown as the service gave it: never through the runtime
    // localizer, which would rewrite a name that happens to read like one of the program's texts.
    // The window's own placeholder ("未登录", not signed in), which stands until the application
    // writes the account, is no name: signed in without one, the chip reads as for an account
    // without a name (empty), in either language.
    readonly property string label: signed_in ? (window.account_name === "未登录" ? "" : window.account_name)
                                              : Tr.t("登录", "Sign in")
    readonly property real label_width: label_measure.implicitWidth
    readonly property real chip_width: Math.min(label_width + 26, 172)
    // What a short row may take: the user's name keeps its readable floor ("Ada…", see
    // `readable_name_floor`), and where the row cannot hold even that, at least 30 px, so the
    // chip never reads as an empty pill. "Sign in" is no name and keeps its whole label.
    readonly property real floor_width: signed_in
        ? Math.min(chip_width, LayoutRules.elision_room(floor_measure.implicitWidth) + 26) : chip_width
    readonly property real least_width: signed_in ? Math.min(floor_width, 30 + 26) : chip_width
    // The width drawn: the host may give less than chip_width when its row is short of room.
    property real shown_width: chip_width
    // The label has the chip's size, so a long name is elided at the chip's 172 px, and a name
    // up to 146 px shows whole with 13 px each side. A chip the row narrows below its width takes
    // those sides first (up to 13 px each), so the name keeps its floor with room around it.
    readonly property real label_room: shown_width - Math.min(26, Math.max(chip_width - shown_width, 0))

    function activate() {
        if (root.window)
            root.window.open_account_settings()
    }

    implicitWidth: chip_width
    implicitHeight: 36

    Text {
        id: label_measure
        visible: false
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.length_12
        font.weight: Font.Medium
    }

    Text {
        id: floor_measure
        visible: false
        text: LayoutRules.readable_name_floor(root.label)
        textFormat: Text.PlainText
        font: label_measure.font
    }

    Rectangle {
        objectName: "chip"
        y: 3
        width: root.shown_width
        height: 30
        radius: 15
        color: root.signed_in ? Theme.accent_tint_color : Theme.surface_color
        border.width: 1
        border.color: root.signed_in ? Theme.transparent_color : Theme.border_color

        Accessible.role: Accessible.Button
        Accessible.name: root.signed_in ? Tr.t("我的账号", "My account") : Tr.t("登录", "Sign in")
        Accessible.onPressAction: root.activate()

        Private.ElidedName {
            objectName: "label"
            room: root.label_room
            x: (parent.width - width) / 2
            height: parent.height
            text: root.label
            // The account's name as the service gives it, never read as markup.
            textFormat: Text.PlainText
            color: root.signed_in ? Theme.accent_color : Theme.text_color
            font.pixelSize: Theme.length_12
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onClicked: root.activate()
        }
    }
}

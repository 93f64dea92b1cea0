// Opens the phone part of the sign-in card: a caption centred between two hairlines.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    implicitHeight: 18
    implicitWidth: caption.implicitWidth + 16

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Rectangle {
                objectName: "left_rule"
                y: 8.5
                width: parent.width
                height: 1
                color: Theme.border_color
            }
        }
        Text {
            id: caption
            objectName: "caption"
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.fillHeight: true
            text: root.window && root.window.near(root.window.sign_in_step, 2)
                ? Tr.t("输入要绑定的手机号", "Phone number to link")
                : Tr.t("或使用手机号登录", "Or sign in with a phone number")
            color: Theme.muted_color
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Rectangle {
                objectName: "right_rule"
                y: 8.5
                width: parent.width
                height: 1
                color: Theme.border_color
            }
        }
    }
}

// The sign-in card (450 × 620, centred in the window, never clamped): sign in with Google or
// by SMS code (step 0), link a Google account (step 1) or a phone number (2, and any other
// step). Slots 1-2 exist while the step is not 2, slots 3-8 while it is not 1; the cancel row
// always, at the bottom of the card.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null

    readonly property int step: window ? window.sign_in_step : 0
    readonly property bool google_part: !near(step, 2)
    readonly property bool phone_part: !near(step, 1)
    readonly property string title_text: near(step, 0) ? Tr.t("欢迎使用 Orvane", "Welcome to Orvane")
        : near(step, 1) ? Tr.t("绑定 Google 账号", "Link Google account")
        : Tr.t("绑定手机号", "Link phone number")
    readonly property string subtitle_text: near(step, 0)
        ? Tr.t("登录后进入会议翻译与会场口译", "Sign in for meeting translation and venue interpretation")
        : near(step, 1)
          ? Tr.t("将 Google 账号绑定到当前 Orvane 账号，保留余额、权益和历史",
                 "Link a Google account to the current Orvane account; balance, entitlements and history stay")
          : Tr.t("将手机号绑定到当前 Orvane 账号，保留余额、权益和历史",
                 "Link a phone number to the current Orvane account; balance, entitlements and history stay")

    function near(value, target) {
        return Math.abs(value - target) < 0.000001
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (root.width - 450) / 2
        y: (root.height - 620) / 2
        width: 450
        height: 620
        radius: Theme.radius_large
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color

        ColumnLayout {
            objectName: "card_column"
            x: 28
            y: 28
            width: 394
            height: 620 - 56
            spacing: 11

            Item {
                objectName: "header_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                Image {
                    objectName: "logo"
                    width: 38
                    height: 38
                    sourceSize: Qt.size(38, 38)
                    source: "image://orvane-logo/38"
                    Accessible.role: Accessible.Graphic
                }
                Text {
                    objectName: "wordmark"
                    x: 48
                    width: 346
                    height: 38
                    text: "Orvane"
                    color: Theme.text_color
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: root.title_text
                color: Theme.text_color
                font.pixelSize: 24
                font.weight: Font.Bold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "subtitle"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                text: root.subtitle_text
                color: Theme.muted_color
                font.pixelSize: 14
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Loader {
                objectName: "SignInGoogleButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                active: root.google_part
                visible: active
                sourceComponent: SignInGoogleButton { window: root.window }
            }
            Loader {
                objectName: "SignInGoogleNotice"
                Layout.fillWidth: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                active: root.google_part
                visible: active
                sourceComponent: SignInGoogleNotice { window: root.window }
            }
            Loader {
                objectName: "SignInPhoneDivider"
                Layout.fillWidth: true
                Layout.preferredHeight: 18
                active: root.phone_part
                visible: active
                sourceComponent: SignInPhoneDivider { window: root.window }
            }
            Loader {
                objectName: "SignInPhoneFields"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                active: root.phone_part
                visible: active
                sourceComponent: SignInPhoneFields { window: root.window }
            }
            Loader {
                objectName: "SignInSendCodeButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                active: root.phone_part
                visible: active
                sourceComponent: SignInSendCodeButton { window: root.window }
            }
            Loader {
                objectName: "SignInCodeField"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                active: root.phone_part
                visible: active
                sourceComponent: SignInCodeField { window: root.window }
            }
            Loader {
                objectName: "SignInVerifyButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                active: root.phone_part
                visible: active
                sourceComponent: SignInVerifyButton { window: root.window }
            }
            Loader {
                objectName: "SignInPhoneNotice"
                Layout.fillWidth: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                active: root.phone_part
                visible: active
                sourceComponent: SignInPhoneNotice { window: root.window }
            }
            Item {
                objectName: "spacer"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 0
            }
            Loader {
                objectName: "SignInCancelRow"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                sourceComponent: SignInCancelRow { window: root.window }
            }
        }
    }
}

// The settings dialog's left column: the close row and the five tabs (a gap between the third
// and the fourth). A tab sets `settings_tab`; the Account and API usage tabs also keep the dialog
// open and, while someone is signed in, ask for a fresh account.
import QtQuick
import Orvane.Ui

Rectangle {
    id: root

    property var window: null
    // Invoked by the close button.
    property var on_close: null
    readonly property alias close_button: close_button

    readonly property int tab: window ? window.settings_tab : 0
    // Tab index, glyph, texts and y of each item, in order.
    readonly property var tabs: [
        { index: 0, icon: "globe", zh: "翻译服务", en: "Translation", y: 66 },
        { index: 1, icon: "headphones", zh: "音频设备", en: "Audio devices", y: 104 },
        { index: 2, icon: "monitor", zh: "通用", en: "General", y: 142 },
        { index: 3, icon: "user", zh: "账号", en: "Account", y: 194 },
        { index: 4, icon: "receipt", zh: "API 用量", en: "API usage", y: 232 }
    ]

    function activate_tab(index) {
        const w = root.window
        if (!w)
            return
        w.settings_tab = index
        if (index === 3 || index === 4) {
            w.settings_open = true
            if (w.signed_in)
                w.sync_account()
        }
    }

    objectName: "settings_sidebar"
    radius: Theme.radius_large
    color: Theme.rail_background_color

    SettingsCloseButton {
        id: close_button
        x: 12
        y: 16
        on_close: root.on_close
    }

    Repeater {
        model: root.tabs
        delegate: LineIcon {
            required property var modelData
            objectName: "settings_tab_" + modelData.index
            x: 8
            y: modelData.y
            width: 184
            icon: modelData.icon
            text: Tr.t(modelData.zh, modelData.en)
            active: root.tab === modelData.index
            onClicked: root.activate_tab(modelData.index)
        }
    }
}

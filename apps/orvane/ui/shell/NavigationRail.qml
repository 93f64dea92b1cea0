// The fixed 252 px column at the left of the signed-in shell: logo and wordmark, the three work
// modes, the recent sessions, the audio-route status line, and at the bottom Settings with the
// language and appearance toggles. It keeps no state: every entry reads and writes the main
// window (and the theme through the window's set_theme).
import QtQuick
import QtQuick.Layouts
import Orvane.Ui

Rectangle {
    id: root

    // The main window.
    property var window: null

    // The language toggle names the language it switches to.
    readonly property string language_toggle_text: window && window.english_ui ? "中" : "EN"
    readonly property string appearance_glyph: Theme.dark ? "sun" : "moon"
    readonly property string appearance_label: Tr.t("外观", "Appearance")
    readonly property bool routes_missing: window ? window.virtual_devices_missing : false
    // While the sound server is away the routes cannot be checked: the line says so rather than
    // calling them missing (the dot keeps the warning colour).
    readonly property bool routes_unchecked: window ? !!window.sound_server_away : false
    readonly property string status_text: window && window.windows_platform
        ? (routes_unchecked ? Tr.t("Windows 音频路由暂时无法检查", "Can't check Windows audio routes")
           : routes_missing ? Tr.t("Windows 音频路由未配置", "Windows audio routes not configured")
                            : Tr.t("Windows 音频路由已就绪", "Windows audio routes ready"))
        : (routes_unchecked ? Tr.t("虚拟声卡暂时无法检查", "Can't check virtual devices")
           : routes_missing ? Tr.t("虚拟声卡未安装", "Virtual devices missing")
                            : Tr.t("虚拟声卡已就绪", "Virtual devices ready"))
    readonly property var recent_rows: window ? window.history_extra_rows : null

    function is_mode(mode) {
        return root.window !== null && root.window.near(root.window.active_mode, mode)
    }
    function set_mode(mode) {
        if (root.window)
            root.window.active_mode = mode
    }
    function open_settings(tab) {
        if (!root.window)
            return
        root.window.settings_tab = tab
        root.window.settings_open = true
    }
    function toggle_interface_language() {
        if (!root.window)
            return
        root.window.english_ui = !root.window.english_ui
        root.window.set_ui_language(root.window.english_ui)
    }
    function toggle_dark_mode() {
        if (root.window)
            root.window.set_theme(!Theme.dark)
    }

    implicitWidth: 252
    color: Theme.rail_background_color

    ColumnLayout {
        objectName: "rail_column"
        anchors.fill: parent
        anchors.topMargin: 44
        anchors.bottomMargin: 10
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 2

        // Logo and wordmark, with 16 px of space below.
        Item {
            objectName: "header_row"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(24, wordmark.implicitHeight) + 16
            Image {
                objectName: "logo"
                x: 10
                width: 24
                height: 24
                sourceSize: Qt.size(24, 24)
                source: "image://orvane-logo/24"
                Accessible.role: Accessible.Graphic
            }
            Text {
                id: wordmark
                x: 44
                width: parent.width - 44
                height: parent.height - 16
                text: "Orvane"
                color: Theme.text_color
                font.pixelSize: 15
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        LineIcon {
            objectName: "meeting_entry"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            icon: "wave"
            text: Tr.t("会议翻译", "Meeting translation")
            active: root.is_mode(0)
            onClicked: root.set_mode(0)
        }
        LineIcon {
            objectName: "venue_entry"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            icon: "wave"
            text: Tr.t("会场口译", "Venue interpretation")
            active: root.is_mode(2)
            onClicked: root.set_mode(2)
        }
        LineIcon {
            objectName: "history_entry"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            icon: "clock"
            text: Tr.t("历史记录", "History")
            active: root.is_mode(1)
            onClicked: root.set_mode(1)
        }

        Loader {
            objectName: "recent_header"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            active: root.recent_rows !== null && root.recent_rows.count > 0
            visible: active
            sourceComponent: RecentHeader {}
        }
        Repeater {
            model: root.recent_rows ? root.recent_rows.count : 0
            delegate: RecentRow {
                required property int index
                objectName: "recent_row_" + index
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                window: root.window
                session_id: root.recent_rows ? String(root.recent_rows.get(index, "id") ?? "") : ""
                text: root.recent_rows ? String(root.recent_rows.get(index, "title") ?? "") : ""
            }
        }

        Item {
            objectName: "spacer"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
        }

        Rectangle {
            objectName: "divider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.border_color
        }

        // The audio-route status line: opens the settings on the audio devices tab.
        Item {
            objectName: "status_line"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Rectangle {
                objectName: "status_dot"
                x: 10
                y: 14.5
                width: 7
                height: 7
                radius: 4
                color: root.routes_missing || root.routes_unchecked ? Theme.warning_color : Theme.success_color
            }
            Text {
                objectName: "status_text"
                x: 25
                width: parent.width - 25
                height: parent.height
                text: root.status_text
                color: Theme.muted_color
                font.pixelSize: 12
                // The longest English status shrinks a point rather than lose its last word.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 11
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onClicked: root.open_settings(1)
            }
        }

        RowLayout {
            objectName: "bottom_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            spacing: 2
            LineIcon {
                objectName: "settings_entry"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                icon: "settings"
                text: Tr.t("设置", "Settings")
                opens: true
                onClicked: root.open_settings(0)
            }
            RailToggleButton {
                objectName: "language_toggle"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 36
                text: root.language_toggle_text
                onClicked: root.toggle_interface_language()
            }
            RailToggleButton {
                objectName: "appearance_toggle"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 36
                glyph: root.appearance_glyph
                accessible_label: root.appearance_label
                onClicked: root.toggle_dark_mode()
            }
        }
    }
}

// The settings dialog's General tab: Appearance (interface language, theme), Onboarding (run it
// again) and About (data attribution, version and where the settings file lies), in one
// scrolling column with 28 px margins.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window (english_ui, settings_file_path, the onboarding flags).
    property var window: null

    // The column's width: the page's, at least 50, less the 15 px of the scroll bar while it
    // shows; the rows keep 28 px on each side of it.
    readonly property real content_width: Math.max(scroll.width, 50) - (scroll.scroll_bar_shown ? 15 : 0)
    readonly property real row_width: content_width - 56
    readonly property alias scroll_host: scroll

    // Writes the language and tells the application; picking the shown language does nothing.
    function set_language(english) {
        const w = root.window
        if (!w || w.english_ui === english)
            return
        w.english_ui = english
        w.set_ui_language(english)
    }

    function run_onboarding_again() {
        const w = root.window
        if (!w)
            return
        w.settings_open = false
        w.onboarding_step = 0
        w.onboarding_visible = true
    }

    ScrollHost {
        id: scroll
        objectName: "general_scroll"
        anchors.fill: parent
        bar_host_minimum_width: 50
        content_height: column.implicitHeight

        Column {
            id: column
            objectName: "general_column"
            x: 28
            width: root.row_width
            bottomPadding: 24

            SettingsSection {
                width: column.width
                height: row_height
                compact: true
                title: Tr.t("外观", "Appearance")
            }
            SettingsRow {
                objectName: "language_row"
                width: column.width
                title: Tr.t("界面语言", "Interface language")
                description: Tr.t("只改变界面文字，不影响翻译语言", "Changes interface text only, not translation languages")
                control_width: language_choice.width
                ToggleRow {
                    id: language_choice
                    objectName: "language_choice"
                    first_label: "简体中文"
                    second_label: "English"
                    value: root.window ? root.window.english_ui : false
                    onToggled: (english) => root.set_language(english)
                }
            }
            SettingsRow {
                objectName: "theme_row"
                width: column.width
                title: Tr.t("主题", "Theme")
                description: Tr.t("字幕区在深色下更适合长时间会议", "Dark mode is easier on the eyes in long meetings")
                control_width: theme_choice.width
                ToggleRow {
                    id: theme_choice
                    objectName: "theme_choice"
                    first_label: Tr.t("浅色", "Light")
                    second_label: Tr.t("深色", "Dark")
                    value: Theme.dark
                    onToggled: (dark) => {
                        if (root.window)
                            root.window.set_theme(dark)
                        else
                            Theme.dark = dark
                    }
                }
            }
            SettingsSection {
                width: column.width
                height: row_height
                title: Tr.t("引导", "Onboarding")
            }
            SettingsRow {
                objectName: "onboarding_row"
                width: column.width
                title: Tr.t("重新运行首次启动引导", "Run onboarding again")
                description: Tr.t("重新检查权限、音频组件和会议设备", "Review permissions, audio components and meeting devices")
                control_width: start_button.width
                control_height: 30
                Button {
                    id: start_button
                    objectName: "start_button"
                    kind: "secondary"
                    text: Tr.t("开始", "Start")
                    width: implicitWidth + 2
                    height: 30
                    onClicked: root.run_onboarding_again()
                }
            }
            SettingsInfoRow {
                objectName: "attribution_row"
                width: column.width
                title: "IP Geolocation by DB-IP"
                subtitle: "https://db-ip.com · CC BY 4.0"
            }
            SettingsSection {
                width: column.width
                height: row_height
                title: Tr.t("关于", "About")
            }
            SettingsInfoRow {
                objectName: "version_row"
                width: column.width
                title: "Orvane"
                subtitle: Tr.t("版本 0.1.0 · 设置文件", "Version 0.1.0 · Settings file") + "\n"
                          + (root.window ? root.window.settings_file_path : "")
                divider: false
            }
        }
    }
}

// The settings overlay: a darkening backdrop over the whole window and a centred card with the
// sidebar (close button and five tabs) on the left and, on the right, the selected tab's title,
// its header controls and its page. Clicking outside the card closes it; Tab and Shift+Tab stay
// inside the dialog, from its last stop to its first and back (TabCycle).
import QtQuick
import Orvane.Ui
import "../private" as Private

Item {
    id: root

    // The main window (settings_tab, settings_open and what the pages read).
    property var window: null
    // The window's stand-in for pages whose own component is not part of the dialog yet.
    property Component placeholder: null

    readonly property int tab: window ? window.settings_tab : 0
    readonly property real card_width: Math.min(width - 80, 780)
    readonly property real card_height: Math.min(height - 70, 580)
    readonly property real inner_width: card_width - 2
    readonly property real inner_height: card_height - 2
    readonly property real header_height: tab === 1 ? 62 : 56
    readonly property real pane_width: inner_width - 200
    readonly property real page_height: inner_height - header_height
    readonly property alias close_button: sidebar.close_button
    property bool started: false

    // Assistive clients meet the overlay as a dialog: the focus on its start guard is told as
    // focus on the dialog, so opening it is announced by its name, and the dialog reads focused
    // then.
    readonly property bool dialog_node: true
    Accessible.role: Accessible.Dialog
    Accessible.name: Tr.t("设置", "Settings")

    function close() {
        if (root.window)
            root.window.settings_open = false
    }

    // The first call (the window's creation hook) focuses the start guard; every later one
    // (Tab leaving the voice list that the dialog opened) brings the focus back to the close
    // button.
    function take_focus() {
        if (!root.started) {
            root.started = true
            start_guard_b.forceActiveFocus()
        } else {
            sidebar.close_button.forceActiveFocus()
        }
    }

    // The dialog's fixed focus target: where the focus goes when it leaves a page's own
    // focus group (the Audio page's voice rows).
    function focus_target() {
        sidebar.close_button.forceActiveFocus(Qt.TabFocusReason)
    }

    // A Tab from the last stop goes to the first one and a Shift+Tab from the first to the last,
    // each in one move of the focus; from the start guard Tab goes to the first stop and
    // Shift+Tab to the last.
    readonly property TabCycle tab_cycle: TabCycle { scope: root }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Theme.modal_backdrop_color
    }

    // Where the dialog puts the focus as it opens: no stop of its own, it reads as the dialog.
    FocusScope {
        id: start_guard_b
        objectName: "start_guard_b"
        width: 0
        height: root.height
    }

    MouseArea {
        objectName: "backdrop_touch"
        anchors.fill: parent
        onClicked: root.close()
    }

    // The shadow follows the box it is in, offset and widened by its blur, so the box has the
    // card's geometry and the shadow keeps its own.
    Item {
        objectName: "card_shadow_box"
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        Private.Shadow {
            corner_radius: Theme.radius_large
            blur: 8
            offset_y: 2
        }
    }

    Rectangle {
        id: card
        objectName: "settings_card"
        x: (root.width - root.card_width) / 2
        y: (root.height - root.card_height) / 2
        width: root.card_width
        height: root.card_height
        radius: Theme.radius_large
        color: Theme.surface_color
        // Before start-up has filled the window the card does not clip its children.
        clip: Platform.windows

        MouseArea {
            objectName: "card_touch"
            anchors.fill: parent
        }

        // Square off the sidebar's right corners and the content pane's left corners. The
        // patches lie beneath both columns, so they show only in the rounded corners and never
        // cover a tab's highlight, its focus ring or the start of a page.
        Rectangle {
            objectName: "sidebar_corner_patch"
            x: 185
            y: 1
            width: 16
            height: root.inner_height
            color: Theme.rail_background_color
        }
        Rectangle {
            objectName: "content_corner_patch"
            x: 201
            y: 1
            width: 16
            height: root.inner_height
            color: Theme.surface_color
        }

        Private.SettingsSidebar {
            id: sidebar
            x: 1
            y: 1
            width: 200
            height: root.inner_height
            window: root.window
            on_close: root.close
        }

        Rectangle {
            id: pane
            objectName: "content_pane"
            x: 201
            y: 1
            width: root.pane_width
            height: root.inner_height
            radius: Theme.radius_large
            color: Theme.surface_color

            Item {
                id: header_row
                objectName: "header_row"
                x: 28
                y: 20
                width: pane.width - 56
                height: root.tab === 1 ? 30 : 24

                BodyText {
                    objectName: "page_title"
                    width: Math.max(header_row.width - account_refresh.width - refresh_row.width
                                    - (account_refresh.active ? 12 : 0) - (refresh_row.active ? 12 : 0), 0)
                    height: header_row.height
                    text: [Tr.t("翻译服务", "Translation"), Tr.t("音频设备", "Audio devices"), Tr.t("通用", "General"),
                           Tr.t("账号", "Account"), Tr.t("API 用量", "API usage")][root.tab] || ""
                    font_size: 20
                    font_weight: 600
                    line_height: 24
                    vertical_alignment: Text.AlignVCenter
                    color: Theme.text_color
                    Accessible.name: text
                }
                Loader {
                    id: account_refresh
                    objectName: "SettingsAccountRefreshButton"
                    active: root.tab > 2
                    x: header_row.width - width - (refresh_row.active ? refresh_row.width + 12 : 0)
                    width: item ? item.width : 0
                    height: 30
                    sourceComponent: SettingsAccountRefreshButton {
                        window: root.window
                        // Its answer, when it fails, is the account page's status note.
                        onClicked: if (account_page.item) account_page.item.expect_status_answer()
                    }
                }
                Loader {
                    id: refresh_row
                    objectName: "RefreshDevicesRow"
                    active: root.tab === 1
                    x: header_row.width - width
                    width: item ? item.width : 0
                    height: 30
                    sourceComponent: RefreshDevicesRow {
                        window: root.window
                    }
                }
            }

            Loader {
                objectName: "ServiceSettingsPage"
                active: root.tab === 0
                y: root.header_height
                width: pane.width
                height: root.page_height
                sourceComponent: ServiceSettingsPage {
                    window: root.window
                }
            }
            Loader {
                objectName: "AudioSettingsPage"
                active: root.tab === 1
                y: root.header_height
                width: pane.width
                height: root.page_height
                sourceComponent: AudioSettingsPage {
                    window: root.window
                    focus_target: root.focus_target
                }
            }
            Loader {
                id: account_page
                objectName: "AccountPage"
                active: root.tab === 3 || root.tab === 4
                y: root.header_height
                width: pane.width
                height: root.page_height
                sourceComponent: AccountPage {
                    window: root.window
                }
            }
            Loader {
                objectName: "GeneralSettingsPage"
                active: root.tab === 2
                y: root.header_height
                width: pane.width
                height: root.page_height
                sourceComponent: GeneralSettingsPage {
                    window: root.window
                }
            }
        }

        Rectangle {
            objectName: "card_border"
            anchors.fill: parent
            radius: Theme.radius_large
            color: Theme.transparent_color
            border.width: 1
            border.color: Theme.border_color
        }
    }
}

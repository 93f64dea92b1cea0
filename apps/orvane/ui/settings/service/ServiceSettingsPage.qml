// The settings dialog's Service tab, one scrolling column with 28 px margins: the languages
// (the two pickers with their summary, or the Qwen routes), the translation services with the
// state of each personal key, the selected service's key row and its extras (Qwen workspace,
// key guide, voice) and where saved keys are kept. Everything shown is the window's; every
// choice leaves through the window's callbacks and properties.
import QtQuick
import Orvane.Ui
import "../../private" as Private
import "service_page_rules.js" as Rules

Item {
    id: root

    property var window: null

    readonly property var w: window
    readonly property bool signed_in: !!w && w.signed_in
    readonly property bool routes: !!w && w.qwen_meeting_languages_ready
    readonly property int provider: w ? w.provider_index : 0
    readonly property bool doubao_or_qwen: Rules.near(provider, 0) || Rules.near(provider, 3)
    // The column's width W: the page's, at least 50, less the 15 px of the scroll bar while it
    // shows; the rows are W - 56 wide.
    readonly property real content_width: Math.max(scroll.width, 50) - (scroll.scroll_bar_shown ? 15 : 0)
    readonly property real row_width: content_width - 56
    readonly property alias scroll_host: scroll
    readonly property alias key_button: key_button

    readonly property string billing_note: Tr.t("个人 API 调用费用由对应服务商收取，与 Orvane 服务余额独立。",
                                                "Provider usage is billed separately and does not use your Orvane balance.")
    readonly property string api_key_title: Tr.t("API 密钥", "API key")
    // Also computed while signed out: the row is not drawn then but keeps the height it has
    // when signed in, so signing in or out never moves the rows below it.
    readonly property string api_key_state_text: {
        const state = Rules.key_state(w ? w.api_key_status_text : "", w ? w.service_rows : null, provider)
        return state === "saved" ? Tr.t("已保存到本机文件", "Saved on this device")
             : state === "run_only" ? Tr.t("仅本次运行可用 · 保存失败", "Available for this run only · save failed")
             : state === "configured" ? Tr.t("密钥已配置", "Key configured") : Tr.t("未配置密钥", "no key")
    }

    // The key button: the dialog opens with the stored Qwen workspace, for the meeting service.
    function open_api_key_dialog() {
        if (!w)
            return
        w.api_key_dialog_for_venue = false
        w.api_key_dialog_workspace = w.qwen_workspace
        w.api_key_dialog_open = true
    }

    ScrollHost {
        id: scroll
        objectName: "service_scroll"
        anchors.fill: parent
        bar_host_minimum_width: 50
        content_height: column.implicitHeight
        onValueChanged: {
            const voice = voice_loader.item
            if (voice)
                voice.report_anchor()
        }

        Column {
            id: column
            objectName: "service_column"
            x: 28
            width: root.row_width
            bottomPadding: 24
            // A row above the voice box that grows or shrinks (an open language list, a
            // message under the workspace field) moves the box: its list opens where it is now.
            onPositioningComplete: {
                const voice = voice_loader.item
                if (voice)
                    voice.report_anchor()
            }

            SettingsSection {
                width: column.width
                height: row_height
                compact: true
                title: Tr.t("翻译语言", "Languages")
            }
            Loader {
                objectName: "TranslationRoutesEditor"
                active: root.routes
                visible: active
                width: column.width
                sourceComponent: TranslationRoutesEditor {
                    window: root.w
                }
            }
            Loader {
                objectName: "MyLanguagePicker"
                active: !root.routes
                visible: active
                width: column.width
                sourceComponent: MyLanguagePicker {
                    window: root.w
                }
            }
            Loader {
                objectName: "TheirLanguagePicker"
                active: !root.routes
                visible: active
                width: column.width
                sourceComponent: TheirLanguagePicker {
                    window: root.w
                }
            }
            Loader {
                objectName: "LanguageRouteSummary"
                active: !root.routes
                visible: active
                width: column.width
                sourceComponent: LanguageRouteSummary {
                    window: root.w
                }
            }

            SettingsSection {
                width: column.width
                height: row_height
                title: Tr.t("翻译服务", "Translation service")
            }
            Item {
                objectName: "billing_note_row"
                width: column.width
                height: Rules.note_row_height(root.billing_note === "" ? 0 : note.implicitHeight)
                BodyText {
                    id: note
                    objectName: "billing_note"
                    visible: root.billing_note !== ""
                    y: 12
                    width: parent.width
                    height: implicitHeight
                    text: root.billing_note
                    font_size: Theme.length_12
                    wrap: Text.WordWrap
                    color: Theme.muted_color
                }
            }
            Repeater {
                objectName: "service_rows"
                model: root.signed_in && root.w ? root.w.service_order : []
                ServiceKeyStatusList {
                    required property int modelData
                    width: column.width
                    window: root.w
                    service: modelData
                }
            }
            Loader {
                objectName: "ServiceChangeLockedNotice"
                active: !!root.w && root.w.translating
                visible: active
                width: column.width
                sourceComponent: ServiceChangeLockedNotice {}
            }
            Loader {
                objectName: "ServiceSettingsHeading"
                active: root.signed_in
                visible: active
                width: column.width
                sourceComponent: ServiceSettingsHeading {
                    window: root.w
                }
            }
            // The key row keeps its place while signed out (a Column gives an invisible child no
            // room, so the row stays and only its content hides): drawn and usable only when
            // signed in.
            Item {
                id: key_row
                objectName: "api_key_row"
                readonly property real button_width: key_label_measure.implicitWidth + 26
                readonly property real text_width: Math.max(width - button_width - 16, 0)
                width: column.width
                height: root.api_key_state_text === "" ? 55 : Rules.text_row_height(key_state.implicitHeight, 30, 1)

                Item {
                    objectName: "api_key_content"
                    width: key_row.width
                    height: key_row.height
                    visible: root.signed_in

                    Rectangle {
                        objectName: "divider"
                        y: key_row.height - 1
                        width: key_row.width
                        height: 1
                        color: Theme.border_color
                    }
                    BodyText {
                        objectName: "api_key_title"
                        y: 12
                        width: key_row.text_width
                        height: 21
                        text: root.api_key_title
                        font_size: Theme.length_14
                        overflow: Text.ElideRight
                        color: Theme.text_color
                    }
                    BodyText {
                        id: key_state
                        objectName: "api_key_state"
                        visible: root.api_key_state_text !== ""
                        y: 35
                        width: key_row.text_width
                        height: implicitHeight
                        text: root.api_key_state_text
                        font_size: Theme.length_12
                        wrap: Text.WordWrap
                        color: Theme.muted_color
                    }
                    Text {
                        id: key_label_measure
                        visible: false
                        text: key_button.text
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                    Button {
                        id: key_button
                        objectName: "api_key_button"
                        x: key_row.width - key_row.button_width
                        y: (key_row.height - 1 - 30) / 2
                        width: key_row.button_width
                        height: 30
                        kind: "secondary"
                        enabled: root.signed_in
                        opens: true
                        text: root.w && Rules.entry(root.w.service_rows, root.provider) === true
                              ? Tr.t("更换密钥", "Replace key") : Tr.t("设置密钥", "Set key")
                        onClicked: root.open_api_key_dialog()
                    }
                }
            }
            Loader {
                objectName: "QwenWorkspaceField"
                active: root.signed_in && Rules.near(root.provider, 3)
                visible: active
                width: column.width
                sourceComponent: QwenWorkspaceField {
                    window: root.w
                }
            }
            Loader {
                objectName: "ApiKeyGuideCard"
                active: root.signed_in && root.doubao_or_qwen
                visible: active
                width: column.width
                sourceComponent: ApiKeyGuideCard {
                    window: root.w
                }
            }
            Loader {
                id: voice_loader
                objectName: "TranslationVoicePicker"
                active: root.doubao_or_qwen
                visible: active
                width: column.width
                sourceComponent: TranslationVoicePicker {
                    window: root.w
                    onKey_button_wanted: key_button.forceActiveFocus(Qt.TabFocusReason)
                }
            }
            Loader {
                objectName: "ServiceVoiceNoticeLine"
                active: !!root.w && root.w.voice_selection_notice_text !== ""
                visible: active
                width: column.width
                sourceComponent: ServiceVoiceNoticeLine {
                    window: root.w
                }
            }
            Item {
                objectName: "key_storage_row"
                width: column.width
                height: Math.max(storage_note.implicitHeight, 14) + 16
                Private.Glyph {
                    objectName: "shield"
                    y: 16 + (Math.max(storage_note.implicitHeight, 14) - 14) / 2
                    width: 14
                    height: 14
                    path_data: "M 12 3 L 5 6 L 5 12 C 5 16.5 8 19.5 12 21 C 16 19.5 19 16.5 19 12 L 19 6 Z"
                    color: Theme.muted_color
                }
                BodyText {
                    id: storage_note
                    objectName: "key_storage_note"
                    x: 22
                    y: 16
                    width: Math.max(parent.width - 22, 0)
                    height: implicitHeight
                    // This build seals keys with AES-256-GCM under a per-user key file.
                    text: Platform.windows
                          ? Tr.t("在此保存的密钥经 AES-256-GCM 加密（密钥文件仅限当前用户），不会写入 settings.toml。",
                                 "Keys saved here are encrypted with AES-256-GCM and a per-user key file, never written to settings.toml.")
                          : Tr.t("在此保存的密钥写入本机私有文件（权限 0600），不会写入 settings.toml。",
                                 "Keys saved here go to a private local file (mode 0600), never settings.toml.")
                    font_size: Theme.length_12
                    wrap: Text.WordWrap
                    color: Theme.muted_color
                }
            }
        }
    }
}

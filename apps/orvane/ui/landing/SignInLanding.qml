// The page a signed-out user sees: a header with the logo and the interface-language button, a
// hero column that plays a scripted two-way interpretation demo, and a column to sign in with
// Google or with a phone number and an SMS code (or a notice while a saved login is restored).
// It draws in a fixed light palette whatever the theme, follows the window's `english_ui` at
// once, and keeps everything typed (and the demo's paused state) in the main window, so a new
// page shows the same values. Both columns shrink uniformly to fit a low window.
import QtQuick
import QtQuick.Layouts
import Orvane.Ui
import "../private" as Private
import "landing.js" as Landing

Rectangle {
    id: root

    // The main window.
    property var window: null

    // ---- Inputs from the main window (false, 0 or "" without one) ----
    readonly property real window_width: window ? window.width : 0
    readonly property real window_height: window ? window.height : 0
    readonly property bool english_ui: window ? window.english_ui : false
    readonly property bool google_sign_in_offered: window ? window.google_sign_in_offered : false
    readonly property bool google_sign_in_busy: window ? window.google_sign_in_busy : false
    readonly property bool sms_sign_in_offered: window ? window.sms_sign_in_offered : false
    readonly property bool sms_busy: window ? window.sms_busy : false
    readonly property int resend_countdown: window ? window.sms_resend_seconds : 0
    readonly property bool restoring_session: window ? window.sign_in_restoring : false
    readonly property string account_status_display: window ? window.account_status_display_text : ""
    readonly property string sms_status_display: window ? window.sms_status_display_text : ""

    // ---- Demo state ----
    // Kept in the main window, so a paused demo stays paused on the next page.
    readonly property bool demo_playing: window ? window.sign_in_demo_playing : false
    property bool demo_in_person: false
    property int demo_step: 0
    readonly property alias demo_timer: demo_timer

    // ---- Metrics ----
    readonly property var metrics: Landing.metrics(window_width, window_height, english_ui)
    readonly property real header_height: metrics.header_height
    readonly property real content_padding: metrics.content_padding
    readonly property real content_height: metrics.content_height
    readonly property real hero_column_width: metrics.hero_column_width
    readonly property real hero_width: metrics.hero_width
    readonly property real sign_in_column_width: metrics.sign_in_column_width
    readonly property real sign_in_panel_width: metrics.sign_in_panel_width
    readonly property real language_button_width: metrics.language_button_width
    readonly property real meetings_tab_width: metrics.tab_width
    readonly property real in_person_tab_width: metrics.tab_width
    readonly property real dialogue_height: first_column.content_height + 16 + second_column.content_height
    readonly property real headline_block_height: Landing.headline_block_height(headline_first.height,
                                                                                 headline_second.height, tagline.height)
    readonly property real hero_natural_height: Landing.hero_natural_height(headline_block_height, dialogue_height)
    readonly property real hero_scale: Landing.hero_scale(content_height, hero_natural_height)
    readonly property real sign_in_column_natural_height: Landing.sign_in_column_natural_height(footer.y, footnote.height)
    readonly property real sign_in_column_scale: Landing.fit_scale(content_height, sign_in_column_natural_height)

    // ---- Sign-in column state ----
    readonly property bool sign_in_busy: Landing.sign_in_busy(google_sign_in_busy, sms_busy, restoring_session)
    readonly property bool google_button_enabled: google_sign_in_offered && !sign_in_busy
    readonly property bool send_code_enabled: sms_sign_in_offered && !sign_in_busy && resend_countdown < 1
    readonly property bool verify_enabled: sms_sign_in_offered && !sign_in_busy
    readonly property real cancel_row_height: Landing.cancel_row_height(google_sign_in_busy, sms_busy)
    // The service's sign-in methods could not be loaded: the status line says why and the row
    // below it asks again.
    readonly property bool retry_sign_in_methods_offered: window !== null
        && Landing.retry_sign_in_methods_offered(window.account_status_text, window.sms_status_text, sign_in_busy)
    readonly property real action_row_height: Landing.action_row_height(cancel_row_height, retry_sign_in_methods_offered)
    readonly property real send_code_width: Landing.send_code_width(resend_countdown, english_ui)
    // The window's notice line is not drawn while this page covers the window: what it says
    // (a key store this run cannot use, say) follows the sign-in's own status here, unless it
    // says the same (a lost sign-in is told in both), which is then said once.
    readonly property string notice_display: window && window.notice_display_text ? window.notice_display_text : ""
    readonly property string own_status_display: sms_status_display !== "" ? sms_status_display : account_status_display
    readonly property string status_line_text: [own_status_display, notice_display === own_status_display ? "" : notice_display]
                                               .filter((line) => line !== "").join("\n")

    // ---- Texts ----
    readonly property string language_button_text: english_ui ? "简体中文" : "English"
    readonly property string meetings_tab_text: tr("会议翻译", "Meetings")
    readonly property string in_person_tab_text: tr("会场口译", "In person")
    readonly property string demo_toggle_text: demo_playing ? tr("暂停演示", "Pause demo") : tr("继续演示", "Resume demo")
    readonly property string demo_toggle_icon: demo_playing ? "pause" : "play"
    readonly property string demo_you_text: tr("你 · 中文", "You · 中文")
    readonly property string demo_partner_text: tr("对方 · English", "Partner · English")
    readonly property string demo_receiving_text: tr("正在接收语音…", "Receiving speech…")
    readonly property string demo_translating_text: tr("正在翻译…", "Translating…")
    readonly property string demo_delivered_text: tr("已传达", "Delivered")
    readonly property string demo_ready_text: tr("译文已就绪", "Translation ready")
    readonly property string google_button_text: tr("使用 Google 账号继续", "Continue with Google")
    readonly property string send_code_button_text: Landing.send_code_text(resend_countdown, english_ui)
    readonly property string sign_in_button_text: sms_busy ? tr("正在验证…", "Verifying…") : tr("登录", "Sign in")
    readonly property string cancel_sign_in_text: tr("取消登录", "Cancel sign-in")
    readonly property string retry_sign_in_methods_text: tr("重试", "Try again")
    readonly property var demo_sentences: Landing.sentences(demo_in_person)

    // The page's text in the interface language it shows.
    function tr(zh, en) {
        return english_ui ? en : zh
    }

    // ---- Actions that reach the main window ----
    function switch_language() {
        if (!window)
            return
        window.english_ui = !window.english_ui
        window.set_ui_language(window.english_ui)
    }
    function start_google() {
        if (!window)
            return
        window.sms_status_text = ""
        window.start_google_sign_in()
    }
    function send_code() {
        if (!window)
            return
        window.account_status_text = ""
        window.send_sign_in_sms_code()
    }
    function verify_code() {
        if (!window)
            return
        window.account_status_text = ""
        window.verify_sign_in_sms_code()
    }
    function cancel_sign_in() {
        if (window)
            window.cancel_sign_in()
    }
    function retry_sign_in_methods() {
        Landing.retry_sign_in_methods(window)
    }

    // ---- The demo's own actions ----
    function show_meetings_demo() {
        demo_in_person = false
        demo_step = 0
    }
    function show_in_person_demo() {
        demo_in_person = true
        demo_step = 0
    }
    function toggle_demo_playing() {
        if (window)
            window.sign_in_demo_playing = !demo_playing
    }
    function advance_demo_step() {
        demo_step = Landing.advance_step(demo_step)
    }

    // The values a transcript column shows for the current step.
    function column_status(partner) {
        switch (Landing.column_phase(demo_playing, demo_step, partner)) {
        case 0: return demo_receiving_text
        case 1: return demo_translating_text
        case 2: return demo_delivered_text
        default: return demo_ready_text
        }
    }
    function column_translation(partner) {
        if (Landing.column_in_progress(demo_playing, demo_step, partner))
            return Landing.mod(demo_step, 3) === 0 ? demo_receiving_text : demo_translating_text
        return partner ? demo_sentences.second_translation : demo_sentences.first_translation
    }

    color: Theme.landing_page_color

    Timer {
        id: demo_timer
        interval: 1800
        repeat: true
        running: root.demo_playing
        onTriggered: root.advance_demo_step()
    }

    // ---- Header ----
    Item {
        objectName: "header"
        x: root.metrics.header_x
        width: root.metrics.header_width
        height: root.header_height

        AppLogo {
            x: root.metrics.logo_x
            y: (root.header_height - 36) / 2
            size: 36
        }
        ConversationText {
            objectName: "wordmark"
            x: root.metrics.wordmark_x
            width: root.metrics.header_width - x
            height: root.header_height
            text: "Orvane"
            font_size: 24
            strong: true
            letter_spacing: -0.8
            vertical_alignment: Text.AlignVCenter
        }
        Rectangle {
            x: root.metrics.header_divider_x
            y: (root.header_height - 19.2) / 2
            width: 1
            height: 19.2
            color: Theme.landing_rule_color
        }
        ConversationText {
            objectName: "product_label"
            x: root.metrics.product_label_x
            width: root.metrics.header_width - x
            height: root.header_height
            text: "LIVE TRANSLATION"
            font_size: 12
            letter_spacing: 1.5
            color: Theme.landing_muted_color
            vertical_alignment: Text.AlignVCenter
        }
        LandingActionButton {
            objectName: "language_button"
            x: root.metrics.language_button_x
            y: (root.header_height - 44) / 2
            width: root.language_button_width
            height: 44
            icon: "globe"
            label: root.language_button_text
            label_size: 14
            onActivated: root.switch_language()
        }
    }

    // ---- Hero: kicker, headline, tagline, the demo card and the feature labels ----
    Item {
        id: hero
        objectName: "hero"
        x: root.metrics.hero_x
        y: root.header_height + 8 + (root.content_height - (root.hero_natural_height + Landing.hero_tail_height) * root.hero_scale) / 2
        width: root.hero_column_width
        height: root.hero_natural_height + Landing.hero_tail_height
        transform: Scale { xScale: root.hero_scale; yScale: root.hero_scale }

        Rectangle {
            y: 18
            width: 6
            height: 6
            radius: 3
            color: Theme.landing_accent_color
        }
        ConversationText {
            x: 14
            y: 12
            width: root.hero_width - 14
            text: "VOICE CONNECTS US"
            font_family: Theme.mono_font_family
            font_size: 12
            letter_spacing: 1.5
            line_height: 18
            color: Theme.landing_accent_dark_color
        }
        ConversationText {
            id: headline_first
            objectName: "headline_first"
            y: 44
            width: root.hero_width
            text: root.tr("语言不同，", "Different languages.")
            font_size: root.metrics.headline_size
            strong: true
            letter_spacing: -1.5
            line_height: 1.3 * font_size
        }
        ConversationText {
            id: headline_second
            objectName: "headline_second"
            y: 44 + headline_first.height
            width: root.hero_width
            text: root.tr("对话依然自然。", "One conversation.")
            font_size: root.metrics.headline_size
            strong: true
            letter_spacing: -1.5
            line_height: 1.3 * font_size
            color: Theme.landing_accent_color
        }
        ConversationText {
            id: tagline
            objectName: "tagline"
            y: 44 + headline_first.height + headline_second.height + 12
            width: Math.min(root.hero_width, 410.6)
            text: root.tr("让每一句话，都被彼此听懂。\n从线上会议到面对面交流，双向翻译随你开口。",
                          "Make every word understood.\nTwo-way translation, from meetings to in-person conversations.")
            font_size: root.metrics.tagline_size
            line_height: root.metrics.tagline_line_height
            color: Theme.landing_muted_color
            wrap: true
        }

        Item {
            id: card_box
            y: root.headline_block_height
            width: root.hero_width
            height: root.dialogue_height + Landing.card_fixed_height

            Private.Shadow {
                corner_radius: 16
                blur: 48
                offset_y: 16
                light_color: Theme.landing_card_shadow_color
                dark_color: Theme.landing_card_shadow_color
            }

            Rectangle {
                id: card
                objectName: "demo_card"
                anchors.fill: parent
                radius: 16
                color: Theme.landing_surface_color
                border.width: 1
                border.color: Theme.landing_rule_color
                clip: true

                // Tab row: the two scenarios and the pause/resume button.
                Item {
                    objectName: "tab_row"
                    x: 1
                    y: 1
                    width: root.hero_width - 2
                    height: 57

                    LandingActionButton {
                        objectName: "meetings_tab"
                        x: root.metrics.tab_inset
                        y: 6
                        width: root.meetings_tab_width
                        height: 44
                        label: root.meetings_tab_text
                        label_size: root.metrics.tab_label_size
                        label_strong: !root.demo_in_person
                        label_color: root.demo_in_person ? Theme.landing_text_color : Theme.landing_accent_dark_color
                        idle_color: root.demo_in_person ? Theme.transparent_color : Theme.landing_selected_color
                        hover_color: root.demo_in_person ? Theme.landing_hover_color : Theme.landing_selected_color
                        onActivated: root.show_meetings_demo()
                    }
                    LandingActionButton {
                        objectName: "in_person_tab"
                        x: root.metrics.in_person_tab_x
                        y: 6
                        width: root.in_person_tab_width
                        height: 44
                        label: root.in_person_tab_text
                        label_size: root.metrics.tab_label_size
                        label_strong: root.demo_in_person
                        label_color: root.demo_in_person ? Theme.landing_accent_dark_color : Theme.landing_text_color
                        idle_color: root.demo_in_person ? Theme.landing_selected_color : Theme.transparent_color
                        hover_color: root.demo_in_person ? Theme.landing_selected_color : Theme.landing_hover_color
                        onActivated: root.show_in_person_demo()
                    }
                    LandingActionButton {
                        objectName: "demo_toggle"
                        x: root.metrics.demo_toggle_x
                        y: 6
                        width: 36
                        height: 44
                        icon: root.demo_toggle_icon
                        accessible_label: root.demo_toggle_text
                        onActivated: root.toggle_demo_playing()
                    }
                    Rectangle {
                        y: 56
                        width: root.hero_width - 2
                        height: 1
                        color: Theme.landing_rule_color
                    }
                }

                // The stage: the two speakers around the logo tile, then the two turns.
                Rectangle {
                    objectName: "stage"
                    x: 1
                    y: 58
                    width: root.hero_width - 2
                    height: root.dialogue_height + 143.4
                    color: Theme.landing_stage_color

                    Item {
                        objectName: "speakers"
                        x: 16
                        y: 16
                        width: root.hero_width - 34
                        height: 99.4

                        DemoSpeakerPanel {
                            objectName: "first_speaker"
                            width: root.metrics.demo_panel_width
                            active: Landing.panel_active(root.demo_playing, root.demo_step, false)
                            label: root.demo_you_text
                            step: root.demo_step
                            partner: false
                        }
                        Item {
                            objectName: "logo_group"
                            x: root.metrics.demo_logo_x
                            y: root.metrics.demo_logo_y
                            width: root.metrics.demo_logo_size
                            height: root.metrics.demo_logo_size + 21

                            Item {
                                width: root.metrics.demo_logo_size
                                height: root.metrics.demo_logo_size
                                Private.Shadow {
                                    corner_radius: 16
                                    blur: 24
                                    offset_y: 8
                                    light_color: Theme.landing_tile_shadow_color
                                    dark_color: Theme.landing_tile_shadow_color
                                }
                            }
                            Rectangle {
                                width: root.metrics.demo_logo_size
                                height: root.metrics.demo_logo_size
                                radius: 16
                                color: Theme.landing_surface_color
                                border.width: 1
                                border.color: Theme.landing_tile_border_color
                                AppLogo {
                                    x: root.metrics.demo_logo_inset
                                    y: root.metrics.demo_logo_inset
                                    size: 36
                                }
                            }
                            ConversationText {
                                y: root.metrics.demo_logo_size + 8
                                width: root.metrics.demo_logo_size
                                text: "ORVANE"
                                font_family: Theme.mono_font_family
                                font_size: 11
                                line_height: 13
                                letter_spacing: 1
                                color: Theme.landing_accent_dark_color
                                horizontal_alignment: Text.AlignHCenter
                            }
                        }
                        DemoSpeakerPanel {
                            objectName: "partner_speaker"
                            x: (root.hero_width - 34 + root.metrics.demo_logo_size) / 2 + root.metrics.demo_panel_gap
                            width: root.metrics.demo_panel_width
                            active: Landing.panel_active(root.demo_playing, root.demo_step, true)
                            label: root.demo_partner_text
                            step: root.demo_step
                            partner: true
                        }
                    }

                    Item {
                        objectName: "transcripts"
                        x: 16
                        y: 127.4
                        width: root.hero_width - 34
                        height: root.dialogue_height

                        DemoTranscriptColumn {
                            id: first_column
                            objectName: "first_column"
                            width: parent.width
                            speaker_label: root.demo_you_text
                            partner: false
                            in_progress: Landing.column_in_progress(root.demo_playing, root.demo_step, false)
                            spoken_text: root.demo_sentences.first
                            status_text: root.column_status(false)
                            translated_text: root.column_translation(false)
                        }
                        DemoTranscriptColumn {
                            id: second_column
                            objectName: "second_column"
                            y: first_column.content_height + 16
                            width: parent.width
                            speaker_label: root.demo_partner_text
                            partner: true
                            in_progress: Landing.column_in_progress(root.demo_playing, root.demo_step, true)
                            spoken_text: root.demo_sentences.second
                            status_text: root.column_status(true)
                            translated_text: root.column_translation(true)
                        }
                    }
                }
                Rectangle {
                    x: 1
                    y: 58 + root.dialogue_height + 143.4
                    width: root.hero_width - 2
                    height: 1
                    color: Theme.landing_rule_color
                }

                // How it works, then the DEMO badge at the far end on wider windows.
                RowLayout {
                    objectName: "steps_row"
                    x: root.metrics.steps_row_x
                    y: 58 + root.dialogue_height + 143.4 + 1
                    width: root.metrics.steps_row_width
                    height: 43.2
                    spacing: 12

                    Repeater {
                        model: 3
                        HowItWorksStep {
                            objectName: "step_" + index
                            Layout.preferredWidth: implicitWidth
                            Layout.preferredHeight: 43.2
                            current: Landing.step_current(root.demo_playing, root.demo_step, index)
                            english_ui: root.english_ui
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Loader {
                        objectName: "demo_badge"
                        active: root.metrics.show_demo_badge
                        visible: active
                        Layout.preferredHeight: 43.2
                        sourceComponent: ConversationText {
                            height: 43.2
                            text: "DEMO"
                            font_family: Theme.mono_font_family
                            font_size: 10
                            letter_spacing: 1
                            color: Theme.landing_muted_color
                            vertical_alignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }

        // What the demo shows, under the card.
        Row {
            objectName: "feature_labels"
            y: root.hero_natural_height
            height: 22.4
            spacing: root.metrics.feature_spacing

            Repeater {
                model: [["voice", "双向语音翻译", "Two-way voice translation"],
                        ["caption", "原文译文同步", "Original + translation"]]
                Row {
                    required property var modelData
                    spacing: 8
                    LandingIcon {
                        y: 3.2
                        width: 16
                        height: 16
                        icon: modelData[0]
                    }
                    ConversationText {
                        text: root.tr(modelData[1], modelData[2])
                        font_size: 14
                        line_height: 22.4
                        color: Theme.landing_muted_color
                    }
                }
            }
        }
    }

    // ---- Sign-in column ----
    Item {
        objectName: "sign_in_column"
        x: root.metrics.sign_in_column_x
        y: root.header_height + 8
        width: root.sign_in_column_width
        height: root.content_height

        Rectangle {
            width: 1
            height: parent.height
            color: Theme.landing_rule_color
        }

        Loader {
            id: restore_notice
            objectName: "SessionRestoreNotice"
            active: root.restoring_session
            x: root.metrics.sign_in_column_inset + 1
            y: item ? (root.content_height - item.height) / 2 : 0
            width: root.sign_in_column_width - root.metrics.sign_in_column_inset - 1
            sourceComponent: ConversationText {
                width: parent ? parent.width : 0
                text: root.tr("正在恢复登录状态…", "Restoring your session…")
                color: Theme.landing_muted_color
                horizontal_alignment: Text.AlignHCenter
            }
        }

        // Why the restore takes longer (the account service does not answer and the check is
        // tried again): the account status line, under the notice while it is not empty.
        Loader {
            objectName: "SessionRestoreReason"
            active: root.restoring_session && root.account_status_display !== ""
            x: restore_notice.x
            y: restore_notice.item ? restore_notice.y + restore_notice.item.height + 8 : 0
            width: restore_notice.width
            sourceComponent: ConversationText {
                width: parent ? parent.width : 0
                text: root.account_status_display
                font_size: 14
                wrap: true
                color: Theme.landing_muted_color
                horizontal_alignment: Text.AlignHCenter
            }
        }

        Item {
            id: form
            objectName: "sign_in_form"
            visible: !root.restoring_session
            x: root.metrics.sign_in_panel_x
            y: (root.content_height - root.sign_in_column_natural_height * root.sign_in_column_scale) / 2
            width: root.sign_in_panel_width
            height: root.sign_in_column_natural_height
            transform: Scale { xScale: root.sign_in_column_scale; yScale: root.sign_in_column_scale }

            ConversationText {
                width: form.width
                text: "YOUR NEXT CONVERSATION"
                font_family: Theme.mono_font_family
                font_size: 12
                letter_spacing: 2
                line_height: 18
                color: Theme.landing_muted_color
            }
            ConversationText {
                y: 30
                width: form.width
                text: root.tr("欢迎使用 Orvane", "Welcome to Orvane")
                font_size: 32
                strong: true
                letter_spacing: -0.8
                line_height: 44.8
            }
            ConversationText {
                y: 82.8
                width: form.width
                text: root.tr("登录，开启跨语言对话。", "Sign in. Start a conversation.")
                color: Theme.landing_muted_color
            }
            LandingActionButton {
                objectName: "google_button"
                y: 128.4
                width: form.width
                height: 56
                enabled: root.google_button_enabled
                mark: "G"
                label: root.google_button_text
                label_strong: true
                trailing_icon: "arrow"
                spacing: 12
                idle_color: Theme.landing_surface_color
                hover_color: Theme.landing_page_color
                border_width: 1
                onActivated: root.start_google()
            }
            LandingIcon {
                y: 198.4
                width: 16
                height: 16
                icon: "shield"
            }
            ConversationText {
                id: browser_note
                objectName: "browser_note"
                x: 24
                y: 196.4
                width: form.width - 24
                text: root.tr("将在系统浏览器中安全登录，Orvane 不获取你的 Google 密码。",
                              "Sign in securely in your system browser. Orvane never receives your Google password.")
                font_size: 12
                color: Theme.landing_muted_color
                wrap: true
            }

            RowLayout {
                objectName: "phone_divider"
                y: browser_note.height + 196.4 + 16
                width: form.width
                height: 19.2
                spacing: 16
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 19.2
                    Rectangle { y: 9; width: parent.width; height: 1; color: Theme.landing_rule_color }
                }
                ConversationText {
                    Layout.preferredHeight: 19.2
                    Layout.preferredWidth: implicitWidth
                    height: 19.2
                    text: root.tr("或使用手机号", "or use your phone")
                    font_size: 12
                    color: Theme.landing_muted_color
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 19.2
                    Rectangle { y: 9; width: parent.width; height: 1; color: Theme.landing_rule_color }
                }
            }

            Item {
                id: phone_row
                objectName: "phone_row"
                y: browser_note.height + 196.4 + 16 + 19.2 + 16
                width: form.width
                height: 78.4

                ConversationText {
                    text: root.tr("手机号", "Phone number")
                    font_size: 14
                    strong: true
                }
                LandingTextField {
                    objectName: "prefix_field"
                    y: 30.4
                    width: 80
                    text: root.window ? root.window.phone_prefix_input : ""
                    editable: root.verify_enabled
                    accessible_label: root.tr("国家或地区区号", "Country calling code")
                    onEdited: (value) => { if (root.window) root.window.phone_prefix_input = value }
                }
                LandingTextField {
                    objectName: "number_field"
                    x: 88
                    y: 30.4
                    width: form.width - 88
                    text: root.window ? root.window.phone_number_input : ""
                    editable: root.verify_enabled
                    accessible_label: root.tr("手机号", "Phone number")
                    placeholder: root.tr("请输入手机号", "Enter phone number")
                    onEdited: (value) => { if (root.window) root.window.phone_number_input = value }
                }
            }

            Item {
                id: code_row
                objectName: "code_row"
                y: phone_row.y + 78.4 + 16
                width: form.width
                height: 78.4

                ConversationText {
                    text: root.tr("验证码", "Verification code")
                    font_size: 14
                    strong: true
                }
                LandingTextField {
                    objectName: "code_field"
                    y: 30.4
                    width: form.width - root.send_code_width - 8
                    text: root.window ? root.window.sms_code_input : ""
                    editable: root.verify_enabled
                    accessible_label: root.tr("验证码", "Verification code")
                    placeholder: root.tr("6 位验证码", "6-digit code")
                    onEdited: (value) => { if (root.window) root.window.sms_code_input = value }
                    onAccepted: root.verify_code()
                }
                LandingActionButton {
                    objectName: "send_code_button"
                    x: form.width - root.send_code_width
                    y: 30.4
                    width: root.send_code_width
                    height: 48
                    enabled: root.send_code_enabled
                    label: root.send_code_button_text
                    label_size: 14
                    label_strong: true
                    label_color: Theme.landing_accent_dark_color
                    idle_color: Theme.landing_page_color
                    hover_color: Theme.landing_selected_color
                    border_width: 1
                    border_color: Theme.landing_rule_color
                    onActivated: root.send_code()
                }
            }

            LandingActionButton {
                id: sign_in_button
                objectName: "sign_in_button"
                y: code_row.y + 78.4 + 16
                width: form.width
                height: 50
                enabled: root.verify_enabled
                label: root.sign_in_button_text
                label_strong: true
                label_color: Theme.landing_surface_color
                idle_color: Theme.landing_accent_color
                hover_color: Theme.landing_accent_hover_color
                border_width: 1
                border_color: Theme.landing_accent_color
                onActivated: root.verify_code()
            }
            ConversationText {
                id: carrier_note
                objectName: "carrier_note"
                y: sign_in_button.y + 50 + 12
                width: form.width
                text: root.tr("验证码短信可能产生运营商费用", "Your carrier may charge for verification messages.")
                font_size: 12
                color: Theme.landing_muted_color
                wrap: true
            }
            ConversationText {
                id: status_line
                objectName: "sign_in_status_line"
                y: Landing.status_line_y(carrier_note.y + carrier_note.height)
                width: form.width
                height: root.status_line_text === "" ? 0 : implicitHeight
                visible: root.status_line_text !== ""
                text: root.status_line_text
                font_size: 14
                color: Theme.landing_accent_dark_color
                wrap: true
            }
            LandingActionButton {
                objectName: "cancel_button"
                y: Landing.cancel_row_y(carrier_note.y + carrier_note.height, status_line.height)
                width: form.width
                height: root.cancel_row_height
                visible: root.cancel_row_height > 0
                label: root.cancel_sign_in_text
                label_size: 14
                onActivated: root.cancel_sign_in()
            }
            LandingActionButton {
                objectName: "retry_sign_in_methods_button"
                y: Landing.cancel_row_y(carrier_note.y + carrier_note.height, status_line.height)
                width: form.width
                height: 44
                visible: root.cancel_row_height === 0 && root.retry_sign_in_methods_offered
                label: root.retry_sign_in_methods_text
                label_size: 14
                label_strong: true
                label_color: Theme.landing_accent_dark_color
                idle_color: Theme.landing_page_color
                hover_color: Theme.landing_selected_color
                border_width: 1
                border_color: Theme.landing_rule_color
                onActivated: root.retry_sign_in_methods()
            }
            Item {
                id: footer
                objectName: "footer"
                y: Landing.footer_y(carrier_note.y + carrier_note.height, status_line.height, root.action_row_height)
                width: form.width
                height: footnote.height + 17

                Rectangle {
                    width: form.width
                    height: 1
                    color: Theme.landing_rule_color
                }
                LandingIcon {
                    y: 19
                    width: 16
                    height: 16
                    icon: "shield"
                }
                ConversationText {
                    id: footnote
                    x: 24
                    y: 17
                    width: form.width - 24
                    text: root.tr("安全登录 · Google 或手机验证码", "Secure sign-in · Google or phone verification")
                    font_size: 12
                    color: Theme.landing_muted_color
                    wrap: true
                }
            }
        }
    }
}

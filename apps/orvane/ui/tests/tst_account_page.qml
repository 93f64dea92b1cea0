import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1000
    height: 1600

    TestCase {
        name: "AccountPage"
        when: windowShown

        readonly property var all_pieces: [
            "AccountHeaderCard", "AccountSignInCard", "SignInMethodsHeading", "GoogleAccountRow", "PhoneNumberRow",
            "BalanceSectionHeading", "BalanceCard", "ServiceModeHeading", "ServiceModeCard", "ApiUsageCard",
            "ServicesAndKeysCard", "AccountInformationHeading", "AccountIdRow", "SignOutCard",
            "PersonalApiUsageHeading", "ApiUsageScopeNote", "AccountSectionSpacer", "ApiUsageEmptyState",
            "UsageRecordList", "UsageRecordLimitNote", "ManagedServiceUsageHeading", "OnlineUsageCard",
            "RechargeLinkPanel", "AccountStatusNote"]

        Component {
            id: window_component
            SettingsFakeWindow {
                settings_tab: 3
            }
        }
        Component {
            id: page_component
            AccountPage {
                width: 578
                height: 1500
            }
        }
        Component {
            id: dialog_component
            SettingsDialog {
                width: scene.width
                height: scene.height
            }
        }
        Component {
            id: placeholder_component
            Item {}
        }
        Component {
            id: model_component
            ListModel {}
        }
        // Runtime texts come back bracketed, so a text localized twice shows two pairs.
        Component {
            id: localizer_component
            QtObject {
                function localize_text(text, english) { return "[" + text + "]" }
            }
        }

        function make_window(props) {
            return createTemporaryObject(window_component, scene, props || {})
        }
        function make_page(props, size) {
            const window = make_window(props)
            const page = createTemporaryObject(page_component, scene, Object.assign({window: window}, size || {}))
            // The column places its pieces when polished; clicks need the final positions.
            waitForItemPolished(findChild(page, "account_column"))
            return page
        }
        function piece(page, name) {
            const loader = findChild(page, name)
            verify(loader, name)
            return loader.active ? loader.item : null
        }
        function shown_pieces(page) {
            return all_pieces.filter((name) => findChild(page, name).active)
        }
        function records(count, detail) {
            const model = createTemporaryObject(model_component, scene)
            for (let i = 0; i < count; ++i)
                model.append({when: "2026-12-17 10:0" + (i % 10) + ":00 · Speak", title: "Qwen · 1.00 minutes · Provider confirmed",
                              tokens: (100 + i) + " Token", detail: detail || "qwen-live · 1.00 minutes\nInput: 1 · Output: 2\nInput audio: 1 / text: 0"})
            return model
        }
        function column_of(page) {
            const column = findChild(page, "account_column")
            waitForItemPolished(column)
            return column
        }
        // Clicks `item` once the column has placed what the last change created.
        function press(page, item) {
            waitForItemPolished(findChild(page, "account_column"))
            mouseClick(item)
        }
        function button_of(card) {
            return findChild(card, "action")
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
            RuntimeText.ready = false
            RuntimeText.localize_text_handler = null
        }

        // ---- Which pieces exist ----

        function test_pieces_of_each_state_data() {
            const signed_in_managed = ["AccountHeaderCard", "SignInMethodsHeading", "GoogleAccountRow", "PhoneNumberRow",
                                       "BalanceSectionHeading", "BalanceCard", "ServiceModeHeading", "ServiceModeCard",
                                       "ApiUsageCard", "AccountInformationHeading", "AccountIdRow", "SignOutCard"]
            const usage = ["PersonalApiUsageHeading", "ApiUsageScopeNote", "AccountSectionSpacer", "UsageRecordList",
                           "UsageRecordLimitNote", "ManagedServiceUsageHeading", "OnlineUsageCard"]
            const usage_empty = ["PersonalApiUsageHeading", "ApiUsageScopeNote", "AccountSectionSpacer",
                                 "ApiUsageEmptyState"].concat(usage.slice(3))
            return [
                {tag: "account view, signed out", props: {}, rows: 0, pieces: ["AccountHeaderCard", "AccountSignInCard"]},
                {tag: "account view, signed in, managed", props: {signed_in: true}, rows: 0, pieces: signed_in_managed},
                {tag: "account view, signed in, personal", props: {signed_in: true, managed_access: false}, rows: 0,
                 pieces: signed_in_managed.slice(0, 9).concat(["ServicesAndKeysCard"], signed_in_managed.slice(9))},
                {tag: "api usage, signed in, no records", props: {signed_in: true, settings_tab: 4}, rows: 0, pieces: usage_empty},
                {tag: "api usage, signed in, personal, records", props: {signed_in: true, managed_access: false, settings_tab: 4},
                 rows: 2, pieces: usage},
                {tag: "api usage, signed out", props: {settings_tab: 4}, rows: 0, pieces: ["AccountSignInCard"].concat(usage_empty)},
                {tag: "foot on the signed-in account view",
                 props: {signed_in: true, recharge_url: "https://pay.example/r", account_status_text: "x"}, rows: 0,
                 pieces: signed_in_managed.concat(["RechargeLinkPanel", "AccountStatusNote"])},
                {tag: "foot on the api usage view", props: {settings_tab: 4, recharge_url: "https://pay.example/r"}, rows: 1,
                 pieces: ["AccountSignInCard"].concat(usage, ["RechargeLinkPanel"])},
                {tag: "status alone, signed out", props: {account_status_text: "x"}, rows: 0,
                 pieces: ["AccountHeaderCard", "AccountSignInCard", "AccountStatusNote"]}
            ]
        }
        function test_pieces_of_each_state(data) {
            const props = Object.assign({}, data.props)
            if (data.rows > 0)
                props.history_records = records(data.rows)
            const page = make_page(props)
            compare(shown_pieces(page), data.pieces)
        }

        function test_pieces_follow_the_window() {
            const page = make_page({})
            const w = page.window
            w.signed_in = true
            compare(shown_pieces(page).length, 12)
            w.managed_access = false
            verify(piece(page, "ServicesAndKeysCard"))
            w.settings_tab = 4
            compare(piece(page, "ServicesAndKeysCard"), null)
            verify(piece(page, "ApiUsageEmptyState"))
            w.history_records = records(1)
            compare(piece(page, "ApiUsageEmptyState"), null)
            w.history_records.clear()
            verify(piece(page, "ApiUsageEmptyState"))
            w.signed_in = false
            compare(shown_pieces(page)[0], "AccountSignInCard")
        }

        // The column stacks what exists with no gaps and 24 px below; pieces keep 28 px from
        // both sides (card rows span the column and keep the margins inside).
        function test_column_stacks_the_pieces() {
            const page = make_page({signed_in: true, managed_access: false, recharge_url: "https://pay.example/r",
                                    account_status_text: "Status"})
            const column = column_of(page)
            let y = 0
            for (const name of shown_pieces(page)) {
                const loader = findChild(page, name)
                compare(loader.y, y, name)
                verify(loader.height > 0, name)
                y += loader.height
                const item = loader.item
                if (item instanceof AccountActionRow) {
                    compare([loader.x, loader.width], [0, 578], name)
                    compare(findChild(item, "title").mapToItem(column, 0, 0).x, 28, name)
                } else {
                    compare([loader.x, loader.width], [28, 522], name)
                }
            }
            compare(column.implicitHeight, y + 24)
            compare(page.scroll_host.content_height, y + 24)
        }

        // ---- The header ----

        function test_header_data() {
            return [
                {tag: "signed out, one-line hint", props: {}, lang: 0, title: "尚未登录", height: 80},
                {tag: "signed out, English hint on two lines", props: {}, title: "Not signed in", height: 2 * 18 + 56},
                {tag: "signed in, empty name", props: {signed_in: true, account_name: "", sign_in_methods_text: "Google"},
                 title: "", height: 80},
                // Signed in while the name is still the window's placeholder "未登录": no name,
                // in the English window and in the Chinese one.
                {tag: "signed in, placeholder name", props: {signed_in: true, account_name: "未登录"},
                 title: "", height: 80},
                {tag: "signed in, placeholder name, zh", props: {signed_in: true, account_name: "未登录"}, lang: 0,
                 title: "", height: 80},
                {tag: "signed in, three-line methods text",
                 props: {signed_in: true, account_name: "Ada", sign_in_methods_text: "Google\nPhone +1 555\nLinked today"},
                 title: "Ada", height: 3 * 18 + 56}
            ]
        }
        function test_header(data) {
            Tr.index = data.lang ?? 1
            const page = make_page(data.props)
            const header = piece(page, "AccountHeaderCard")
            compare(findChild(header, "title").text, data.title)
            compare(header.height, data.height)
            const badge = findChild(header, "badge")
            compare(badge.y, (data.height - 44) / 2)
            const hint = findChild(header, "hint")
            compare([hint.x, hint.y, hint.width], [74, 44, 522 - 90])
            if (!data.props.signed_in && Tr.index === 1)
                compare(hint.text, "Sign in with Google or a phone number to manage your account and balance.")
        }

        function test_header_and_empty_state_colours_data() {
            return [
                {tag: "light", dark: false, card: "#FAFAFA", tint: "#1A2F6FEB", title: "#111111", muted: "#6B6B6B"},
                {tag: "dark", dark: true, card: "#1F1F1F", tint: "#1A5A8CF0", title: "#ECECEC", muted: "#A1A1A1"}
            ]
        }
        function test_header_and_empty_state_colours(data) {
            Theme.dark = data.dark
            const page = make_page({})
            const header = piece(page, "AccountHeaderCard")
            compare(header.color, Qt.color(data.card))
            compare(findChild(header, "badge").color, Qt.color(data.tint))
            compare(findChild(header, "title").color, Qt.color(data.title))
            compare(findChild(header, "hint").color, Qt.color(data.muted))
            page.window.settings_tab = 4
            const empty = piece(page, "ApiUsageEmptyState")
            compare(empty.color, Qt.color(data.tint))
            compare(empty.height, 108)
            compare(findChild(empty, "title").color, Qt.color(data.title))
            compare(findChild(empty, "explanation").color, Qt.color(data.muted))
        }

        // ---- The cards ----

        // Heights at the dialog's widest page (cards 522 px): one description line is 65 px,
        // 66 with the divider; two lines 83 and 84; the balance line alone 55.
        function test_card_heights_data() {
            return [
                {tag: "zh, signed in", lang: 0, tab: 3, signed_in: true,
                 heights: {AccountHeaderCard: 80, GoogleAccountRow: 66, PhoneNumberRow: 65, BalanceCard: 55,
                           ServiceModeCard: 66, ApiUsageCard: 66, ServicesAndKeysCard: 66, AccountIdRow: 66, SignOutCard: 65}},
                {tag: "en, signed in", lang: 1, tab: 3, signed_in: true,
                 heights: {AccountHeaderCard: 80, GoogleAccountRow: 66, PhoneNumberRow: 65, BalanceCard: 55,
                           ServiceModeCard: 84, ApiUsageCard: 66, ServicesAndKeysCard: 66, AccountIdRow: 66, SignOutCard: 65}},
                {tag: "zh, signed out", lang: 0, tab: 3, signed_in: false, heights: {AccountHeaderCard: 80, AccountSignInCard: 65}},
                {tag: "en, api usage, signed out", lang: 1, tab: 4, signed_in: false,
                 heights: {AccountSignInCard: 65, ApiUsageEmptyState: 108, OnlineUsageCard: 83}}
            ]
        }
        function test_card_heights(data) {
            Tr.index = data.lang
            const page = make_page({settings_tab: data.tab, signed_in: data.signed_in, managed_access: false,
                                    account_id: "acc-42", sign_in_methods_text: "Google"})
            const heights = {}
            for (const name of Object.keys(data.heights))
                heights[name] = piece(page, name).height
            compare(heights, data.heights)
        }

        function test_sign_in_methods_rows() {
            Tr.index = 1
            const page = make_page({signed_in: true, google_linked: true, sms_busy: true})
            const google = piece(page, "GoogleAccountRow")
            const google_button = button_of(google)
            compare([google_button.text, google_button.kind, google_button.width, google_button.enabled],
                    ["Linked", "ghost", 76, false])
            compare(findChild(google, "description").text, "Linked. Use Google to sign in to this account.")
            const phone = piece(page, "PhoneNumberRow")
            const phone_button = button_of(phone)
            compare([phone_button.text, phone_button.kind, phone_button.width, phone_button.enabled],
                    ["Link", "secondary", 96, false])
            // The Button's dimming layer.
            compare(phone_button.children[0].opacity, 0.45)
            // The linked row's texts are 20 px wider than the unlinked one's.
            compare(findChild(google, "title").width - findChild(phone, "title").width, 20)
            compare(findChild(google, "divider").visible, true)
            compare(findChild(phone, "divider").visible, false)
            press(page, phone_button)
            press(page, google_button)
            compare(page.window.calls, [])
            page.window.sms_busy = false
            press(page, phone_button)
            compare(page.window.calls, ["begin_phone_binding()"])
        }

        function test_balance_card_data() {
            return [
                {tag: "no breakdown", breakdown: "", insufficient: false, height: 55, text_width: 522 - 112},
                {tag: "two breakdown lines", breakdown: "Gift 5.00\nPaid 20.00", insufficient: false,
                 height: 21 + 2 + 36 + 25, text_width: 522 - 112},
                {tag: "insufficient", breakdown: "", insufficient: true, height: 55, text_width: 522 - 250}
            ]
        }
        function test_balance_card(data) {
            Tr.index = 1
            const page = make_page({signed_in: true, balance_text: "Balance ¥ 3.20", balance_breakdown_text: data.breakdown,
                                    balance_insufficient: data.insufficient})
            const card = piece(page, "BalanceCard")
            compare(card.height, data.height)
            compare(findChild(card, "title").width, data.text_width)
            const label_loader = findChild(card, "InsufficientBalanceLabel")
            compare(label_loader.active, data.insufficient)
            if (data.insufficient) {
                const label = label_loader.item
                compare(label.text, "Insufficient balance")
                compare(label.color, Qt.color("#DC2626"))
                Theme.dark = true
                compare(label.color, Qt.color("#F06363"))
                // 12 px left of the button, the texts 16 px before it.
                const button = button_of(card)
                compare(label_loader.x + label.width + 12, button.x)
                compare(findChild(card, "title").x + findChild(card, "title").width + 16, label_loader.x)
            }
            press(page, button_of(card))
            compare(page.window.calls, ["start_recharge()", "sync_account()"])
        }

        function test_busy_disables_the_requesting_buttons() {
            Tr.index = 1
            const page = make_page({signed_in: true, google_binding_busy: true, recharge_url: "https://pay.example/r",
                                    account_status_text: "Waiting"})
            const enabled = {}
            for (const name of ["GoogleAccountRow", "PhoneNumberRow", "BalanceCard", "ServiceModeCard", "AccountIdRow",
                                "ApiUsageCard", "SignOutCard"])
                enabled[name] = button_of(piece(page, name)).enabled
            compare(enabled, {GoogleAccountRow: false, PhoneNumberRow: false, BalanceCard: false, ServiceModeCard: false,
                              AccountIdRow: true, ApiUsageCard: true, SignOutCard: false})
            const panel = piece(page, "RechargeLinkPanel")
            compare(findChild(panel, "open_again").enabled, false)
            compare(findChild(panel, "copy_link").enabled, true)
            page.window.signed_in = false
            compare(button_of(piece(page, "AccountSignInCard")).enabled, false)
            page.window.settings_tab = 4
            compare(button_of(piece(page, "OnlineUsageCard")).enabled, true)
            page.window.signed_in = true
            page.window.managed_access = false
            page.window.settings_tab = 3
            compare(button_of(piece(page, "ServicesAndKeysCard")).enabled, true)
        }

        function test_service_mode_card_data() {
            return [
                {tag: "managed", props: {}, title: "Orvane pay-as-you-go", button: "Use own API", enabled: true,
                 description: "No local key required. Pay the selected model\u2019s per-minute rate, shared across directions and outputs.",
                 calls: ["set_access_mode(false)"]},
                {tag: "personal", props: {managed_access: false}, title: "Personal API mode", button: "Use Orvane", enabled: true,
                 description: "Use your own provider key without spending your Orvane balance.", calls: ["set_access_mode(true)"]},
                {tag: "translating", props: {translating: true}, title: "Orvane pay-as-you-go", button: "Use own API",
                 enabled: false, description: "Stop translation before changing the service mode.", calls: []},
                {tag: "venue running, personal", props: {venue_running: true, managed_access: false}, title: "Personal API mode",
                 button: "Use Orvane", enabled: false, description: "Stop translation before changing the service mode.", calls: []},
                {tag: "busy keeps the explanation", props: {sms_busy: true}, title: "Orvane pay-as-you-go", button: "Use own API",
                 enabled: false,
                 description: "No local key required. Pay the selected model\u2019s per-minute rate, shared across directions and outputs.",
                 calls: []}
            ]
        }
        function test_service_mode_card(data) {
            Tr.index = 1
            const page = make_page(Object.assign({signed_in: true}, data.props))
            const card = piece(page, "ServiceModeCard")
            const button = button_of(card)
            compare(findChild(card, "title").text, data.title)
            compare(findChild(card, "description").text, data.description)
            compare([button.text, button.kind, button.width, button.enabled], [data.button, "ghost", 126, data.enabled])
            press(page, button)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            if (data.enabled)
                compare(page.window.calls, data.calls.concat(data.calls))
            else
                compare(page.window.calls, [])
        }

        function test_service_mode_switch_stops_while_focused() {
            const page = make_page({signed_in: true})
            const button = button_of(piece(page, "ServiceModeCard"))
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.activeFocus)
            page.window.translating = true
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(page.window.calls, [])
        }

        function test_account_id_row_data() {
            return [
                {tag: "empty id", id: "", height: 55, shown: false},
                {tag: "acc-42", id: "acc-42", height: 21 + 2 + 18 + 25, shown: true}
            ]
        }
        function test_account_id_row(data) {
            Tr.index = 1
            const page = make_page({signed_in: true, account_id: data.id})
            const row = piece(page, "AccountIdRow")
            compare(row.height, data.height)
            compare(findChild(row, "description").visible, data.shown)
            const button = button_of(row)
            compare([button.width, button.height, button.text, button.icon, button.enabled], [76, 30, "Copy", "copy", true])
            press(page, button)
            compare(page.window.calls, ["copy_text(" + data.id + ")"])
        }

        function test_card_actions_reach_the_window() {
            Tr.index = 1
            const page = make_page({signed_in: true, managed_access: false})
            const w = page.window
            press(page, button_of(piece(page, "GoogleAccountRow")))
            press(page, button_of(piece(page, "SignOutCard")))
            compare(w.calls, ["start_google_binding()", "sign_out()"])
            press(page, button_of(piece(page, "ServicesAndKeysCard")))
            compare(w.settings_tab, 0)
            compare(w.calls.length, 2)
            w.settings_tab = 3
            press(page, button_of(piece(page, "ApiUsageCard")))
            compare([w.settings_tab, w.settings_open], [4, true])
            compare(w.calls, ["start_google_binding()", "sign_out()", "sync_account()"])
            press(page, button_of(piece(page, "OnlineUsageCard")))
            compare(w.calls[3], "open_usage_page()")
        }

        function test_sign_in_opens_the_dialog_at_its_first_step() {
            const page = make_page({settings_tab: 4})
            press(page, button_of(piece(page, "AccountSignInCard")))
            compare([page.window.sign_in_open, page.window.sign_in_step], [true, 0])
            compare(page.window.calls, ["load_sign_in_methods()"])
        }

        function test_view_usage_while_signed_out_asks_for_no_sync() {
            const page = make_page({})
            page.open_api_usage()
            compare(page.window.settings_tab, 4)
            compare(page.window.calls, [])
        }

        // Card buttons take the focus by Tab, never by a click.
        function test_card_buttons_focus_by_tab_only() {
            const page = make_page({signed_in: true})
            const button = button_of(piece(page, "SignOutCard"))
            press(page, button)
            verify(!button.activeFocus)
            verify(button.activeFocusOnTab)
        }

        // ---- The usage records ----

        function test_usage_list_heights_data() {
            return [
                {tag: "one record", rows: 1, height: 88},
                {tag: "100 records", rows: 100, height: 100 * 88 + 99 * 10}
            ]
        }
        function test_usage_list_heights(data) {
            const page = make_page({settings_tab: 4, signed_in: true, history_records: records(data.rows)})
            const list = piece(page, "UsageRecordList")
            waitForItemPolished(list)
            compare(list.height, data.height)
            compare(findChild(list, "usage_row_0").y, 0)
            compare(findChild(page, "UsageRecordList").y, findChild(page, "AccountSectionSpacer").y + 16)
        }

        function test_empty_usage_list_takes_no_height() {
            const page = make_page({settings_tab: 4, signed_in: true})
            column_of(page)
            compare(findChild(page, "UsageRecordList").height, 0)
            const empty = findChild(page, "ApiUsageEmptyState")
            compare(findChild(page, "UsageRecordLimitNote").y, empty.y + 108)
        }

        function test_usage_row_shows_its_record() {
            Tr.index = 1
            const page = make_page({settings_tab: 4, signed_in: true, history_records: records(2)})
            const row = findChild(piece(page, "UsageRecordList"), "usage_row_1")
            compare(findChild(row, "when").text, "2026-12-17 10:01:00 · Speak")
            compare(findChild(row, "title").text, "Qwen · 1.00 minutes · Provider confirmed")
            compare(findChild(row, "tokens").text, "101 Token")
            compare(findChild(row, "detail"), null)
            compare(row.height, 88)
            const button = row.details_button
            compare([button.width, button.height, button.kind, button.text], [104, 28, "ghost", "Token details"])
            compare(row.color, Qt.color("#FAFAFA"))
            Theme.dark = true
            compare(row.color, Qt.color("#1F1F1F"))
            compare(row.border.color, Qt.color("#363636"))
        }

        function test_expanding_a_row_moves_what_follows() {
            const page = make_page({settings_tab: 4, signed_in: true, history_records: records(3)})
            const list = piece(page, "UsageRecordList")
            waitForItemPolished(list)
            const first = findChild(list, "usage_row_0")
            const second = findChild(list, "usage_row_1")
            const note = findChild(page, "UsageRecordLimitNote")
            const second_y = second.y
            const note_y = note.y
            press(page, first.details_button)
            waitForItemPolished(list)
            const details = findChild(first, "detail")
            verify(details.visible)
            compare(details.height, 3 * 18)
            compare(first.height, 102 + 54)
            compare(first.details_button.text, "收起明细")
            compare(second.y - second_y, 14 + 54)
            column_of(page)
            compare(note.y - note_y, 14 + 54)
            compare(second.height, 88)
            // Space on the focused button folds it again.
            first.details_button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(first.height, 88)
            compare(page.window.calls, [])
        }

        function test_rows_come_back_collapsed_data() {
            return [{tag: "model replaced"}, {tag: "tabs 4, 3, 4"}]
        }
        function test_rows_come_back_collapsed(data) {
            const page = make_page({settings_tab: 4, signed_in: true, history_records: records(3)})
            const list = piece(page, "UsageRecordList")
            findChild(list, "usage_row_2").expanded = true
            if (data.tag === "model replaced") {
                page.window.history_records = records(3)
            } else {
                page.window.settings_tab = 3
                compare(piece(page, "UsageRecordList"), null)
                page.window.settings_tab = 4
            }
            const now = piece(page, "UsageRecordList")
            for (let i = 0; i < 3; ++i)
                compare(findChild(now, "usage_row_" + i).expanded, false)
        }

        function test_long_texts_stay_on_one_line() {
            const model = createTemporaryObject(model_component, scene)
            model.append({when: "when ".repeat(60), title: "title ".repeat(60), tokens: "1234567890123 Token", detail: ""})
            const page = make_page({settings_tab: 4, history_records: model})
            const row = findChild(piece(page, "UsageRecordList"), "usage_row_0")
            const tokens = findChild(row, "tokens")
            const when = findChild(row, "when")
            const title = findChild(row, "title")
            compare(tokens.width, tokens.implicitWidth)
            compare(tokens.x + tokens.width, row.width - 14)
            compare(when.x + when.width + 12, tokens.x)
            compare(when.lineCount, 1)
            compare(title.lineCount, 1)
            compare(title.x + title.width + 12, row.details_button.x)
            compare(row.height, 88)
        }

        // ---- The recharge link and the status line ----

        function test_recharge_panel_actions() {
            Tr.index = 1
            const url = "https://pay.example/r?o=1"
            const page = make_page({signed_in: true, recharge_url: url})
            const panel = piece(page, "RechargeLinkPanel")
            const field = findChild(panel, "link_field")
            compare([field.text, field.read_only, field.accessible_label, field.height], [url, true, "Recharge link", 38])
            const copy = findChild(panel, "copy_link")
            const again = findChild(panel, "open_again")
            compare([copy.x, again.x, copy.width, again.width], [0, 104, 96, 96])
            compare([copy.kind, again.kind], ["secondary", "primary"])
            press(page, copy)
            press(page, again)
            compare(page.window.calls, ["copy_text(" + url + ")", "reopen_browser()"])
            page.window.sms_busy = true
            press(page, again)
            compare(page.window.calls.length, 2)
            compare(panel.height, 16 + findChild(panel, "description").height + 6 + 38 + 6 + 30)
        }

        function test_long_link_on_a_narrow_page() {
            const url = "https://pay.example/r?" + "o=1&".repeat(200)
            const page = make_page({recharge_url: url}, {width: 300})
            const panel = piece(page, "RechargeLinkPanel")
            const field = findChild(panel, "link_field")
            compare(field.height, 38)
            compare(field.width, 244)
            verify(findChild(panel, "description").line_count > 1)
            compare(panel.implicitWidth, 200)
            press(page, findChild(panel, "copy_link"))
            compare(page.window.calls, ["copy_text(" + url + ")"])
            // Narrower than its buttons: the block keeps 200 px and the field 200.
            page.width = 150
            compare(field.width, 200)
        }

        function test_runtime_texts_are_localized_once() {
            RuntimeText.localize_text_handler = createTemporaryObject(localizer_component, scene)
            RuntimeText.ready = true
            const page = make_page({signed_in: true, account_status_text: "status", balance_text: "balance",
                                    balance_breakdown_text: "breakdown", sign_in_methods_text: "methods",
                                    account_name: "手机号 Ada"})
            const pieces = shown_pieces(page)
            compare(pieces[pieces.length - 1], "AccountStatusNote")
            compare(piece(page, "AccountStatusNote").text, "[status]")
            const balance = piece(page, "BalanceCard")
            compare(findChild(balance, "title").text, "[balance]")
            compare(findChild(balance, "description").text, "[breakdown]")
            compare(findChild(piece(page, "AccountHeaderCard"), "hint").text, "[methods]")
            // The account's name is the user's own and is never localized.
            compare(findChild(piece(page, "AccountHeaderCard"), "title").text, "手机号 Ada")
            page.window.settings_tab = 4
            const now = shown_pieces(page)
            compare(now[now.length - 1], "AccountStatusNote")
        }

        // ---- Headings, notes and the page in the dialog ----

        function test_headings_and_notes_data() {
            return [
                {tag: "sign-in methods", name: "SignInMethodsHeading", tab: 3, text: "Sign-in methods", height: 47.5},
                {tag: "balance", name: "BalanceSectionHeading", tab: 3, text: "Balance", height: 47.5},
                {tag: "service mode", name: "ServiceModeHeading", tab: 3, text: "Service mode", height: 47.5},
                {tag: "account information", name: "AccountInformationHeading", tab: 3, text: "Account information", height: 47.5},
                {tag: "personal api usage", name: "PersonalApiUsageHeading", tab: 4, text: "Personal API · Token usage", height: 31.5},
                {tag: "managed service usage", name: "ManagedServiceUsageHeading", tab: 4, text: "Managed service usage", height: 47.5},
                {tag: "spacer", name: "AccountSectionSpacer", tab: 4, text: null, height: 16}
            ]
        }
        function test_headings_and_notes(data) {
            Tr.index = 1
            const page = make_page({signed_in: true, settings_tab: data.tab})
            const item = piece(page, data.name)
            compare(item.height, data.height)
            if (data.text !== null)
                compare(item.title, data.text)
        }

        function test_notes_wrap_and_follow_the_theme() {
            const page = make_page({settings_tab: 4}, {width: 260})
            const note = piece(page, "ApiUsageScopeNote")
            verify(note.line_count > 1)
            compare(note.height, note.line_count * 18)
            compare(note.color, Qt.color("#6B6B6B"))
            Theme.dark = true
            compare(note.color, Qt.color("#A1A1A1"))
            Tr.index = 2
            verify(note.text.startsWith("仅保存这台电脑"))
        }

        function test_dialog_keeps_the_page_between_its_two_tabs() {
            const window = make_window({settings_tab: 3, signed_in: true})
            const dialog = createTemporaryObject(dialog_component, scene, {window: window, placeholder: placeholder_component})
            const loader = findChild(dialog, "AccountPage")
            const page = loader.item
            verify(page instanceof AccountPage)
            window.settings_tab = 4
            compare(loader.item, page)
            verify(page.api_usage_view)
            window.settings_tab = 2
            compare(loader.item, null)
        }

        // The page's own bar appears once the content outgrows it, also after the page was made,
        // and lies over the pieces' right margin: they keep their width.
        function test_scroll_bar_follows_the_content() {
            Platform.windows = true
            const page = make_page({}, {height: 522})
            column_of(page)
            const host = page.scroll_host
            verify(!host.scroll_bar_shown)
            compare(page.content_width, 578)
            const width_before = piece(page, "AccountSignInCard").width
            page.window.signed_in = true
            column_of(page)
            tryVerify(() => host.scroll_bar_shown)
            compare(page.content_width, 578)
            compare(findChild(page, "scroll_bar").mapToItem(page, 0, 0).x, 563)
            compare(piece(page, "SignOutCard").width, 578)
            compare(width_before, 578)
        }

        // Nothing the user reads or presses lies under the bar: every drawn element of every
        // piece, the buttons' focus rings too, ends left of it.
        function test_scroll_bar_covers_only_the_margin_data() {
            return [
                {tag: "account view", props: {signed_in: true, recharge_url: "https://pay.example/r/1",
                                              account_status_text: "Balance updated"}},
                {tag: "API usage view", props: {settings_tab: 4, signed_in: true, recharge_url: "https://pay.example/r/1"},
                 rows: 6},
                {tag: "signed out", props: {account_status_text: "Balance updated"}, height: 120}
            ]
        }
        function test_scroll_bar_covers_only_the_margin(data) {
            Platform.windows = true
            const props = Object.assign({}, data.props)
            if (data.rows)
                props.history_records = records(data.rows)
            const page = make_page(props, {height: data.height || 300})
            const column = column_of(page)
            verify(page.scroll_host.scroll_bar_shown)
            const bar_x = findChild(page, "scroll_bar").mapToItem(page, 0, 0).x
            compare(bar_x, page.width - 15)
            const under = []
            let checked = 0
            const walk = (item) => {
                if (!item.visible || item.opacity === 0)
                    return
                const kids = item.children
                if (kids.length === 0 && item.width > 0 && item.height > 0) {
                    ++checked
                    const right = item.mapToItem(page, item.width, 0).x
                    if (right > bar_x)
                        under.push((item.objectName || String(item)) + " ends at " + right)
                }
                for (let i = 0; i < kids.length; ++i)
                    walk(kids[i])
            }
            // A button's focus ring, drawn only while it has the focus, reaches 3 px past it.
            const buttons = []
            const find_buttons = (item) => {
                if (item.visible && item instanceof Button)
                    buttons.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    find_buttons(item.children[i])
            }
            find_buttons(column)
            verify(buttons.length > 0)
            for (const b of buttons) {
                const right = b.mapToItem(page, b.width, 0).x + Theme.focus_ring_gap
                if (right > bar_x)
                    under.push("the focus ring of " + b.text + " ends at " + right)
            }
            walk(column)
            verify(checked >= 5, checked + " elements")
            compare(under, [])
        }
    }
}

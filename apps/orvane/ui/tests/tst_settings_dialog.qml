import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1000
    height: 800

    TestCase {
        name: "SettingsDialog"
        when: windowShown

        Component {
            id: window_component
            SettingsFakeWindow {}
        }
        Component {
            id: placeholder_component
            Item {}
        }
        Component {
            id: dialog_component
            SettingsDialog {
                width: scene.width
                height: scene.height
            }
        }

        function make_dialog(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const dialog = createTemporaryObject(dialog_component, scene,
                                                 {window: window, placeholder: placeholder_component})
            dialog.take_focus()
            return dialog
        }

        function child(dialog, name) {
            return findChild(dialog, name)
        }

        function page(dialog, name) {
            const loader = child(dialog, name)
            return loader && loader.active ? loader.item : null
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            scene.width = 1000
            scene.height = 800
        }

        function test_card_geometry_data() {
            return [
                {tag: "large area", w: 1000, h: 800, card: [110, 110, 780, 580], page: [578, 522]},
                {tag: "small area", w: 600, h: 400, card: [40, 35, 520, 330], page: [318, 272]},
                {tag: "exact maximum", w: 860, h: 650, card: [40, 35, 780, 580], page: [578, 522]}
            ]
        }
        function test_card_geometry(data) {
            scene.width = data.w
            scene.height = data.h
            const dialog = make_dialog({settings_tab: 2})
            const card = child(dialog, "settings_card")
            compare([card.x, card.y, card.width, card.height], data.card)
            const general = child(dialog, "GeneralSettingsPage")
            compare([general.width, general.height], data.page)
            compare(child(dialog, "backdrop").width, data.w)
        }

        function test_tabs_choose_page_title_and_header_data() {
            return [
                {tag: "translation zh", tab: 0, lang: 0, title: "翻译服务", page: "ServiceSettingsPage", header: 56, account: false, refresh: false},
                {tag: "translation en", tab: 0, lang: 1, title: "Translation", page: "ServiceSettingsPage", header: 56, account: false, refresh: false},
                {tag: "audio", tab: 1, lang: 1, title: "Audio devices", page: "AudioSettingsPage", header: 62, account: false, refresh: true},
                {tag: "general", tab: 2, lang: 0, title: "通用", page: "GeneralSettingsPage", header: 56, account: false, refresh: false},
                {tag: "account", tab: 3, lang: 1, title: "Account", page: "AccountPage", header: 56, account: true, refresh: false},
                {tag: "api usage", tab: 4, lang: 0, title: "API 用量", page: "AccountPage", header: 56, account: true, refresh: false},
                {tag: "index 2 reads Chinese", tab: 4, lang: 2, title: "API 用量", page: "AccountPage", header: 56, account: true, refresh: false},
                {tag: "past the end", tab: 5, lang: 1, title: "", page: "", header: 56, account: true, refresh: false},
                {tag: "negative", tab: -1, lang: 1, title: "", page: "", header: 56, account: false, refresh: false}
            ]
        }
        function test_tabs_choose_page_title_and_header(data) {
            Tr.index = data.lang
            const dialog = make_dialog({settings_tab: data.tab})
            compare(child(dialog, "page_title").text, data.title)
            compare(child(dialog, "page_title").height, data.header === 62 ? 30 : 24)
            for (const name of ["ServiceSettingsPage", "AudioSettingsPage", "GeneralSettingsPage", "AccountPage"])
                compare(child(dialog, name).active, name === data.page, name)
            compare(child(dialog, "SettingsAccountRefreshButton").active, data.account)
            compare(child(dialog, "RefreshDevicesRow").active, data.refresh)
            compare(child(dialog, "GeneralSettingsPage").y, data.header)
            for (let i = 0; i < 5; ++i)
                compare(child(dialog, "settings_tab_" + i).active, i === data.tab)
        }

        // The sidebar's glyphs, one per tab in order (General is the monitor, not the gear the
        // rail uses for "Settings").
        function test_tab_glyphs() {
            const dialog = make_dialog({settings_tab: 0})
            const glyphs = []
            for (let i = 0; i < 5; ++i)
                glyphs.push(child(dialog, "settings_tab_" + i).icon)
            compare(glyphs, ["globe", "headphones", "monitor", "user", "receipt"])
        }

        function test_account_page_survives_3_to_4_only() {
            const dialog = make_dialog({settings_tab: 3})
            const account = page(dialog, "AccountPage")
            verify(account !== null)
            dialog.window.settings_tab = 4
            compare(page(dialog, "AccountPage"), account)
            dialog.window.settings_tab = 2
            compare(page(dialog, "AccountPage"), null)
            const general = page(dialog, "GeneralSettingsPage")
            verify(general !== null)
            dialog.window.settings_tab = 3
            dialog.window.settings_tab = 2
            verify(page(dialog, "GeneralSettingsPage") !== general)
        }

        function test_tab_activation_data() {
            return [
                {tag: "account signed in", tab: 3, signed_in: true, calls: ["sync_account()"]},
                {tag: "api usage signed in", tab: 4, signed_in: true, calls: ["sync_account()"]},
                {tag: "account signed out", tab: 3, signed_in: false, calls: []},
                {tag: "audio signed in", tab: 1, signed_in: true, calls: []},
                {tag: "general", tab: 2, signed_in: false, calls: []}
            ]
        }
        function test_tab_activation(data) {
            const dialog = make_dialog({settings_tab: 0, signed_in: data.signed_in})
            mouseClick(child(dialog, "settings_tab_" + data.tab))
            compare(dialog.window.settings_tab, data.tab)
            compare(dialog.window.settings_open, true)
            compare(dialog.window.calls, data.calls)
            // The accessible default action repeats the same steps.
            child(dialog, "settings_tab_" + data.tab).Accessible.pressAction()
            compare(dialog.window.calls, data.calls.concat(data.calls))
        }

        function test_closing_data() {
            return [
                {tag: "click outside the card", how: "backdrop", closes: true},
                {tag: "click inside the card", how: "card", closes: false},
                {tag: "close button click", how: "button", closes: true},
                {tag: "close button accessible action", how: "action", closes: true},
                {tag: "Tab then Space", how: Qt.Key_Space, closes: true},
                {tag: "Tab then Return", how: Qt.Key_Return, closes: true},
                {tag: "Tab then a letter", how: Qt.Key_A, closes: false}
            ]
        }
        function test_closing(data) {
            const dialog = make_dialog({settings_tab: 2})
            if (data.how === "backdrop")
                mouseClick(dialog, 20, 20)
            else if (data.how === "card")
                mouseClick(child(dialog, "settings_card"), 400, 540)
            else if (data.how === "button")
                mouseClick(dialog.close_button)
            else if (data.how === "action")
                dialog.close_button.Accessible.pressAction()
            else {
                keyClick(Qt.Key_Tab)
                tryVerify(() => dialog.close_button.activeFocus)
                keyClick(data.how)
            }
            compare(dialog.window.settings_open, !data.closes)
        }

        function test_guards_keep_focus_inside() {
            const dialog = make_dialog({settings_tab: 4})
            verify(child(dialog, "start_guard_b").activeFocus)
            keyClick(Qt.Key_Tab)
            tryVerify(() => dialog.close_button.activeFocus)
            // Shift+Tab from the first element wraps to the last one of the card at once, the
            // page's last button ("Open usage page"), in one move of the focus.
            const last = findChild(page(dialog, "AccountPage"), "OnlineUsageCard").item.button
            const moves = []
            const watch = () => moves.push(dialog.Window.activeFocusItem)
            dialog.Window.window.activeFocusItemChanged.connect(watch)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            tryVerify(() => last.activeFocus)
            compare(moves.length, 1)
            // Tab from the last element wraps to the close button, in one move.
            keyClick(Qt.Key_Tab)
            tryVerify(() => dialog.close_button.activeFocus)
            compare(moves.length, 2)
            dialog.Window.window.activeFocusItemChanged.disconnect(watch)
            // From the start guard (where the dialog opens), Shift+Tab reaches the last element.
            child(dialog, "start_guard_b").forceActiveFocus()
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            tryVerify(() => last.activeFocus)
            // A later focus request brings the focus back to the close button.
            child(dialog, "settings_tab_2").forceActiveFocus()
            dialog.take_focus()
            verify(dialog.close_button.activeFocus)
        }

        function test_refresh_devices_button_data() {
            return [
                {tag: "english", english: true, lang: 1, text: "Refresh devices", width: 144},
                {tag: "chinese", english: false, lang: 0, text: "刷新设备", width: 100},
                {tag: "index 2", english: true, lang: 2, text: "刷新设备", width: 144}
            ]
        }
        function test_refresh_devices_button(data) {
            Tr.index = data.lang
            const dialog = make_dialog({settings_tab: 1, english_ui: data.english})
            const button = page(dialog, "RefreshDevicesRow")
            compare(button.text, data.text)
            compare([button.width, button.height], [data.width, 30])
            const header = child(dialog, "header_row")
            compare(button.parent.x + button.width, header.width)
            mouseClick(button)
            mouseClick(button)
            compare(dialog.window.calls, ["refresh_audio_devices()", "refresh_audio_devices()"])
            keyClick(Qt.Key_Space)
            compare(dialog.window.calls.length, 3)
        }

        function test_account_refresh_button_data() {
            return [
                {tag: "signed in, idle", props: {signed_in: true}, enabled: true, text: "Refresh"},
                {tag: "signed out", props: {signed_in: false}, enabled: false, text: "Refresh"},
                {tag: "google sign-in", props: {signed_in: true, google_sign_in_busy: true}, enabled: false, text: "Refreshing…"},
                {tag: "google binding", props: {signed_in: true, google_binding_busy: true}, enabled: false, text: "Refresh"},
                {tag: "sms", props: {signed_in: true, sms_busy: true}, enabled: false, text: "Refresh"}
            ]
        }
        function test_account_refresh_button(data) {
            Tr.index = 1
            const props = Object.assign({settings_tab: 3, english_ui: true}, data.props)
            const dialog = make_dialog(props)
            const button = page(dialog, "SettingsAccountRefreshButton")
            compare(button.text, data.text)
            compare(button.enabled, data.enabled)
            compare(button.width, 148)
            mouseClick(button)
            button.Accessible.pressAction()
            const expected = data.enabled ? ["sync_account()", "sync_account()"] : []
            compare(dialog.window.calls, expected)
            // Reached by Tab, no key activates it.
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(dialog.window.calls, expected)
        }
    }
}

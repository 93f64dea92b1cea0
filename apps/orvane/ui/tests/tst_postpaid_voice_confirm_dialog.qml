import QtQuick
import QtTest
import Orvane.Ui

// The window's postpaid confirmation, with its gate forced open.
Item {
    id: scene
    width: 1000
    height: 700

    TestCase {
        name: "PostpaidVoiceConfirmDialog"
        when: windowShown

        Component {
            id: window_component
            VoiceFakeWindow {
                postpaid_voice_name: "My postpaid voice"
            }
        }
        Component {
            id: dialog_component
            PostpaidVoiceConfirmDialog {
                width: scene.width
                height: scene.height
            }
        }

        function make_dialog(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const dialog = createTemporaryObject(dialog_component, scene, {window: window})
            dialog.take_focus()
            return dialog
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            scene.width = 1000
            scene.height = 700
        }

        function test_geometry_data() {
            return [
                {tag: "1000 x 700", w: 1000, card_x: 240, card_w: 520, cancel: 244, confirm: 332},
                {tag: "400 wide", w: 400, card_x: 24, card_w: 352, cancel: 76, confirm: 164}
            ]
        }
        function test_geometry(data) {
            scene.width = data.w
            const dialog = make_dialog()
            const card = findChild(dialog, "card")
            compare([card.x, card.width], [data.card_x, data.card_w])
            compare(card.y, (scene.height - card.height) / 2)
            compare(findChild(dialog, "cancel_button").x, data.cancel)
            compare(findChild(dialog, "confirm_button").x, data.confirm)
            compare(card.height, 24 + findChild(dialog, "title").height + 16 + findChild(dialog, "warning").height + 16 + 36 + 24)
        }

        function test_texts_data() {
            return [
                {tag: "zh", lang: 0, cancel: "取消", confirm: "确认并使用",
                 warning: "首次正式合成将固定这个后付费音色并收取槽位费用。确认后，开始翻译会使用该音色。"},
                {tag: "en", lang: 1, cancel: "Cancel", confirm: "Confirm and use",
                 warning: "The first formal synthesis locks this postpaid voice and incurs a slot fee. After confirmation, starting translation will use this voice."}
            ]
        }
        function test_texts(data) {
            Tr.index = data.lang
            const dialog = make_dialog()
            compare(findChild(dialog, "title").text, "My postpaid voice")
            compare(findChild(dialog, "warning").text, data.warning)
            compare(findChild(dialog, "cancel_button").Accessible.name, data.cancel)
            compare(findChild(dialog, "confirm_button").Accessible.name, data.confirm)
            compare(findChild(dialog, "warning").color, Qt.color("#7F6423"))
            Theme.dark = true
            compare(findChild(dialog, "warning").color, Qt.color("#E8C14A"))
            compare(findChild(dialog, "card").color, Qt.color("#2A2A2A"))
        }

        function test_keys_and_buttons_data() {
            return [
                {tag: "return right away cancels", keys: [Qt.Key_Return], open: false, calls: []},
                {tag: "escape cancels", keys: [Qt.Key_Escape], open: false, calls: []},
                {tag: "tab then return confirms and stays", keys: [Qt.Key_Tab, Qt.Key_Return], open: true,
                 calls: ["confirm_postpaid_voice()"]},
                {tag: "tab then space confirms", keys: [Qt.Key_Tab, Qt.Key_Space], open: true, calls: ["confirm_postpaid_voice()"]},
                {tag: "tab twice is back on cancel", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Return], open: false, calls: []},
                {tag: "translating: confirm takes no focus and nothing confirms", keys: [Qt.Key_Tab, Qt.Key_Return],
                 translating: true, open: true, calls: []}
            ]
        }
        function test_keys_and_buttons(data) {
            const dialog = make_dialog({translating: !!data.translating})
            verify(findChild(dialog, "cancel_button").activeFocus)
            for (const key of data.keys)
                keyClick(key)
            compare(dialog.window.postpaid_voice_confirm_visible, data.open)
            compare(dialog.window.calls, data.calls)
        }

        function test_confirm_is_inert_while_translating() {
            const dialog = make_dialog({translating: true})
            const confirm = findChild(dialog, "confirm_button")
            compare(confirm.enabled, false)
            compare(confirm.children[0].opacity, 0.45)
            mouseClick(confirm)
            confirm.Accessible.pressAction()
            compare(dialog.window.calls, [])
            dialog.window.translating = false
            mouseClick(confirm)
            compare(dialog.window.calls, ["confirm_postpaid_voice()"])
        }

        // A click beside the buttons, on the card or on the scrim, moves the focus from the
        // button to the dialog itself: no ring shows, and the keys still work there.
        function test_a_click_beside_the_buttons_focuses_the_dialog_data() {
            return [
                {tag: "card beside the buttons from cancel", on: "card", tabs: 0},
                {tag: "scrim from cancel", on: "scrim", tabs: 0},
                {tag: "card from confirm", on: "card", tabs: 1}
            ]
        }
        function test_a_click_beside_the_buttons_focuses_the_dialog(data) {
            const dialog = make_dialog()
            const cancel = findChild(dialog, "cancel_button")
            const confirm = findChild(dialog, "confirm_button")
            for (let i = 0; i < data.tabs; ++i)
                keyClick(Qt.Key_Tab)
            verify(data.tabs === 0 ? cancel.activeFocus : confirm.activeFocus)
            if (data.on === "card") {
                // Left of Cancel, in the button row.
                const row = findChild(dialog, "button_row")
                mouseClick(row, 10, 18)
            } else {
                mouseClick(dialog, 10, 10)
            }
            const scope = findChild(dialog, "key_scope")
            compare(dialog.Window.activeFocusItem, scope)
            verify(!cancel.activeFocus && !confirm.activeFocus)
            tryVerify(() => findChild(cancel, "focus_ring") === null && findChild(confirm, "focus_ring") === null)
            compare(dialog.window.postpaid_voice_confirm_visible, true)
            compare(dialog.window.calls, [])
            // Tab from the dialog goes to Cancel; Escape still closes.
            keyClick(Qt.Key_Tab)
            verify(cancel.activeFocus)
            mouseClick(dialog, 10, 10)
            keyClick(Qt.Key_Escape)
            compare(dialog.window.postpaid_voice_confirm_visible, false)
        }

        function test_scrim_click_changes_nothing() {
            const dialog = make_dialog()
            mouseClick(dialog, 10, 10)
            compare(dialog.window.postpaid_voice_confirm_visible, true)
        }

        // A long name ran past the card's right edge: it stays on one line and ends at the
        // content width, shortened visibly, with the whole name for assistive technology.
        function test_long_title_stays_on_one_line() {
            const name = "Voice ".repeat(60).trim()
            const dialog = make_dialog({postpaid_voice_name: name})
            const title = findChild(dialog, "title")
            compare(title.lineCount, 1)
            compare(findChild(dialog, "card").width, 520)
            compare(title.width, 472)
            verify(title.truncated)
            verify(title.contentWidth <= title.width)
            compare(title.Accessible.name, name)
        }
    }
}

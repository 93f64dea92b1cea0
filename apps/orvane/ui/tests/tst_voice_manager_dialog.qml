import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1280
    height: 800

    TestCase {
        id: test
        name: "VoiceManagerDialog"
        when: windowShown

        Component {
            id: window_component
            VoiceFakeWindow {}
        }
        Component {
            id: dialog_component
            VoiceManagerDialog {
                width: scene.width
                height: scene.height
            }
        }

        function make_dialog(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const dialog = createTemporaryObject(dialog_component, scene, {window: window})
            dialog.user_init()
            settle(dialog)
            return dialog
        }
        // A dialog opened over `count` voices (the list it opens with), `fields(i)` giving row
        // i's own fields.
        function make_dialog_with_rows(count, props, fields) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const list = []
            for (let i = 0; i < count; ++i)
                list.push(window.voice(i + 1, fields ? fields(i) : {}))
            window.rows = list
            const dialog = createTemporaryObject(dialog_component, scene, {window: window})
            dialog.user_init()
            settle(dialog)
            return dialog
        }
        // Where the keyboard focus is, by the dialog's stops ("close", "prepare", "row N",
        // "button N"), checked against the item that holds it.
        function stop(dialog) {
            const zone = dialog.focus_zone
            if (zone === 0) {
                verify(button(dialog, "close_button").activeFocus)
                return "close"
            }
            if (zone === 5) {
                verify(button(dialog, "prepare_button").activeFocus)
                return "prepare"
            }
            const row = rows(dialog)[dialog.focused_row]
            if (dialog.focused_row_button) {
                verify(findChild(row, "use_button").activeFocus)
                return "button " + dialog.focused_row
            }
            verify(findChild(row, "row_focus").activeFocus)
            return "row " + dialog.focused_row
        }
        // Tab (or Shift+Tab) until row `index` itself holds the focus.
        function tab_to_row(dialog, index, back) {
            for (let i = 0; i < 100; ++i) {
                if (dialog.focus_zone === dialog.rows_code && dialog.focused_row === index && !dialog.focused_row_button)
                    return
                tab(back)
            }
            fail("row " + index + " never took the focus")
        }
        // The body column places its sections at its next polish.
        function settle(dialog) {
            waitForItemPolished(child(dialog, "body"))
        }
        function child(dialog, name) {
            return findChild(dialog, name)
        }
        function section(dialog, name) {
            const loader = child(dialog, name)
            return loader && loader.active ? loader.item : null
        }
        // The rows the list has made (those in view and a few beyond), by their row index.
        function rows(dialog) {
            const found = []
            const made = child(dialog, "rows").contentItem.children
            for (let i = 0; i < made.length; ++i) {
                if (made[i].objectName !== "" || made[i].row_index === undefined)
                    continue
                found[made[i].row_index] = made[i]
            }
            return found
        }
        function made_rows(dialog) {
            return rows(dialog).filter((row) => !!row)
        }
        function button(dialog, name) {
            return child(dialog, name)
        }
        function dimmed(item) {
            // A Button draws everything inside its dimming layer.
            return item.children[0].opacity
        }
        function tab(back) {
            keyClick(back ? Qt.Key_Backtab : Qt.Key_Tab, back ? Qt.ShiftModifier : Qt.NoModifier)
        }
        function voices(window, count, fields) {
            const list = []
            for (let i = 0; i < count; ++i)
                list.push(window.voice(i + 1, fields))
            return list
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = true
            scene.width = 1280
            scene.height = 800
        }

        function test_card_geometry_data() {
            return [
                {tag: "1280 x 800", w: 1280, h: 800, card: [300, 110, 680, 580]},
                {tag: "700 x 600", w: 700, h: 600, card: [24, 24, 652, 552]},
                {tag: "600 x 500", w: 600, h: 500, card: [24, 24, 552, 452]}
            ]
        }
        function test_card_geometry(data) {
            scene.width = data.w
            scene.height = data.h
            const dialog = make_dialog()
            const card = child(dialog, "card")
            compare([card.x, card.y, card.width, card.height], data.card)
            compare(child(dialog, "backdrop").width, data.w)
            compare(child(dialog, "voice_list").width, data.card[2] - 48)
        }

        function test_resizing_recentres_the_card() {
            const dialog = make_dialog()
            scene.width = 700
            scene.height = 600
            const card = child(dialog, "card")
            compare([card.x, card.y, card.width, card.height], [24, 24, 652, 552])
        }

        function test_title_follows_mode_and_language_data() {
            return [
                {tag: "qwen zh", doubao: false, lang: 0, title: "千问 · 我的音色"},
                {tag: "qwen en", doubao: false, lang: 1, title: "Qwen · My voices"},
                {tag: "doubao zh", doubao: true, lang: 0, title: "豆包 · 我的音色"},
                {tag: "doubao en", doubao: true, lang: 1, title: "Doubao · My voices"},
                {tag: "index 2 reads Chinese", doubao: false, lang: 2, title: "千问 · 我的音色"}
            ]
        }
        function test_title_follows_mode_and_language(data) {
            const dialog = make_dialog()
            Tr.index = data.lang
            dialog.window.voice_provider_doubao = data.doubao
            compare(child(dialog, "title").text, data.title)
        }

        function test_theme_recolours_card_and_title() {
            const dialog = make_dialog()
            const card = child(dialog, "card")
            compare(card.color, Qt.color("#FFFFFF"))
            compare(card.border.color, Qt.color("#E5E5E5"))
            compare(child(dialog, "title").color, Qt.color("#111111"))
            Theme.dark = true
            compare(card.color, Qt.color("#2A2A2A"))
            compare(card.border.color, Qt.color("#363636"))
            compare(child(dialog, "title").color, Qt.color("#ECECEC"))
            compare(child(dialog, "intro").color, Qt.color("#A1A1A1"))
        }

        // Which sections exist for which inputs, in body order.
        function test_sections_follow_their_conditions_data() {
            const all = ["VoiceManagerKeyNotice", "VoiceLookupForm", "VoiceQueryStatus", "VoiceManagerStatusNotice",
                         "VoiceQueryResultNotice", "VoiceChangeBlockedNotice", "ClonedVoicesEmptyState"]
            return [
                {tag: "qwen with a voice", props: {rows: "one"}, shown: []},
                {tag: "no key", props: {voice_manager_key_configured: false, rows: "one"}, shown: ["VoiceManagerKeyNotice"]},
                {tag: "doubao", props: {voice_provider_doubao: true, rows: "one"}, shown: ["VoiceLookupForm"]},
                {tag: "querying an empty list", props: {voice_query_running: true},
                 shown: ["VoiceQueryStatus", "ClonedVoicesEmptyState"]},
                {tag: "status of spaces", props: {voice_manager_status_text: "   ", rows: "one"}, shown: ["VoiceManagerStatusNotice"]},
                {tag: "result 0", props: {voice_query_state: 0, rows: "one"}, shown: []},
                {tag: "result -1", props: {voice_query_state: -1, rows: "one"}, shown: []},
                {tag: "result 2", props: {voice_query_state: 2, rows: "one"}, shown: ["VoiceQueryResultNotice"]},
                {tag: "translating", props: {translating: true, rows: "one"}, shown: ["VoiceChangeBlockedNotice"]},
                {tag: "everything", props: {voice_manager_key_configured: false, voice_provider_doubao: true,
                                            voice_query_running: true, voice_manager_status_text: "x",
                                            voice_query_state: 1, translating: true}, shown: all}
            ]
        }
        function test_sections_follow_their_conditions(data) {
            const props = Object.assign({}, data.props)
            const one = props.rows === "one"
            delete props.rows
            const dialog = make_dialog(props)
            if (one)
                dialog.window.rows = [dialog.window.voice(1)]
            for (const name of ["VoiceManagerKeyNotice", "VoiceLookupForm", "VoiceQueryStatus", "VoiceManagerStatusNotice",
                                "VoiceQueryResultNotice", "VoiceChangeBlockedNotice", "ClonedVoicesEmptyState"])
                compare(section(dialog, name) !== null, data.shown.indexOf(name) >= 0, name)
            // Shown sections stack in body order, 12 px apart, and the list follows them.
            settle(dialog)
            let bottom = 24 + 36 + 12 + child(dialog, "intro").height
            for (const name of data.shown) {
                const loader = child(dialog, name)
                compare(loader.y + 24, bottom + 12, name)
                bottom = loader.y + 24 + loader.height
            }
            compare(child(dialog, "voice_list").y, bottom + 12)
        }

        function test_a_hidden_notice_gives_its_height_to_the_list() {
            const dialog = make_dialog({voice_manager_status_text: "Failed"})
            dialog.window.rows = [dialog.window.voice(1)]
            settle(dialog)
            const list = child(dialog, "voice_list")
            const notice_height = child(dialog, "VoiceManagerStatusNotice").height
            const before = list.height
            dialog.window.voice_manager_status_text = ""
            settle(dialog)
            compare(list.height, before + notice_height + 12)
            // Header, intro and list fill the card: 580 - 48 - 36 - intro - 24.
            compare(list.height, 580 - 48 - 36 - child(dialog, "intro").height - 24)
        }

        function test_notice_texts_and_tones_data() {
            return [
                {tag: "key zh", props: {voice_manager_key_configured: false}, name: "VoiceManagerKeyNotice", lang: 0,
                 text: "当前仅显示本机音色；使用服务时请在翻译设置中配置 API key。", size: 14, light: "#7F6423", dark: "#E8C14A"},
                {tag: "key en", props: {voice_manager_key_configured: false}, name: "VoiceManagerKeyNotice", lang: 1,
                 text: "Only locally saved voices are shown. Configure the service API key before using translation.", size: 14,
                 light: "#7F6423", dark: "#E8C14A"},
                {tag: "status", props: {voice_manager_status_text: "音色服务不可用"}, name: "VoiceManagerStatusNotice", lang: 1,
                 text: "音色服务不可用", size: 12, light: "#DC2626", dark: "#F06363"},
                {tag: "result 1", props: {voice_query_state: 1}, name: "VoiceQueryResultNotice", lang: 1, text: "Voices synced",
                 size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "result 2", props: {voice_query_state: 2}, name: "VoiceQueryResultNotice", lang: 0, text: "音色尚未创建",
                 size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "result 3", props: {voice_query_state: 3}, name: "VoiceQueryResultNotice", lang: 1,
                 text: "Voice training is in progress; query again later", size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "result 4", props: {voice_query_state: 4}, name: "VoiceQueryResultNotice", lang: 1,
                 text: "Voice training failed; your selection was kept", size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "result 5", props: {voice_query_state: 5}, name: "VoiceQueryResultNotice", lang: 1,
                 text: "This voice isn't compatible with the current translation model", size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "result 6", props: {voice_query_state: 6}, name: "VoiceQueryResultNotice", lang: 0, text: "已保存音色选择",
                 size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "result 7", props: {voice_query_state: 7}, name: "VoiceQueryResultNotice", lang: 1, text: "Voice selection saved",
                 size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "result 100", props: {voice_query_state: 100}, name: "VoiceQueryResultNotice", lang: 1,
                 text: "Voice selection saved", size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "translating", props: {translating: true}, name: "VoiceChangeBlockedNotice", lang: 0,
                 text: "翻译中不能更改音色，请先停止翻译", size: 12, light: "#6B6B6B", dark: "#A1A1A1"},
                {tag: "querying", props: {voice_query_running: true}, name: "VoiceQueryStatus", lang: 1,
                 text: "Querying voices…", size: 14, light: "#6B6B6B", dark: "#A1A1A1"}
            ]
        }
        function test_notice_texts_and_tones(data) {
            Tr.index = data.lang
            const dialog = make_dialog(data.props)
            const notice = section(dialog, data.name)
            verify(notice !== null)
            const label = data.name === "VoiceQueryStatus" ? findChild(notice, "label") : notice
            compare(label.text, data.text)
            compare(data.name === "VoiceQueryStatus" ? label.font.pixelSize : label.font_size, data.size)
            compare(label.color, Qt.color(data.light))
            Theme.dark = true
            compare(label.color, Qt.color(data.dark))
            compare(notice.width, 632)
        }

        function test_language_switch_replaces_the_notice_text() {
            const dialog = make_dialog({voice_query_state: 4, translating: true})
            compare(section(dialog, "VoiceQueryResultNotice").text, "音色训练失败；当前选择未改变")
            Tr.index = 1
            compare(section(dialog, "VoiceQueryResultNotice").text, "Voice training failed; your selection was kept")
            compare(section(dialog, "VoiceChangeBlockedNotice").text, "Stop translation before changing voices")
            dialog.window.translating = false
            compare(section(dialog, "VoiceChangeBlockedNotice"), null)
        }

        function test_busy_states_freeze_the_manager_data() {
            return [
                {tag: "idle", querying: false, translating: false},
                {tag: "querying", querying: true, translating: false},
                {tag: "translating", querying: false, translating: true},
                {tag: "both", querying: true, translating: true}
            ]
        }
        function test_busy_states_freeze_the_manager(data) {
            const dialog = make_dialog({voice_query_running: data.querying, translating: data.translating})
            dialog.window.rows = [dialog.window.voice(1)]
            const busy = data.querying || data.translating
            const prepare = button(dialog, "prepare_button")
            compare(prepare.enabled, !busy)
            compare(dimmed(prepare), busy ? 0.45 : 1)
            const row = rows(dialog)[0]
            compare(findChild(row, "use_button").enabled, !busy)
            mouseClick(findChild(row, "use_button"))
            compare(dialog.window.calls, busy ? [] : ["query_voice_status(\"v1\")"])
            mouseClick(prepare)
            compare(dialog.window.reference_page_open, !busy)
            compare(dialog.window.voice_manager_open, true)
            // The close button works in every state.
            mouseClick(button(dialog, "close_button"))
            compare(dialog.window.voice_manager_open, false)
        }

        function test_row_activation_data() {
            return [
                {tag: "usable", fields: {}, calls: ["query_voice_status(\"v1\")"], pending: ""},
                {tag: "selected", fields: {selected: true}, calls: [], pending: ""},
                {tag: "selected needing confirmation", fields: {selected: true, needs_postpaid_confirmation: true}, calls: [], pending: ""},
                {tag: "not usable", fields: {usable: false}, calls: [], pending: ""},
                {tag: "needs confirmation", fields: {needs_postpaid_confirmation: true}, calls: [], pending: "v1"}
            ]
        }
        function test_row_activation(data) {
            const dialog = make_dialog()
            dialog.window.rows = [dialog.window.voice(1, data.fields)]
            const row = rows(dialog)[0]
            // Through the row's keys, whatever the button's state.
            row.activated()
            compare(dialog.window.calls, data.calls)
            compare(dialog.pending_postpaid_voice, data.pending)
            compare(section(dialog, "PostpaidVoiceConfirmPanel") !== null, data.pending !== "")
            if (data.pending !== "") {
                compare(dialog.pending_postpaid_label, "Voice 1")
                const cancel = findChild(section(dialog, "PostpaidVoiceConfirmPanel"), "cancel_button")
                tryCompare(cancel, "activeFocus", true)
                compare(dialog.focus_zone, 99)
            }
        }

        function test_opening_focuses_the_close_button() {
            const dialog = make_dialog()
            const close = button(dialog, "close_button")
            verify(close.activeFocus)
            verify(findChild(close, "focus_ring") !== null)
            compare(dialog.focus_zone, 0)
            compare(close.Accessible.name, "关闭音色管理")
            Tr.index = 1
            compare(close.Accessible.name, "Close voice manager")
        }

        function test_backdrop_closes_and_the_card_does_not() {
            const dialog = make_dialog()
            mouseClick(dialog, 300 + 340, 110 + 300)
            compare(dialog.window.voice_manager_open, true)
            mouseClick(dialog, 100, 100)
            compare(dialog.window.voice_manager_open, false)
        }

        // A click on the card beside its controls gives the focus to the card: the control that
        // held it loses its ring, Space and Return press nothing, the dialog stays open and Tab
        // goes on from the last stop.
        function test_a_click_on_the_card_takes_the_focus_from_the_controls_data() {
            return [
                {tag: "close button", before: "close", after: "row 0"},
                {tag: "prepare button", before: "prepare", back: true, after: "close"},
                {tag: "a row's button", before: "button 1", click: "use_button", after: "prepare"},
                {tag: "a row", before: "row 0", click: "row_focus", after: "button 0"}
            ]
        }
        function test_a_click_on_the_card_takes_the_focus_from_the_controls(data) {
            const dialog = make_dialog_with_rows(2)
            const held = data.click ? findChild(rows(dialog)[data.before === "row 0" ? 0 : 1], data.click) : null
            if (held)
                mouseClick(held, 10, 10)
            else if (data.back)
                tab(true)
            compare(stop(dialog), data.before)
            dialog.window.calls = []
            mouseClick(child(dialog, "intro"), 10, 5)
            const scope = child(dialog, "card_scope")
            verify(scope.activeFocus)
            compare(scope.Window.activeFocusItem, scope)
            for (const name of ["close_button", "prepare_button"]) {
                const ring = findChild(button(dialog, name), "focus_ring")
                verify(ring === null || !ring.visible, name)
            }
            for (const row of made_rows(dialog)) {
                compare(findChild(row, "row_focus_ring").border.width, 0)
                const ring = findChild(findChild(row, "use_button"), "focus_ring")
                verify(ring === null || !ring.visible)
            }
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(dialog.window.calls, [])
            compare(dialog.window.voice_manager_open, true)
            tab(false)
            compare(stop(dialog), data.after)
        }

        // A press on the card's body under the intro (where the list's scroll area lies over
        // the card, beside its rows or with none at all) takes the focus as a press beside the
        // description does, at 980x760 with no voice and with one; the ring was left on the
        // close button and Space closed the manager.
        function test_a_press_on_the_body_beside_the_rows_takes_the_focus_data() {
            const cases = []
            for (const voices of [0, 1]) {
                for (const point of [[490, 450], [300, 600], [800, 400]])
                    cases.push({tag: voices + " voices at " + point, voices: voices, x: point[0], y: point[1],
                                after: voices === 0 ? "prepare" : "row 0"})
            }
            return cases
        }
        function test_a_press_on_the_body_beside_the_rows_takes_the_focus(data) {
            scene.width = 980
            scene.height = 760
            const dialog = make_dialog_with_rows(data.voices)
            compare(stop(dialog), "close")
            // The point is on the card's body, under the list's viewport and beside its rows.
            const list = child(dialog, "voice_list")
            const in_list = list.mapFromItem(scene, data.x, data.y)
            verify(list.contains(in_list), "the list's viewport lies under " + data.x + "," + data.y)
            for (const row of made_rows(dialog)) {
                const in_row = row.mapFromItem(scene, data.x, data.y)
                verify(!row.contains(in_row), "no row lies under the point")
            }
            dialog.window.calls = []
            mouseClick(scene, data.x, data.y)
            const scope = child(dialog, "card_scope")
            compare(scope.Window.activeFocusItem, scope)
            const ring = findChild(button(dialog, "close_button"), "focus_ring")
            verify(ring === null || !ring.visible)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(dialog.window.calls, [])
            compare(dialog.window.voice_manager_open, true)
            tab(false)
            compare(stop(dialog), data.after)
        }

        // Under the card's press the list works as before: the wheel and a drag scroll it, and
        // a row and its button take their own presses.
        function test_the_list_keeps_its_wheel_drag_and_rows() {
            scene.width = 980
            scene.height = 760
            const dialog = make_dialog_with_rows(12)
            const list = child(dialog, "voice_list")
            verify(list.overflowing)
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
            tryVerify(() => list.value < 0, 5000, "the wheel scrolls the list")
            list.scroll_to(0)
            mouseDrag(list, list.width / 2, list.height - 20, 0, -150, Qt.LeftButton, Qt.NoModifier, 20)
            tryVerify(() => list.value < 0, 5000, "a drag scrolls the list")
            list.scroll_to(0)
            mouseClick(findChild(rows(dialog)[1], "row_focus"), 10, 10)
            compare(stop(dialog), "row 1")
            mouseClick(findChild(rows(dialog)[0], "use_button"), 10, 10)
            compare(stop(dialog), "button 0")
        }

        // With many voices the dialog makes the rows in view (and a few beyond) only, each at its
        // own place in the list; the rows scrolled to are made then, and Down from the last row
        // in view reaches the next one.
        function test_rows_are_made_as_they_scroll_into_view() {
            scene.width = 980
            scene.height = 760
            const dialog = make_dialog_with_rows(400)
            const list = child(dialog, "voice_list")
            const in_view = Math.ceil(list.height / 72)
            tryVerify(() => made_rows(dialog).length > 0, 5000, "the first rows are made")
            verify(made_rows(dialog).length <= in_view + 6, made_rows(dialog).length + " rows made for " + in_view + " in view")
            verify(!!rows(dialog)[0])
            verify(!rows(dialog)[399])
            list.scroll_to(-list.maximum)
            tryVerify(() => !!rows(dialog)[399], 5000, "the last row is made once it is in view")
            verify(!rows(dialog)[0], "the first row went with the view")
            verify(made_rows(dialog).length <= in_view + 6)
            const last = rows(dialog)[399]
            compare(last.mapToItem(list, 0, 0).y, 399 * 72 + list.value)
            compare(last.record.name, "Voice 400")
            list.scroll_to(0)
            tryVerify(() => !!rows(dialog)[0], 5000, "the first row is made again")
            tab_to_row(dialog, 0, false)
            for (let i = 0; i < in_view + 3; ++i)
                keyClick(Qt.Key_Down)
            compare(stop(dialog), "row " + (in_view + 3))
            verify(list.value < 0, "the list scrolled to the row")
        }

        function test_return_on_the_close_button_closes() {
            const dialog = make_dialog()
            keyClick(Qt.Key_Return)
            compare(dialog.window.voice_manager_open, false)
        }

        function test_keys_other_than_tab_go_on() {
            const dialog = make_dialog()
            // Escape reaches no handler of the dialog: it stays open and the focus stays.
            keyClick(Qt.Key_Escape)
            compare(dialog.window.voice_manager_open, true)
            verify(button(dialog, "close_button").activeFocus)
        }

        // The Tab cycle through the dialog, each step a real key press. Each row is two stops, the
        // row and then its "Use this voice" while that can act.
        function test_tab_cycle_walks_the_stops_data() {
            const incompatible_and_in_use = (i) => i === 1 ? {usable: false} : i === 2 ? {selected: true} : {}
            return [
                {tag: "qwen forward", rows: 2, back: false,
                 stops: ["row 0", "button 0", "row 1", "button 1", "prepare", "close", "row 0"]},
                {tag: "qwen back", rows: 2, back: true,
                 stops: ["prepare", "button 1", "row 1", "button 0", "row 0", "close", "prepare"]},
                {tag: "qwen no rows", rows: 0, back: false, stops: ["prepare", "close", "prepare"]},
                {tag: "qwen no rows, prepare disabled", rows: 0, querying: true, back: false, stops: ["close", "close"]},
                {tag: "qwen no rows, prepare disabled, back", rows: 0, querying: true, back: true, stops: ["close", "close"]},
                {tag: "last row, prepare disabled", rows: 1, translating: true, back: false, stops: ["row 0", "close", "row 0"]},
                {tag: "querying: no button takes the focus", rows: 2, querying: true, back: true,
                 stops: ["row 1", "row 0", "close", "row 1"]},
                {tag: "incompatible and in-use rows skip their buttons", rows: 3, fields: incompatible_and_in_use, back: false,
                 stops: ["row 0", "button 0", "row 1", "row 2", "prepare", "close"]},
                {tag: "incompatible and in-use rows skip their buttons, back", rows: 3, fields: incompatible_and_in_use,
                 back: true, stops: ["prepare", "row 2", "row 1", "button 0", "row 0", "close"]}
            ]
        }
        function test_tab_cycle_walks_the_stops(data) {
            const dialog = make_dialog_with_rows(data.rows, {voice_query_running: !!data.querying,
                                                             translating: !!data.translating}, data.fields)
            compare(stop(dialog), "close")
            const stops = []
            for (let i = 0; i < data.stops.length; ++i) {
                tab(data.back)
                stops.push(stop(dialog))
            }
            compare(stops, data.stops)
        }

        function test_focused_row_shows_its_outline_and_scrolls_only_as_needed() {
            scene.height = 600
            const dialog = make_dialog_with_rows(8)
            const list = child(dialog, "voice_list")
            const visible = list.height
            // Forward to the last fully visible row: no scrolling.
            const last_visible = Math.floor(visible / 72) - 1
            tab_to_row(dialog, last_visible, false)
            compare(list.value, 0)
            compare(findChild(rows(dialog)[last_visible], "row_focus_ring").border.width, 2)
            // One more: aligned to the bottom edge.
            tab_to_row(dialog, last_visible + 1, false)
            compare(list.value, Math.min(visible - (last_visible + 2) * 72, 0))
            // Back to row 0: aligned to the top.
            tab_to_row(dialog, 0, true)
            compare(list.value, 0)
        }

        function test_list_bar_appears_past_the_visible_height_data() {
            return [
                {tag: "content equal to the list", extra: 0, bar: false, row_width: 632},
                {tag: "one pixel more", extra: 1, bar: true, row_width: 617},
                {tag: "custom bars off", extra: 1, bar: false, row_width: 632, standard: true}
            ]
        }
        function test_list_bar_appears_past_the_visible_height(data) {
            if (data.standard)
                Platform.windows = false
            const dialog = make_dialog()
            dialog.window.rows = voices(dialog.window, 3)
            settle(dialog)
            const list = child(dialog, "voice_list")
            // Make the list exactly as tall as three rows, less `extra`, by resizing the window.
            scene.height = 580 + 48 - (list.height - 3 * 72) - data.extra
            settle(dialog)
            compare(list.height, 3 * 72 - data.extra)
            compare(dialog.list_overflows, data.extra > 0)
            const bar = findChild(list, "scroll_bar")
            compare(bar !== null, data.bar)
            if (bar) {
                compare(bar.mapToItem(list, 0, 0).x, 617)
                compare(bar.width, 15)
            }
            compare(rows(dialog)[0].width, data.row_width)
        }

        function test_bar_follows_rows_added_and_removed() {
            const dialog = make_dialog()
            const list = child(dialog, "voice_list")
            dialog.window.rows = voices(dialog.window, 20)
            tryVerify(() => findChild(list, "scroll_bar") !== null)
            dialog.window.rows = voices(dialog.window, 1)
            tryVerify(() => findChild(list, "scroll_bar") === null)
            compare(section(dialog, "ClonedVoicesEmptyState"), null)
            dialog.window.rows = []
            verify(section(dialog, "ClonedVoicesEmptyState") !== null)
        }

        function test_prepare_and_coming_back_data() {
            return [
                {tag: "enabled on return", busy_on_return: false, focus: "prepare_button"},
                {tag: "disabled on return", busy_on_return: true, focus: "close_button"}
            ]
        }
        function test_prepare_and_coming_back(data) {
            const dialog = make_dialog()
            mouseClick(button(dialog, "prepare_button"))
            compare(dialog.window.reference_page_open, true)
            compare(dialog.window.voice_manager_open, true)
            // A click never moves the focus ring.
            verify(button(dialog, "close_button").activeFocus)
            dialog.window.voice_query_running = data.busy_on_return
            dialog.window.reference_page_open = false
            verify(button(dialog, data.focus).activeFocus)
        }

        function test_postpaid_panel_buttons_data() {
            return [
                {tag: "cancel by click", act: "click cancel", calls: []},
                {tag: "return right away cancels", act: "return", calls: []},
                {tag: "confirm by click", act: "click confirm", calls: ["query_voice_status(\"v2\")"]},
                {tag: "confirm by keys", act: "tab return", calls: ["query_voice_status(\"v2\")"]},
                {tag: "confirm while translating", act: "translate click confirm", calls: []}
            ]
        }
        function test_postpaid_panel_buttons(data) {
            scene.height = 500
            const dialog = make_dialog_with_rows(6, {}, (i) => i === 1 ? {needs_postpaid_confirmation: true} : {})
            const window = dialog.window
            // Reach row 1 by Tab, then activate it with Space.
            tab_to_row(dialog, 1, false)
            compare(dialog.focused_row, 1)
            keyClick(Qt.Key_Space)
            const panel = section(dialog, "PostpaidVoiceConfirmPanel")
            verify(panel !== null)
            compare(findChild(panel, "voice_label").text, "Voice 2")
            tryVerify(() => findChild(panel, "cancel_button").activeFocus)
            switch (data.act) {
            case "click cancel":
                mouseClick(findChild(panel, "cancel_button"))
                break
            case "return":
                keyClick(Qt.Key_Return)
                break
            case "click confirm":
                mouseClick(findChild(panel, "confirm_button"))
                break
            case "tab return":
                tab(false)
                compare(dialog.focus_zone, 100)
                keyClick(Qt.Key_Return)
                break
            case "translate click confirm":
                window.translating = true
                compare(findChild(panel, "confirm_button").enabled, false)
                compare(dimmed(findChild(panel, "confirm_button")), 0.45)
                mouseClick(findChild(panel, "confirm_button"))
                tab(false)
                compare(dialog.focus_zone, 99)
                keyClick(Qt.Key_Return)
                break
            }
            compare(window.calls, data.calls)
            compare(dialog.pending_postpaid_voice, "")
            compare(dialog.pending_postpaid_label, "Voice 2")
            tryCompare(dialog, "focus_zone", 3)
            verify(findChild(rows(dialog)[1], "row_focus").activeFocus)
        }

        function test_postpaid_panel_sits_under_the_list_and_shrinks_it() {
            const dialog = make_dialog()
            dialog.window.rows = [dialog.window.voice(1, {needs_postpaid_confirmation: true,
                                                         name: "A very long postpaid voice name ".repeat(8)})]
            settle(dialog)
            const list = child(dialog, "voice_list")
            const before = list.height
            rows(dialog)[0].activated()
            settle(dialog)
            const loader = child(dialog, "PostpaidVoiceConfirmPanel")
            const panel = loader.item
            compare(loader.y, list.y + list.height + 12)
            compare(list.height, before - 12 - panel.height)
            compare(loader.y + panel.height, 580 - 24)
            compare(panel.width, 632)
            compare(findChild(panel, "voice_label").lineCount, 1)
            compare(findChild(panel, "voice_label").elide, Text.ElideRight)
            compare(panel.color, Qt.color("#29EAB308"))
            Theme.dark = true
            compare(panel.color, Qt.color("#29E8C14A"))
            compare(findChild(panel, "warning").color, Qt.color("#E8C14A"))
        }

        function test_empty_list_with_a_pending_voice_shows_all_three() {
            const dialog = make_dialog()
            dialog.pending_postpaid_voice = "v9"
            settle(dialog)
            const empty = child(dialog, "ClonedVoicesEmptyState")
            const list = child(dialog, "voice_list")
            const panel = child(dialog, "PostpaidVoiceConfirmPanel")
            verify(empty.active && panel.active)
            verify(empty.y + 24 < list.y && list.y < panel.y)
            verify(list.height >= 50)
        }

        // Up and Down move the focus to the neighbour row, held at the first and the last, and
        // scroll it into view; the row is the list's accessible item, named by its voice.
        function test_arrow_keys_move_along_the_rows_data() {
            return [
                {tag: "down from row 0", from: "row 0", keys: [Qt.Key_Down], to: "row 1"},
                {tag: "up from row 2", from: "row 2", keys: [Qt.Key_Up], to: "row 1"},
                {tag: "up at the first row stays", from: "row 0", keys: [Qt.Key_Up, Qt.Key_Up], to: "row 0"},
                {tag: "down at the last row stays", from: "row 7", keys: [Qt.Key_Down], to: "row 7"},
                {tag: "down from a row's button goes to the next row", from: "button 2", keys: [Qt.Key_Down], to: "row 3"},
                {tag: "up from a row's button goes to the row above", from: "button 2", keys: [Qt.Key_Up], to: "row 1"},
                {tag: "down through the list", from: "row 0", keys: Array(7).fill(Qt.Key_Down), to: "row 7"}
            ]
        }
        function test_arrow_keys_move_along_the_rows(data) {
            scene.height = 600
            const dialog = make_dialog_with_rows(8)
            const from = data.from.split(" ")
            tab_to_row(dialog, Number(from[1]), false)
            if (from[0] === "button")
                tab(false)
            compare(stop(dialog), data.from)
            for (const key of data.keys)
                keyClick(key)
            compare(stop(dialog), data.to)
            // The row is fully in view.
            const list = child(dialog, "voice_list")
            const index = dialog.focused_row
            verify(index * 72 >= -list.value && (index + 1) * 72 <= list.height - list.value)
            const node = findChild(rows(dialog)[index], "row_focus")
            compare(node.Accessible.role, Accessible.ListItem)
            compare(node.name, "Voice " + (index + 1))
            compare(node.description, "v" + (index + 1) + " · ws")
            // The next Tab goes on from the row the arrows reached.
            tab(false)
            compare(stop(dialog), "button " + index)
        }

        function test_arrow_keys_go_on_outside_the_rows() {
            const dialog = make_dialog_with_rows(3)
            keyClick(Qt.Key_Down)
            compare(stop(dialog), "close")
            tab(true)
            compare(stop(dialog), "prepare")
            keyClick(Qt.Key_Up)
            compare(stop(dialog), "prepare")
        }

        // A list that fills selects its first row; the rows it opens with leave the focus on the
        // close button.
        function test_a_filled_list_selects_its_first_row() {
            const dialog = make_dialog()
            compare(stop(dialog), "close")
            const requests = dialog.row_focus_request
            dialog.window.rows = voices(dialog.window, 3)
            compare(stop(dialog), "row 0")
            compare(dialog.row_focus_request, requests + 1)
            compare(child(dialog, "voice_list").value, 0)
            // More rows on a list that has some: the focus stays.
            keyClick(Qt.Key_Down)
            dialog.window.rows = voices(dialog.window, 5)
            compare(stop(dialog), "row 1")
            // Emptied and filled again: row 0 again.
            dialog.window.rows = []
            dialog.window.rows = voices(dialog.window, 2)
            compare(stop(dialog), "row 0")
        }
        function test_rows_handed_over_while_opening_leave_the_close_button() {
            const window = createTemporaryObject(window_component, scene)
            const dialog = createTemporaryObject(dialog_component, scene, {window: window})
            dialog.user_init()
            // As the window opens the manager: the rows arrive in the same turn.
            window.rows = voices(window, 3)
            settle(dialog)
            compare(stop(dialog), "close")
            tab(false)
            compare(stop(dialog), "row 0")
        }

        // The postpaid confirmation's end (its pending voice cleared) selects the row it came
        // from again, brought back into view however the list was scrolled meanwhile.
        function test_clearing_the_pending_voice_selects_the_row_again() {
            scene.height = 600
            const dialog = make_dialog_with_rows(10, {}, (i) => i === 7 ? {needs_postpaid_confirmation: true} : {})
            tab_to_row(dialog, 7, false)
            keyClick(Qt.Key_Return)
            const panel = section(dialog, "PostpaidVoiceConfirmPanel")
            verify(panel !== null)
            tryVerify(() => findChild(panel, "cancel_button").activeFocus)
            const list = child(dialog, "voice_list")
            list.scroll_to(0)
            const requests = dialog.row_focus_request
            mouseClick(findChild(panel, "cancel_button"))
            settle(dialog)
            compare(dialog.row_focus_request, requests + 1)
            compare(stop(dialog), "row 7")
            verify(8 * 72 <= list.height - list.value && 7 * 72 >= -list.value)
        }

        // "Use this voice" takes the focus on a click and by Tab, shows its ring, and Space or
        // Return on it uses the voice.
        function test_use_button_takes_the_focus_data() {
            return [
                {tag: "click", how: "click", calls: ["query_voice_status(\"v2\")"]},
                {tag: "tab then space", how: "tab", key: Qt.Key_Space, calls: ["query_voice_status(\"v2\")"]},
                {tag: "tab then return", how: "tab", key: Qt.Key_Return, calls: ["query_voice_status(\"v2\")"]},
                {tag: "click then space", how: "click", key: Qt.Key_Space,
                 calls: ["query_voice_status(\"v2\")", "query_voice_status(\"v2\")"]}
            ]
        }
        function test_use_button_takes_the_focus(data) {
            const dialog = make_dialog_with_rows(3)
            const use = findChild(rows(dialog)[1], "use_button")
            if (data.how === "click") {
                mouseClick(use)
            } else {
                tab_to_row(dialog, 1, false)
                tab(false)
            }
            compare(stop(dialog), "button 1")
            verify(!button(dialog, "close_button").activeFocus)
            verify(findChild(use, "focus_ring") !== null)
            compare(findChild(rows(dialog)[1], "row_focus_ring").border.width, 0)
            if (data.key !== undefined)
                keyClick(data.key)
            compare(dialog.window.calls, data.calls)
        }
        function test_a_click_on_the_row_focuses_the_row() {
            const dialog = make_dialog_with_rows(3)
            mouseClick(findChild(rows(dialog)[2], "row_focus"), 10, 10)
            compare(stop(dialog), "row 2")
            tab(true)
            compare(stop(dialog), "button 1")
        }

        function test_reopening_starts_afresh() {
            let dialog = make_dialog()
            const window = dialog.window
            window.rows = [window.voice(1, {needs_postpaid_confirmation: true})]
            rows(dialog)[0].activated()
            compare(dialog.pending_postpaid_voice, "v1")
            dialog.destroy()
            dialog = createTemporaryObject(dialog_component, scene, {window: window})
            dialog.user_init()
            compare(dialog.pending_postpaid_voice, "")
            compare(child(dialog, "voice_list").value, 0)
            verify(button(dialog, "close_button").activeFocus)
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1000
    height: 800

    TestCase {
        name: "ServiceSettingsPage"
        when: windowShown

        Component {
            id: window_component
            SettingsFakeWindow {
                settings_tab: 0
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
            id: rows_component
            RowList {}
        }

        function make_window(props) {
            return createTemporaryObject(window_component, scene, props || {})
        }
        function make_page(props) {
            const window = make_window(props)
            const dialog = createTemporaryObject(dialog_component, scene, {window: window})
            dialog.take_focus()
            const loader = findChild(dialog, "ServiceSettingsPage")
            verify(loader.active)
            tryVerify(() => loader.status === Loader.Ready)
            waitForItemPolished(findChild(loader.item, "service_column"))
            return loader.item
        }
        function loaded(page, name) {
            const loader = findChild(page, name)
            verify(loader, name)
            return loader.active ? loader.item : null
        }
        function service_rows(page) {
            const column = findChild(page, "service_column")
            const rows = []
            for (let i = 0; i < column.children.length; ++i) {
                const child = column.children[i]
                if (child.service !== undefined && child.status_label !== undefined)
                    rows.push(child)
            }
            return rows
        }
        // Scrolls the page so that `item` sits near the top of the view, with the column laid out.
        function reveal(page, item) {
            const column = findChild(page, "service_column")
            waitForItemPolished(column)
            const at = item.mapToItem(column, 0, 0)
            page.scroll_host.scroll_to(-(at.y - 20))
            waitForRendering(page)
        }
        function bools(values) {
            return createTemporaryObject(rows_component, scene, {values: values})
        }
        function languages(count) {
            const rows = []
            for (let i = 0; i < count; ++i)
                rows.push({chinese_name: "语言" + i, english_name: "Language " + i})
            return rows
        }
        function all_true(count) {
            return bools(new Array(count).fill(true))
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
            RuntimeText.ready = false
        }

        function test_signed_out_qwen_before_the_lists() {
            const page = make_page({provider_index: 3})
            compare(findChild(page, "service_column").children[0].title, "翻译语言")
            verify(loaded(page, "MyLanguagePicker"))
            verify(loaded(page, "TheirLanguagePicker"))
            verify(loaded(page, "LanguageRouteSummary"))
            verify(!loaded(page, "TranslationRoutesEditor"))
            verify(findChild(page, "billing_note").visible)
            verify(loaded(page, "TranslationVoicePicker"))
            verify(findChild(page, "key_storage_note").visible)
            compare(service_rows(page).length, 0)
            for (const name of ["ServiceSettingsHeading", "QwenWorkspaceField", "ApiKeyGuideCard", "ServiceChangeLockedNotice"])
                verify(!loaded(page, name), name)
            // Nothing of the key row is drawn, but the row keeps its place in the column: the
            // height it has with its key state line, so signing in moves nothing below it.
            const key_row = findChild(page, "api_key_row")
            verify(!findChild(page, "api_key_content").visible)
            const signed_out_height = key_row.height
            verify(signed_out_height > 55, "the hidden row keeps room for its key state line")
            waitForItemPolished(findChild(page, "service_column"))
            compare(findChild(page, "TranslationVoicePicker").y, key_row.y + signed_out_height)
            page.window.signed_in = true
            verify(findChild(page, "api_key_content").visible)
            compare(findChild(page, "api_key_state").text, "未配置密钥")
            compare(key_row.height, signed_out_height)
        }

        // The billing note stood 43 px under the "Translation service" heading, in a row shaped
        // for a title it does not have; the first row of "Languages" starts 20 px under its own.
        function test_billing_note_sits_under_its_heading_like_the_first_row_of_languages_data() {
            return [{tag: "Chinese", index: 0}, {tag: "English", index: 1}]
        }
        function test_billing_note_sits_under_its_heading_like_the_first_row_of_languages(data) {
            Tr.index = data.index
            const page = make_page({provider_index: 3, signed_in: true})
            const column = findChild(page, "service_column")
            waitForItemPolished(column)
            const sections = []
            for (let i = 0; i < column.children.length; ++i) {
                const child = column.children[i]
                if (child.heading_y !== undefined)
                    sections.push(findChild(child, "heading"))
            }
            compare(sections.length, 2)
            const bottom = (item) => item.mapToItem(column, 0, item.height).y
            const top = (item) => item.mapToItem(column, 0, 0).y
            const first_row = findChild(loaded(page, "MyLanguagePicker"), "title")
            compare(top(first_row) - bottom(sections[0]), 20)
            compare(top(findChild(page, "billing_note")) - bottom(sections[1]), 20)
            // 12 px under the note, like every row's padding, then the first service row.
            const note_row = findChild(page, "billing_note_row")
            compare(note_row.height - findChild(page, "billing_note").y - findChild(page, "billing_note").height, 12)
        }

        function test_signed_in_rows_by_service_data() {
            return [
                {tag: "Doubao", provider: 0, workspace: false, guide: true, voice: true, heading: "豆包同声传译 设置"},
                {tag: "Gemini", provider: 1, workspace: false, guide: false, voice: false, heading: "Gemini Live 设置"},
                {tag: "Qwen", provider: 3, workspace: true, guide: true, voice: true, heading: "千问 Live 设置"},
                {tag: "index 4", provider: 4, workspace: false, guide: false, voice: false, heading: ""},
                {tag: "index -1", provider: -1, workspace: false, guide: false, voice: false, heading: ""}
            ]
        }

        function test_signed_in_rows_by_service(data) {
            const page = make_page({signed_in: true, provider_index: data.provider})
            const heading = loaded(page, "ServiceSettingsHeading")
            compare(heading.title, data.heading)
            compare(heading.height, 47.5)
            compare(!!loaded(page, "QwenWorkspaceField"), data.workspace)
            compare(!!loaded(page, "ApiKeyGuideCard"), data.guide)
            compare(!!loaded(page, "TranslationVoicePicker"), data.voice)
            verify(findChild(page, "api_key_content").visible)
        }

        function test_service_rows_in_order() {
            const page = make_page({signed_in: true, provider_index: 0})
            const rows = service_rows(page)
            compare(rows.map(r => r.service), [3, 0, 1, 2])
            compare(rows.map(r => r.index), [0, 1, 2, 3])
            compare(rows.map(r => r.status_label), ["未配置", "未配置", "即将上架", "即将上架"])
            compare(rows.map(r => findChild(r, "divider").visible), [true, true, true, false])
            compare(rows.map(r => r.selected), [false, true, false, false])
            compare(rows.map(r => r.selectable), [true, true, false, false])
        }

        function test_service_row_selects_by_click_and_key_data() {
            return [
                {tag: "click Qwen", how: "click", row: 0, provider: 3, calls: ["select_provider(3)"]},
                {tag: "space on Qwen", how: Qt.Key_Space, row: 0, provider: 3, calls: ["select_provider(3)"]},
                {tag: "click Gemini: coming soon", how: "click", row: 2, provider: 0, calls: []},
                {tag: "while translating", how: "click", row: 0, provider: 0, calls: [], translating: true},
                {tag: "while a venue runs", how: "action", row: 0, provider: 0, calls: [], venue: true},
                {tag: "accessible action", how: "action", row: 0, provider: 3, calls: ["select_provider(3)"]}
            ]
        }

        function test_service_row_selects_by_click_and_key(data) {
            const page = make_page({signed_in: true, provider_index: 0, translating: !!data.translating,
                                    venue_running: !!data.venue})
            const row = service_rows(page)[data.row]
            reveal(page, row)
            if (data.how === "click") {
                mouseClick(row)
            } else if (data.how === "action") {
                findChild(row, "service_row_accessible").do_action("Press")
            } else {
                findChild(row, "focus_scope").forceActiveFocus(Qt.TabFocusReason)
                keyClick(data.how)
            }
            compare(page.window.calls, data.calls)
            compare(page.window.provider_index, data.provider)
        }

        function test_key_pill_turns_green() {
            const page = make_page({signed_in: true, provider_index: 3})
            const qwen = service_rows(page)[0]
            compare(qwen.status_label, "未配置")
            reveal(page, qwen)
            page.window.service_rows = bools([false, false, false, true])
            compare(qwen.status_label, "密钥已配置")
            compare(findChild(qwen, "pill").color, Theme.success_tint_color)
        }

        function test_key_state_line_data() {
            return [
                {tag: "service 1 has a key", provider: 1, flags: [false, true, false, false], text: "Key configured"},
                {tag: "service 2 has none", provider: 2, flags: [false, true, false, false], text: "no key"},
                {tag: "two-entry model", provider: 2, flags: [true, true], text: "no key"},
                {tag: "saved", provider: 2, flags: [], status: "已保存到本机文件", text: "Saved on this device"},
                {tag: "run only", provider: 0, flags: [], status: "仅本次运行可用 · 保存失败", text: "Available for this run only · save failed"}
            ]
        }

        function test_key_state_line(data) {
            Tr.index = 1
            const page = make_page({signed_in: true, provider_index: data.provider, service_rows: bools(data.flags),
                                    api_key_status_text: data.status || ""})
            compare(findChild(page, "api_key_state").text, data.text)
            compare(page.key_button.text, data.flags[data.provider] === true ? "Replace key" : "Set key")
        }

        function test_key_button_opens_the_dialog_with_the_workspace() {
            const page = make_page({signed_in: true, provider_index: 0, qwen_workspace: "llm-1"})
            const key_row = findChild(page, "api_key_row")
            compare(page.key_button.x + page.key_button.width, key_row.width)
            compare(page.key_button.y, (key_row.height - 1 - 30) / 2)
            reveal(page, page.key_button)
            mouseClick(page.key_button)
            compare(page.window.api_key_dialog_open, true)
            compare(page.window.api_key_dialog_workspace, "llm-1")
            compare(page.window.api_key_dialog_for_venue, false)
            verify(!page.key_button.activeFocus, "a click does not focus the button")
        }

        function test_locked_notice_while_translating() {
            const page = make_page({signed_in: true, provider_index: 0})
            verify(!loaded(page, "ServiceChangeLockedNotice"))
            page.window.translating = true
            const notice = loaded(page, "ServiceChangeLockedNotice")
            compare(notice.text, "翻译进行中不能切换服务")
            compare(notice.height, 22)
            compare(notice.color, Theme.muted_color)
            page.window.translating = false
            verify(!loaded(page, "ServiceChangeLockedNotice"))
        }

        function test_routes_editor_replaces_the_pickers() {
            const page = make_page({signed_in: true, provider_index: 3})
            page.window.qwen_meeting_languages_ready = true
            verify(loaded(page, "TranslationRoutesEditor"))
            for (const name of ["MyLanguagePicker", "TheirLanguagePicker", "LanguageRouteSummary"])
                verify(!loaded(page, name), name)
            page.window.qwen_meeting_languages_ready = false
            verify(!loaded(page, "TranslationRoutesEditor"))
            verify(loaded(page, "MyLanguagePicker"))
        }

        function test_route_box_picks_data() {
            return [
                {tag: "the same entry sends nothing", pick: 1, accept: false, calls: [], shown: 1},
                {tag: "refused: back on the old entry", pick: 2, accept: false, calls: ["select_qwen_meeting_language(1, 2)"], shown: 1},
                {tag: "accepted: the new entry", pick: 2, accept: true, calls: ["select_qwen_meeting_language(1, 2)"], shown: 2}
            ]
        }

        function test_route_box_picks(data) {
            const page = make_page({signed_in: true, provider_index: 3, qwen_meeting_languages_ready: true})
            const w = page.window
            w.qwen_source_language_names.values = ["中文", "English", "日本語"]
            w.qwen_target_language_names.values = ["中文", "English", "日本語"]
            w.accept_route_picks = data.accept
            const combo = findChild(page, "route_combo_1")
            tryCompare(combo, "currentIndex", 1)
            combo.currentIndex = data.pick
            combo.activated(data.pick)
            compare(w.calls, data.calls)
            compare(combo.currentIndex, data.shown)
        }

        function test_route_boxes_follow_the_window() {
            const page = make_page({signed_in: true, provider_index: 3, qwen_meeting_languages_ready: true})
            const w = page.window
            w.qwen_source_language_names.values = ["中文", "English", "日本語"]
            w.qwen_target_language_names.values = ["中文", "English"]
            w.qwen_route_indices.values = [2, 0, 1, 1]
            tryVerify(() => findChild(page, "route_combo_2").currentText === "English")
            compare([0, 1, 2, 3].map(s => findChild(page, "route_combo_" + s).currentText), ["日本語", "中文", "English", "English"])
            w.translating = true
            verify([0, 1, 2, 3].every(s => !findChild(page, "route_combo_" + s).enabled))
            compare(w.calls, [])
        }

        function test_option_list_heights_data() {
            return [
                {tag: "1", rows: 1, height: 48, bar: false},
                {tag: "7", rows: 7, height: 288, bar: false},
                {tag: "8", rows: 8, height: 320, bar: true, range: 8},
                {tag: "20", rows: 20, height: 320, bar: true, range: 488}
            ]
        }

        function test_option_list_heights(data) {
            Platform.windows = true
            const page = make_page({signed_in: true, provider_index: 1, meeting_language_options_ready: true,
                                    meeting_language_options: languages(data.rows), qwen_language_menu: 0})
            const scroller = findChild(loaded(page, "MyLanguagePicker"), "MyLanguageOptionScroller").item
            compare(scroller.height, data.height)
            const bar = findChild(scroller, "scroll_bar")
            compare(!!bar, data.bar)
            if (data.bar) {
                compare(bar.maximum, data.range)
                compare(bar.mapToItem(scroller, 0, 0).x, 245)
            }
        }

        function test_list_rows_follow_the_allowed_flags() {
            const page = make_page({signed_in: true, provider_index: 1, meeting_language_options_ready: true,
                                    meeting_language_options: languages(3), meeting_source_allowed: bools([true, false]),
                                    qwen_language_menu: 0})
            const picker = loaded(page, "MyLanguagePicker")
            const rows = [0, 1, 2].map(i => findChild(picker, "language_row_" + i))
            compare(rows.map(r => r.enabled), [true, false, false])
            page.window.translating = true
            compare(rows.map(r => r.enabled), [false, false, false])
        }

        function test_fixed_choices_neither_active_and_acting_while_translating() {
            const page = make_page({signed_in: true, provider_index: 0, qwen_language_menu: 0, translating: true})
            const picker = loaded(page, "MyLanguagePicker")
            picker.selected_index = -1
            const a = findChild(picker, "choice_a")
            const b = findChild(picker, "choice_b")
            reveal(page, b)
            verify(!a.active && !b.active)
            mouseClick(b)
            compare(page.window.calls, ["set_direction(1)"])
            compare(page.window.qwen_language_menu, -1)
        }

        // The handlers of both pickers: [picker, mode, direction before, row] -> calls, direction.
        function test_picker_choices_data() {
            return [
                {tag: "I speak, fixed, direction 0, row 0: only closes", picker: "MyLanguagePicker", lists: false, direction: 0, row: 0, calls: [], after: 0},
                {tag: "I speak, fixed, direction 0, row 1", picker: "MyLanguagePicker", lists: false, direction: 0, row: 1, calls: ["set_direction(1)"], after: 1},
                {tag: "I speak, fixed, direction 1, row 0", picker: "MyLanguagePicker", lists: false, direction: 1, row: 0, calls: ["set_direction(0)"], after: 0},
                {tag: "They speak, fixed, direction 0, row 1: only closes", picker: "TheirLanguagePicker", lists: false, direction: 0, row: 1, calls: [], after: 0},
                {tag: "They speak, fixed, direction 0, row 0", picker: "TheirLanguagePicker", lists: false, direction: 0, row: 0, calls: ["set_direction(1)"], after: 1},
                {tag: "They speak, fixed, direction 1, row 1", picker: "TheirLanguagePicker", lists: false, direction: 1, row: 1, calls: ["set_direction(0)"], after: 0},
                {tag: "I speak, lists, the chosen row", picker: "MyLanguagePicker", lists: true, direction: 0, row: 0, calls: ["meeting_language_selected(0, 0)"], after: 0},
                {tag: "They speak, lists, the chosen row", picker: "TheirLanguagePicker", lists: true, direction: 0, row: 1, calls: ["meeting_language_selected(1, 1)"], after: 0}
            ]
        }

        function test_picker_choices(data) {
            const open = data.picker === "MyLanguagePicker" ? 0 : 1
            const page = make_page({signed_in: true, provider_index: 0, direction_index: data.direction, qwen_language_menu: open,
                                    meeting_language_options_ready: data.lists, meeting_language_options: languages(data.lists ? 2 : 0),
                                    meeting_source_allowed: all_true(2), meeting_target_allowed: all_true(2)})
            const picker = loaded(page, data.picker)
            verify(picker.open)
            const row = data.lists ? findChild(picker, "language_row_" + data.row) : findChild(picker, data.row === 0 ? "choice_a" : "choice_b")
            if (data.lists)
                verify(row.selected)
            reveal(page, row)
            mouseClick(row)
            compare(page.window.calls, data.calls)
            compare(page.window.direction_index, data.after)
            compare(page.window.qwen_language_menu, -1)
            verify(!picker.open)
        }

        function test_expand_action_opens_one_picker_at_a_time() {
            const page = make_page({signed_in: true, provider_index: 0})
            const mine = loaded(page, "MyLanguagePicker")
            const theirs = loaded(page, "TheirLanguagePicker")
            findChild(mine, "accessible").do_action("Expand")
            compare(page.window.qwen_language_menu, 0)
            verify(mine.open && !theirs.open)
            findChild(theirs, "accessible").do_action("Expand")
            compare(page.window.qwen_language_menu, 1)
            verify(!mine.open && theirs.open)
            findChild(theirs, "accessible").do_action("Expand")
            compare(page.window.qwen_language_menu, -1)
        }

        function test_doubao_hint_under_the_fixed_choices() {
            Tr.index = 1
            const page = make_page({signed_in: true, provider_index: 0, qwen_language_menu: 1})
            const theirs = loaded(page, "TheirLanguagePicker")
            const hint = findChild(theirs, "hint")
            compare(hint.text, "Choose another model if you need other languages.")
            const options = findChild(theirs, "popup")
            compare(findChild(theirs, "LanguageListHint").y, 82)
            compare(options.height, 82 + hint.implicitHeight + 17)
            page.window.provider_index = 1
            verify(!findChild(theirs, "LanguageListHint").active)
        }

        function test_summary_and_field_without_my_language() {
            Tr.index = 1
            const page = make_page({signed_in: true, provider_index: 1, english_ui: true, meeting_language_options_ready: true,
                                    meeting_language_options: [{chinese_name: "中文", english_name: "Chinese"},
                                                               {chinese_name: "英语", english_name: "English"}],
                                    meeting_source_index: -1, meeting_language_position: 1})
            compare(loaded(page, "MyLanguagePicker").value, "")
            compare(findChild(loaded(page, "LanguageRouteSummary"), "summary").text,
                    "I speak ; they speak English. Both directions use translated speech.")
            page.window.meeting_source_index = 0
            compare(loaded(page, "MyLanguagePicker").value, "Chinese")
        }

        function test_guide_card_data() {
            return [
                {tag: "default line", error: "", ready: false, description: true},
                {tag: "three lines of error", error: "word ".repeat(60), ready: false, description: true},
                {tag: "localized to nothing", error: "无法打开系统浏览器", ready: true, description: false}
            ]
        }

        function test_guide_card(data) {
            RuntimeText.ready = data.ready
            const page = make_page({signed_in: true, provider_index: 3, api_key_guide_error_text: data.error})
            const card = loaded(page, "ApiKeyGuideCard")
            const description = findChild(card, "description")
            compare(description.visible, data.description)
            if (data.description) {
                compare(card.height, Math.max(21 + 2 + description.implicitHeight, 30) + 25)
            } else {
                compare(card.height, 55)
                compare(card.button.y, 12)
            }
            reveal(page, card.button)
            mouseClick(card.button)
            compare(page.window.api_key_guide_error_text, "")
            compare(page.window.calls, ["open_api_key_guide(3)"])
            verify(card.button.activeFocus, "a click focuses the guide button")
        }

        function test_workspace_field_data() {
            return [
                {tag: "state 0", state: 0, extra: 0, message: ""},
                {tag: "state 1", state: 1, extra: 20, message: "Invalid workspace ID or Beijing API URL"},
                {tag: "state 2", state: 2, extra: 20, message: "Workspace not saved. Please try again."}
            ]
        }

        function test_workspace_field(data) {
            const page = make_page({signed_in: true, provider_index: 3})
            const row = loaded(page, "QwenWorkspaceField")
            const text_column = 21 + 2 + findChild(row, "hint").implicitHeight
            page.window.qwen_workspace_state = data.state
            compare(row.field.height, 38 + data.extra)
            compare(row.height, Math.max(38 + data.extra, text_column) + 25)
            compare(row.field.error_text, data.message)
            if (data.state !== 0)
                compare(findChild(row.field, "box").border.color, Theme.danger_color)
        }

        function test_workspace_field_edits_go_to_the_application() {
            const page = make_page({signed_in: true, provider_index: 3, qwen_workspace: "ab"})
            const row = loaded(page, "QwenWorkspaceField")
            compare(row.field.text, "ab")
            row.field.focus_input()
            keyClick(Qt.Key_End)
            keyClick("c")
            compare(page.window.qwen_workspace, "abc")
            compare(page.window.calls, ["check_qwen_workspace(abc)"])
            page.window.qwen_workspace = "llm-x"
            compare(row.field.text, "llm-x")
            keyClick(Qt.Key_Return)
            compare(page.window.calls.length, 1, "Enter does nothing")
        }

        function test_voice_value_data() {
            return [
                {tag: "a voice", index: 1, text: "VV"},
                {tag: "index -1: the warning", index: -1, text: "The saved voice is unavailable; choose another voice"},
                {tag: "past the end: empty", index: 7, text: ""}
            ]
        }

        function test_voice_value(data) {
            Tr.index = 1
            const page = make_page({signed_in: true, provider_index: 0, doubao_voice_index: data.index})
            compare(loaded(page, "TranslationVoicePicker").value_text, data.text)
        }

        function test_voice_box_opens_the_list_and_reports_its_place() {
            const page = make_page({signed_in: true, provider_index: 3, voice_list_kind: 2, voice_list_origin: 2})
            const voice = loaded(page, "TranslationVoicePicker")
            reveal(page, voice)
            const anchor = page.window.voice_anchor_rect_0
            const at = voice.mapToItem(null, voice.width - 260, (voice.height - 1 - 38) / 2)
            compare([anchor.x, anchor.y, anchor.width, anchor.height], [at.x, at.y, 260, 38])
            mouseClick(findChild(voice, "field"))
            compare([page.window.voice_list_kind, page.window.voice_list_origin, page.window.voice_list_open], [0, 0, true])
            mouseClick(findChild(voice, "field"))
            verify(!page.window.voice_list_open)
        }

        // Rows above the voice box that grow (an open language list, a message under the
        // workspace field) move it: the list opens where the box now is.
        function test_voice_box_anchor_follows_rows_above_data() {
            return [
                {tag: "the I speak list opens", props: {signed_in: true, provider_index: 0},
                 change: (w) => { w.qwen_language_menu = 0 }},
                {tag: "the workspace field shows its message", props: {signed_in: true, provider_index: 3},
                 change: (w) => { w.qwen_workspace_state = 1 }}
            ]
        }

        function test_voice_box_anchor_follows_rows_above(data) {
            const page = make_page(data.props)
            const voice = loaded(page, "TranslationVoicePicker")
            const before = voice.mapToItem(null, 0, 0).y
            data.change(page.window)
            waitForItemPolished(findChild(page, "service_column"))
            tryVerify(() => voice.mapToItem(null, 0, 0).y > before + 10)
            const at = voice.mapToItem(null, voice.width - 260, (voice.height - 1 - 38) / 2)
            tryCompare(page.window.voice_anchor_rect_0, "y", at.y)
            compare(page.window.voice_anchor_rect_0.x, at.x)
        }

        function test_voice_box_tab_data() {
            return [
                {tag: "Shift+Tab with Doubao: the key button", provider: 0, shift: true, key_focus: true},
                {tag: "Shift+Tab with Qwen", provider: 3, shift: true, key_focus: false},
                {tag: "Tab with Doubao", provider: 0, shift: false, key_focus: false}
            ]
        }

        function test_voice_box_tab(data) {
            const page = make_page({signed_in: true, provider_index: data.provider, voice_list_in_settings: true})
            const voice = loaded(page, "TranslationVoicePicker")
            voice.focus_field()
            keyClick(data.shift ? Qt.Key_Backtab : Qt.Key_Tab, data.shift ? Qt.ShiftModifier : Qt.NoModifier)
            compare(page.key_button.activeFocus, data.key_focus)
            compare(page.window.voice_list_in_settings, false)
            compare(page.window.focus_move_backward, data.shift)
            compare(page.window.focus_move_request, 1)
        }

        function test_voice_notice_line() {
            RuntimeText.ready = false
            const page = make_page({signed_in: true, provider_index: 0})
            verify(!loaded(page, "ServiceVoiceNoticeLine"))
            page.window.voice_selection_notice_text = "音色设置保存失败，请重试"
            const line = loaded(page, "ServiceVoiceNoticeLine")
            compare(line.text, "音色设置保存失败，请重试")
            compare(line.color, Theme.danger_color)
        }

        function test_storage_note_data() {
            return [
                {tag: "this build's seal", windows: true, text: "Keys saved here are encrypted with AES-256-GCM and a per-user key file, never written to settings.toml."},
                {tag: "private file", windows: false, text: "Keys saved here go to a private local file (mode 0600), never settings.toml."}
            ]
        }

        function test_storage_note(data) {
            Tr.index = 1
            Platform.windows = data.windows
            const page = make_page({signed_in: false})
            const note = findChild(page, "key_storage_note")
            compare(note.text, data.text)
            verify(note.text.indexOf("DPAPI") < 0)
            compare(findChild(page, "key_storage_row").height, Math.max(note.implicitHeight, 14) + 16)
        }

        Component {
            id: bare_page_component
            ServiceSettingsPage {}
        }
        // Below 65 px the page keeps a 50 px column and takes the bar's 15 px from it.
        function test_a_narrow_page_with_the_bar_data() {
            return [20, 40, 55, 60, 64, 65, 66, 100, 400].map(width => ({tag: "width " + width, width: width}))
        }
        function test_a_narrow_page_with_the_bar(data) {
            Platform.windows = true
            const window = make_window({signed_in: true, provider_index: 3})
            const page = createTemporaryObject(bare_page_component, scene, {window: window, width: data.width, height: 120})
            verify(page.scroll_host.overflowing)
            compare(page.content_width, Math.max(data.width, 50) - 15)
            compare(findChild(page, "service_column").width, Math.max(data.width, 50) - 15 - 56)
            compare(findChild(page, "scroll_bar").parent.x, Math.max(data.width, 50) - 15)
            // Without the bar the column is the page's, at least 50.
            Platform.windows = false
            compare(page.content_width, Math.max(data.width, 50))
            compare(findChild(page, "service_column").width, Math.max(data.width, 50) - 56)
            Platform.windows = true
        }

        function test_overflow_narrows_the_column_by_the_bar() {
            Platform.windows = true
            const page = make_page({signed_in: true, provider_index: 3})
            const column = findChild(page, "service_column")
            verify(page.scroll_host.overflowing)
            compare(column.width, page.width - 15 - 56)
            verify(findChild(page, "scroll_bar"))
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1280
    height: 880

    Component {
        id: window_component
        PopupFakeWindow {}
    }
    Component {
        id: picker_component
        AudioDevicePicker { width: scene.width; height: scene.height }
    }
    Component {
        id: dialog_component
        AudioDeviceDialog { width: scene.width; height: scene.height }
    }
    Component {
        id: node_menu_component
        TranslationNodeMenu { width: scene.width; height: scene.height }
    }
    Component {
        id: service_menu_component
        ServiceMenu { width: scene.width; height: scene.height }
    }
    Component {
        id: monitor_component
        SpeakMonitorCard { width: scene.width; height: scene.height }
    }
    Component {
        id: voice_list_component
        VoicePickList { width: scene.width; height: scene.height }
    }
    Component {
        id: prompt_component
        VirtualDeviceInstallPrompt { width: scene.width; height: scene.height }
    }
    Component {
        id: rows_component
        RowList {}
    }

    TestCase {
        name: "Popups"
        when: windowShown

        function make(component, window_props) {
            const window = createTemporaryObject(window_component, scene, window_props || {})
            const item = createTemporaryObject(component, scene, {window: window})
            return {window: window, item: item}
        }
        function rows(count, prefix) {
            const values = []
            for (let i = 0; i < count; ++i)
                values.push((prefix || "Device ") + i)
            return createTemporaryObject(rows_component, scene, {values: values})
        }
        function node(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function center_of(item) {
            return item.mapToItem(scene, item.width / 2, item.height / 2)
        }
        function click_on(item) {
            const p = center_of(item)
            mouseClick(scene, p.x, p.y)
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
            scene.width = 1280
            scene.height = 880
        }

        // ---- Audio device picker ----

        function test_picker_card_height_data() {
            return [
                {tag: "30 rows stop at 580 and scroll", count: 30, role: 1, y: 100, scrolls: true},
                {tag: "3 rows with room", count: 3, role: 4, y: 806, scrolls: false}
            ]
        }
        function test_picker_card_height(data) {
            const p = make(picker_component, {device_picker_role: data.role, device_picker_y: data.y,
                                              device_picker_rows: rows(data.count)})
            const card = node(p.item, "card")
            const hint = node(p.item, "hint")
            compare(card.height, data.scrolls ? 580 : data.count * 40 + 68 + hint.implicitHeight)
            compare(p.item.list.overflowing, data.scrolls)
        }

        function test_picker_switch_areas_data() {
            return [
                {tag: "idle: all six", captions: 0, busy: false, shown: [1, 2, 3, 4, 5, 6]},
                {tag: "caption rows: only 3 and 4", captions: 2, busy: false, shown: [3, 4]},
                {tag: "session busy: only 3 and 4", captions: 0, busy: true, shown: [3, 4]}
            ]
        }
        function test_picker_switch_areas(data) {
            const p = make(picker_component, {session_busy: data.busy, shown_caption_rows: rows(data.captions, "Caption ")})
            for (let role = 1; role <= 6; ++role)
                compare(node(p.item, "switch_area_" + role).visible, data.shown.indexOf(role) >= 0, "role " + role)
        }

        function test_picker_click_in_a_hidden_area_closes() {
            const p = make(picker_component, {session_busy: true, device_anchor_rect_1: {x: 40, y: 40, width: 100, height: 30},
                                              device_picker_y: 500, device_picker_role: 3})
            mouseClick(scene, 60, 50)
            compare(p.window.device_picker_open, false)
            compare(p.window.calls, [])
        }

        function test_picker_switch_area_reopens_its_role() {
            const p = make(picker_component, {device_anchor_rect_2: {x: 40, y: 40, width: 100, height: 30},
                                              device_picker_y: 500, device_picker_role: 3})
            mouseClick(scene, 60, 50)
            compare(p.window.calls, ["open_device_picker(false,2)"])
            compare(p.window.device_picker_open, true)
        }

        function test_picker_texts_data() {
            return [
                {tag: "role 1", role: 1, input: true, venue: false, en: false, title: "我的麦克风", hint: "用于翻译你自己讲话的输入设备。", muted: true},
                {tag: "role 4 en", role: 4, input: false, venue: false, en: true, title: "My speakers",
                 hint: "Their translated voice plays here. Orvane virtual devices are hidden.", muted: false},
                {tag: "role 3 venue en", role: 3, input: true, venue: true, en: true, title: "Capture device",
                 hint: "Capture speech from the venue microphone or mixer.", muted: false},
                {tag: "role 2 venue", role: 2, input: false, venue: true, en: false, title: "播报扬声器",
                 hint: "目标语言译声从这里播报；不显示 Orvane 虚拟声卡。", muted: false},
                {tag: "role 5 en", role: 5, input: false, venue: false, en: true, title: "Incoming audio",
                 hint: "Choose the system or app audio to translate.", muted: false},
                {tag: "role 6", role: 6, input: false, venue: false, en: false, title: "会议扬声器",
                 hint: "请在会议软件中选择相同的扬声器。", muted: false}
            ]
        }
        function test_picker_texts(data) {
            Tr.index = data.en ? 1 : 0
            const p = make(picker_component, {device_picker_role: data.role, device_picker_for_input: data.input,
                                              device_picker_for_venue: data.venue, english_ui: data.en,
                                              device_picker_rows: rows(2)})
            compare(node(p.item, "title").text, data.title)
            // The title is one line, neither wrapped nor elided, and each role's title fits its
            // box beside Refresh (194 px in English, 212 in Chinese) whole.
            const title = node(p.item, "title")
            compare(title.overflow, Text.ElideNone)
            compare(title.wrap, Text.NoWrap)
            compare(title.width, data.en ? 194 : 212)
            verify(title.content_width > 0 && title.content_width <= title.width, title.content_width)
            compare(title.line_count, 1)
            compare(node(p.item, "hint").text, data.hint)
            compare(p.item.refresh_button.width, data.en ? 96 : 78)
            compare(p.item.list.first_row_muted, data.muted)
        }

        function test_picker_refresh_asks_the_mode_for_lists_data() {
            return [{tag: "meeting", venue: false, call: "refresh_audio_devices()"},
                    {tag: "venue", venue: true, call: "refresh_venue_devices()"}]
        }
        function test_picker_refresh_asks_the_mode_for_lists(data) {
            const p = make(picker_component, {device_picker_for_venue: data.venue, device_picker_rows: rows(2)})
            click_on(p.item.refresh_button)
            compare(p.window.calls, [data.call])
            compare(p.window.device_picker_open, true)
            verify(!p.item.refresh_button.activeFocus, "a click does not focus Refresh")
        }

        function test_picker_row_click_chooses_and_title_click_closes() {
            const p = make(picker_component, {device_picker_rows: rows(3), device_picker_y: 100})
            click_on(node(p.item, "row_2"))
            compare(p.window.calls, ["choose_picked_device(2)"])
            click_on(node(p.item, "title"))
            compare(p.window.device_picker_open, false)
        }

        // ---- Audio device dialog ----

        function test_dialog_card_height_data() {
            return [{tag: "880 high", h: 880, card: 430}, {tag: "510 high", h: 510, card: 430},
                    {tag: "400 high", h: 400, card: 320}]
        }
        function test_dialog_card_height(data) {
            scene.height = data.h
            const d = make(dialog_component, {device_picker_mode: false, device_picker_rows: rows(20)})
            compare(node(d.item, "card").height, data.card)
            verify(d.item.list.height >= 50)
            const done = d.item.done_button
            compare(done.y + done.height, data.card - 24)
        }

        function test_dialog_texts_data() {
            return [
                {tag: "microphone", input: true, output: false, title: "Select my microphone", hint: "Choose an available audio device", muted: true},
                {tag: "output", input: false, output: true, title: "Translated audio output",
                 hint: "Choose a physical output device for the other side’s translated voice", muted: false},
                {tag: "other side", input: false, output: false, title: "Select other-side audio", hint: "Choose an available audio device", muted: true}
            ]
        }
        function test_dialog_texts(data) {
            Tr.index = 1
            const d = make(dialog_component, {device_picker_mode: false, device_picker_for_input: data.input,
                                              device_picker_for_output: data.output})
            compare(node(d.item, "title").text, data.title)
            compare(node(d.item, "hint").text, data.hint)
            compare(d.item.list.first_row_muted, data.muted)
        }

        function test_dialog_clicks_on_the_card_close_without_applying_data() {
            return [{tag: "card surface", target: "card"}, {tag: "title", target: "title"}, {tag: "hint", target: "hint"}]
        }
        function test_dialog_clicks_on_the_card_close_without_applying(data) {
            const d = make(dialog_component, {device_picker_mode: false, device_picker_rows: rows(2)})
            const target = node(d.item, data.target)
            const p = data.target === "card" ? target.mapToItem(scene, target.width - 10, 10) : center_of(target)
            mouseClick(scene, p.x, p.y)
            compare(d.window.device_picker_open, false)
            compare(d.window.calls, [])
        }

        function test_dialog_buttons() {
            const d = make(dialog_component, {device_picker_mode: false, device_picker_rows: rows(2)})
            click_on(d.item.refresh_button)
            compare(d.window.calls, ["refresh_audio_devices()"])
            compare(d.window.device_picker_open, true)
            click_on(node(d.item, "row_1"))
            compare(d.window.calls, ["refresh_audio_devices()", "choose_picked_device(1)"])
            click_on(d.item.done_button)
            compare(d.window.device_picker_open, false)
            compare(d.window.calls.length, 2)
        }

        // A click gives the pressed button the keyboard focus and its ring, as Tab does; Space
        // then presses it again.
        function test_dialog_click_focuses_the_button() {
            const d = make(dialog_component, {device_picker_mode: false, device_picker_rows: rows(2)})
            const ring = () => findChild(d.item.refresh_button, "focus_ring")
            verify(!d.item.refresh_button.activeFocus)
            verify(!ring(), "no ring before the click")
            click_on(d.item.refresh_button)
            verify(d.item.refresh_button.activeFocus)
            verify(ring() && ring().visible, "the clicked button shows its ring")
            keyClick(Qt.Key_Space)
            compare(d.window.calls, ["refresh_audio_devices()", "refresh_audio_devices()"])
            compare(d.window.device_picker_open, true)
        }

        // ---- Translation node menu ----

        function test_node_menu_keys_data() {
            return [
                {tag: "Down on row 2 stays", start: 2, key: Qt.Key_Down, highlight: 2, calls: []},
                {tag: "Up on row 0 stays", start: 0, key: Qt.Key_Up, highlight: 0, calls: []},
                {tag: "Down moves one", start: 0, key: Qt.Key_Down, highlight: 1, calls: []},
                {tag: "Return chooses and gives focus back", start: 1, key: Qt.Key_Return, highlight: 1,
                 calls: ["choose_translation_node(1)", "focus_element(1)"]},
                {tag: "Space chooses", start: 2, key: Qt.Key_Space, highlight: 2,
                 calls: ["choose_translation_node(2)", "focus_element(1)"]},
                {tag: "Escape closes", start: 0, key: Qt.Key_Escape, highlight: 0, calls: ["focus_element(1)"]}
            ]
        }
        function test_node_menu_keys(data) {
            const m = make(node_menu_component, {node_menu_highlight: data.start})
            m.item.take_focus()
            keyClick(data.key)
            compare(m.window.node_menu_highlight, data.highlight)
            compare(m.window.calls, data.calls)
            compare(m.window.start_overlay_open, data.key !== Qt.Key_Escape)
        }

        function test_node_menu_rows_follow_the_language() {
            const m = make(node_menu_component, {node_menu_anchor: {x: 500, y: 300, width: 120, height: 30}})
            compare(m.item.rows, ["自动（探测中…）", "上海", "新加坡"])
            m.window.english_ui = true
            m.window.auto_node_label = "Auto-Shanghai"
            compare(m.item.rows, ["Auto-Shanghai", "Shanghai", "Singapore"])
            const card = node(m.item, "card")
            compare([card.x, card.y], [500, 334])
        }

        // The automatic row's text changes while the menu is open (the route check ends): a
        // row that Tab reached keeps the focus, and the next Tab goes on from it.
        function test_node_menu_rows_keep_the_focus_as_the_automatic_row_changes() {
            const m = make(node_menu_component, {node_menu_anchor: {x: 500, y: 300, width: 120, height: 30}})
            m.item.take_focus()
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(node(m.item, "row_1").activeFocus, "Tab reached the second row")
            m.window.auto_node_label = "自动（暂不可用）"
            compare(node(m.item, "row_0").title, "自动（暂不可用）")
            verify(node(m.item, "row_1").activeFocus, "the second row kept the focus")
            keyClick(Qt.Key_Tab)
            verify(node(m.item, "row_2").activeFocus, "Tab went on to the third row")
        }

        function test_node_menu_margin_click_closes() {
            const m = make(node_menu_component, {node_menu_anchor: {x: 500, y: 300, width: 120, height: 30}})
            mouseClick(scene, 503, 337)
            compare(m.window.start_overlay_open, false)
            click_on(node(m.item, "row_0"))
        }

        // ---- Service menu ----

        function test_service_rows_data() {
            return [
                {tag: "Orvane service", managed: true, keys: [false, false, false, false],
                 details: ["Qwen qwen3.8-livetranslate · Orvane service", "Doubao Simultaneous Interpretation 2.0 · Orvane service",
                           "Coming soon", "Coming soon"]},
                {tag: "own keys", managed: false, keys: [true, false, false, false],
                 details: ["Qwen qwen3.8-livetranslate · No key", "Doubao Simultaneous Interpretation 2.0 · Key configured",
                           "Coming soon", "Coming soon"]}
            ]
        }
        function test_service_rows(data) {
            Tr.index = 1
            const m = make(service_menu_component, {managed_access: data.managed,
                                                    service_rows: createTemporaryObject(rows_component, scene, {values: data.keys})})
            const found = [3, 0, 1, 2].map(service => node(m.item, "service_row_" + service).subtitle)
            compare(found, data.details)
            compare(m.item.panel_height, 287)
        }

        function test_service_row_clicks() {
            const m = make(service_menu_component, {})
            click_on(node(m.item, "service_row_1"))   // Gemini: coming soon
            compare(m.window.calls, [])
            compare(m.window.service_menu_open, true)
            click_on(node(m.item, "service_row_0"))   // Doubao
            compare(m.window.calls, ["select_service(0)"])
        }

        function test_service_manage_row_opens_the_service_settings() {
            const m = make(service_menu_component, {})
            click_on(m.item.manage_row)
            compare([m.window.service_menu_open, m.window.settings_tab, m.window.settings_open], [false, 0, true])
            compare(m.window.calls, [])
        }

        // ---- Monitor card ----

        function make_monitor(props) {
            return make(monitor_component, Object.assign({anchor_x: 900, anchor_y: 800, anchor_width: 200, anchor_height: 24},
                                                         props || {}))
        }

        function test_monitor_drag_previews_then_commits_once() {
            const m = make_monitor()
            const slider = m.item.body.slider
            const at = (percent) => slider.mapToItem(scene, 10 + percent / 100 * (slider.width - 20), 10)
            const from = at(15)
            const to = at(40)
            mousePress(scene, from.x, from.y)
            for (let i = 1; i <= 10; ++i)
                mouseMove(scene, from.x + (to.x - from.x) * i / 10, from.y)
            mouseRelease(scene, to.x, to.y)
            const previews = m.window.calls.filter(c => c.startsWith("preview_speak_monitor_volume"))
            const commits = m.window.calls.filter(c => c.startsWith("set_speak_monitor_volume"))
            verify(previews.length >= 5, previews.join(" "))
            compare(previews[previews.length - 1], "preview_speak_monitor_volume(40)")
            compare(commits, ["set_speak_monitor_volume(40)"])
            compare(m.window.calls[m.window.calls.length - 1], "set_speak_monitor_volume(40)")
        }

        function test_monitor_typed_values_data() {
            return [
                {tag: "37.5", text: "37.5", calls: ["preview_speak_monitor_volume(38)", "set_speak_monitor_volume(38)"]},
                {tag: "letters", text: "abc", calls: []},
                {tag: "empty", text: " ", calls: []},
                {tag: "150", text: "150", calls: ["preview_speak_monitor_volume(150)", "set_speak_monitor_volume(150)"]}
            ]
        }
        function test_monitor_typed_values(data) {
            const m = make_monitor()
            m.item.body.slider.request_value(data.text)
            compare(m.window.calls, data.calls)
        }

        function test_monitor_switch_shows_what_the_application_applied_data() {
            return [{tag: "accepted", accepts: true, checked: false}, {tag: "refused", accepts: false, checked: true}]
        }
        function test_monitor_switch_shows_what_the_application_applied(data) {
            const m = make_monitor({accepts_monitor_switch: data.accepts})
            const sw = m.item.body.monitor_switch
            click_on(sw)
            compare(m.window.calls, ["set_speak_monitor_enabled(false)"])
            compare(sw.checked, data.checked)
            verify(!sw.focused, "a click shows no focus ring")
        }

        function test_monitor_disabled_slider_ignores_input() {
            const m = make_monitor({speak_monitor_enabled: false, speak_monitor_volume: 0})
            click_on(m.item.body.slider)
            compare(m.window.calls, [])
            compare(node(m.item, "percentage").text, "0%")
            compare(m.item.body.monitor_switch.knob_x, 3)
        }

        function test_monitor_notes_and_escape() {
            const m = make_monitor()
            const plain_height = m.item.body.height
            m.window.translation_output_ready = false
            m.window.speak_monitor_status_text = "x"
            const speakers = node(m.item, "speakers_note")
            const status = node(m.item, "status_note")
            verify(speakers.visible && status.visible)
            tryVerify(() => speakers.y < status.y)
            tryVerify(() => m.item.body.height > plain_height)
            m.item.take_focus()
            keyClick(Qt.Key_Escape)
            compare(m.window.anchored_popup_open, false)
        }

        function test_monitor_title_sits_at_796() {
            const m = make_monitor()
            compare(node(m.item, "title").mapToItem(scene, 0, 0).x, 796)
        }

        // ---- Voice pick list ----

        function test_voice_list_without_rows() {
            const v = make(voice_list_component, {voice_list_rows: rows(0)})
            compare(node(v.item, "panel").height, 14)
        }

        function test_voice_list_row_click_and_scroll_bar() {
            Platform.windows = true
            const v = make(voice_list_component, {voice_list_rows: rows(11, "Voice ")})
            compare(node(v.item, "panel").height, 420)
            verify(v.item.overflowing)
            verify(findChild(v.item, "scroll_bar"))
            click_on(node(v.item, "row_1"))
            compare(v.window.calls, ["choose_voice_row(1)"])
        }

        // The pick list's arrows moved it 40 px a click, like the other lists' arrows.
        function test_voice_list_arrows_step_10_px_and_clamp() {
            Platform.windows = true
            const v = make(voice_list_component, {voice_list_rows: rows(11, "Voice ")})
            const bar = node(v.item, "scroll_bar")
            const down = node(bar, "down_arrow")
            const up = node(bar, "up_arrow")
            compare(v.window.voice_list_scroll, 0)
            mouseClick(down)
            compare(v.window.voice_list_scroll, -10)
            mouseClick(down)
            compare(v.window.voice_list_scroll, -20)
            mouseClick(up)
            compare(v.window.voice_list_scroll, -10)
            // Near the end the last click stops at the bottom: 11 rows of 40 in a 406 px list.
            v.window.voice_list_scroll = -30
            mouseClick(down)
            compare(v.window.voice_list_scroll, -34)
        }

        // Each arrow's corner radius, fill and opacity follow its own state.
        function test_voice_list_arrow_look_data() {
            return [{tag: "light", dark: false, rest: "#73000000", pressed: "#99000000"},
                    {tag: "dark", dark: true, rest: "#14ffffff", pressed: "#c9ffffff"}]
        }
        function test_voice_list_arrow_look(data) {
            Platform.windows = true
            Theme.dark = data.dark
            const v = make(voice_list_component, {voice_list_rows: rows(11, "Voice ")})
            const bar = node(v.item, "scroll_bar")
            const down = node(bar, "down_arrow")
            const up = node(bar, "up_arrow")
            const frame = node(down, "arrow_frame")
            const glyph = node(down, "arrow_glyph")
            // At the top the upper arrow cannot move the list and is hidden.
            compare(up.visibility_state, 0)
            compare(up.opacity, 0)
            compare(down.visibility_state, 1)
            compare(down.opacity, 1)
            compare(down.arrow_state, 0)
            compare(frame.radius, 6)
            compare(String(glyph.color), data.rest)
            const p = down.mapToItem(scene, down.width / 2, down.height / 2)
            mouseMove(scene, p.x, p.y)
            compare(down.arrow_state, 1)
            compare(frame.radius, 4)
            compare(String(glyph.color), data.rest)
            mousePress(scene, p.x, p.y)
            compare(down.arrow_state, 2)
            compare(frame.radius, 6)
            compare(String(glyph.color), data.pressed)
            mouseRelease(scene, p.x, p.y)
            compare(up.visibility_state, 1)
            compare(up.opacity, 1)
        }

        function test_voice_list_opener_guard_closes() {
            const v = make(voice_list_component, {voice_list_rows: rows(3), voice_list_kind: 3,
                                                  voice_list_anchor_rect: {x: 100, y: 600, width: 100, height: 30}})
            mouseClick(scene, 150, 615)
            compare(v.window.voice_list_open, false)
            compare(v.window.calls, [])
        }

        // ---- Install prompt ----

        function test_prompt_install_clears_the_flag_first() {
            const p = make(prompt_component, {})
            click_on(p.item.install_button)
            compare(p.window.calls, ["install_virtual_audio_devices(false)"])
            compare(p.window.virtual_device_prompt_visible, false)
        }

        function test_prompt_later_and_texts_data() {
            return [{tag: "windows en", windows: true, en: true, title: "Install Windows audio component"},
                    {tag: "other zh", windows: false, en: false, title: "安装 Orvane 虚拟声卡"}]
        }
        function test_prompt_later_and_texts(data) {
            Platform.windows = data.windows
            Tr.index = data.en ? 1 : 0
            const p = make(prompt_component, {})
            compare(node(p.item, "title").text, data.title)
            compare(p.item.later_button.mapToItem(scene, 0, 0).x, 689)
            compare(p.item.install_button.mapToItem(scene, 0, 0).x, 775)
            click_on(node(p.item, "title"))
            compare(p.window.virtual_device_prompt_visible, true)
            click_on(p.item.later_button)
            compare(p.window.virtual_device_prompt_visible, false)
            compare(p.window.calls, [])
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

// The session page over a stand-in window: its cells by mode, the header (trigger, language
// pair bar, direction selector, account and state chips) and the toolbar (device fields,
// Monitor, start/stop, status line), each rule as a table of cases.
Item {
    id: scene
    width: 1028
    height: 880

    Component {
        id: fake_component
        SessionFakeWindow {}
    }
    Component {
        id: chip_component
        StateChip {}
    }
    Component {
        id: panel_component
        SessionPanel {
            width: scene.width
            height: scene.height
        }
    }

    TestCase {
        id: test_case
        name: "SessionPage"
        when: windowShown

        function make_page(settings) {
            const fake = createTemporaryObject(fake_component, scene)
            for (const key in settings)
                fake[key] = settings[key]
            const page = createTemporaryObject(panel_component, scene, {window: fake})
            waitForRendering(page)
            return {fake: fake, page: page}
        }
        function find(item, name) {
            return findChild(item, name)
        }
        function cell(page, name) {
            const loader = find(page, name)
            return loader !== null && loader.visible ? loader.item : null
        }
        function names(list) {
            const values = []
            for (const text of list)
                values.push(text)
            return values
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
        }

        // ---- The page's cells ----

        function test_cells_by_mode_data() {
            return [
                {tag: "meeting idle", mode: 0, translating: false, header: true, banner: false},
                {tag: "meeting translating", mode: 0, translating: true, header: true, banner: true},
                {tag: "venue translating", mode: 2, translating: true, header: true, banner: false},
                {tag: "history", mode: 1, translating: true, header: false, banner: false}
            ]
        }
        function test_cells_by_mode(data) {
            const made = make_page({active_mode: data.mode, translating: data.translating, status_text: "会话已开始"})
            compare(cell(made.page, "SessionHeader") !== null, data.header)
            compare(cell(made.page, "SessionToolbar") !== null, data.header)
            compare(find(made.page, "ready_panel").visible, data.header)
            const banner = cell(made.page, "HeadphonesBanner")
            compare(banner !== null, data.banner)
            if (!data.header)
                return
            const header = find(made.page, "SessionHeader")
            const ready = find(made.page, "ready_panel")
            const toolbar = find(made.page, "SessionToolbar")
            compare(header.y, 0)
            compare(header.height, 52)
            compare(ready.y, 52 + (data.banner ? 26 : 0))
            // The column places cells on whole pixels: the 100.5 toolbar ends within half a pixel.
            compare(ready.y + ready.height, toolbar.y)
            verify(Math.abs(toolbar.y + toolbar.height - 880) <= 0.5)
            compare(toolbar.height, data.translating && data.mode === 0 ? 100 : 100.5)
            if (data.banner) {
                const band = find(made.page, "HeadphonesBanner")
                compare(band.y, 52)
                compare(band.height, 26)
                const text = find(banner, "text")
                compare(text.x, 32)
                compare(text.width, scene.width - 64)
                compare(text.text, "建议使用耳机")
            }
        }

        function test_banner_text_and_colours_data() {
            return [
                {tag: "chinese light", index: 0, dark: false, text: "建议使用耳机", fill: "#fafafa", ink: "#2f6feb"},
                {tag: "english dark", index: 1, dark: true, text: "Use headphones", fill: "#1f1f1f", ink: "#5a8cf0"},
                {tag: "index 2", index: 2, dark: false, text: "建议使用耳机", fill: "#fafafa", ink: "#2f6feb"}
            ]
        }
        function test_banner_text_and_colours(data) {
            const made = make_page({translating: true})
            Tr.index = data.index
            Theme.dark = data.dark
            const banner = cell(made.page, "HeadphonesBanner")
            const text = find(banner, "text")
            compare(text.text, data.text)
            compare(String(banner.color), data.fill)
            compare(String(text.color), data.ink)
            compare(text.font.bold, true)
        }

        function test_toolbar_height_follows_the_running_state_data() {
            return [
                {tag: "idle", translating: false, status: "准备就绪", height: 100.5},
                {tag: "connecting", translating: true, status: "正在连接", height: 100.5},
                {tag: "running", translating: true, status: "会话已开始", height: 100}
            ]
        }
        function test_toolbar_height_follows_the_running_state(data) {
            const made = make_page({translating: data.translating, status_text: data.status})
            compare(find(made.page, "SessionToolbar").height, data.height)
        }

        // ---- State chip ----

        function test_state_chip_data() {
            return [
                {tag: "idle", set: {}, tone: "idle", label: "Idle", spinner: false, dot: false, timer: false},
                {tag: "connecting before busy", set: {status_text: "正在连接"}, tone: "connecting", label: "Idle",
                 spinner: true, dot: false, timer: false},
                {tag: "english status text", set: {status_text: "Connecting"}, tone: "idle", label: "Idle",
                 spinner: false, dot: false, timer: false},
                {tag: "preparing audio", set: {audio_preparation_pending: true}, tone: "connecting", label: "Connecting",
                 spinner: true, dot: false, timer: false},
                {tag: "connecting", set: {translating: true, status_text: "正在连接"}, tone: "connecting",
                 label: "Connecting", spinner: true, dot: false, timer: false},
                {tag: "live", set: {translating: true, status_text: "会话已开始", session_started: true, elapsed_text: "01:05"},
                 tone: "live", label: "Translating", spinner: false, dot: true, timer: true},
                {tag: "venue live", set: {active_mode: 2, venue_running: true, venue_state: 2, venue_elapsed_text: "00:09"},
                 tone: "live", label: "Interpreting", spinner: false, dot: true, timer: true},
                {tag: "failed", set: {status_text: "连接失败"}, tone: "danger", label: "Connection failed",
                 spinner: false, dot: true, timer: false},
                {tag: "configuration error", set: {status_text: "配置错误"}, tone: "danger", label: "Connection failed",
                 spinner: false, dot: true, timer: false},
                {tag: "venue failed", set: {active_mode: 2, venue_state: 5}, tone: "danger", label: "Connection failed",
                 spinner: false, dot: true, timer: false}
            ]
        }
        function test_state_chip(data) {
            Tr.index = 1
            const made = make_page(data.set)
            const chip = find(made.page, "StateChip")
            compare(chip.tone, data.tone)
            compare(chip.state_label, data.label)
            compare(find(chip, "StateChipSpinner").item !== null, data.spinner)
            compare(find(chip, "StateChipDot").item !== null, data.dot)
            compare(find(chip, "timer").visible, data.timer)
            compare(chip.height, 30)
            compare(chip.y, 3)
            const label = find(chip, "state_label")
            compare(label.x, data.tone === "idle" ? 10 : data.tone === "connecting" ? 28 : 22)
        }

        function test_state_chip_marks_data() {
            return [
                {tag: "live light", tone: "live", dark: false, dot: "#2f6feb", fill: "#1a2f6feb"},
                {tag: "danger dark", tone: "danger", dark: true, dot: "#f06363", fill: "#1af06363"},
                {tag: "success light", tone: "success", dark: false, dot: "#17a34a", fill: "#1f17a34a"},
                {tag: "other letter case", tone: "Live", dark: false, dot: "", fill: "#0d111111"},
                {tag: "empty", tone: "", dark: false, dot: "", fill: "#0d111111"}
            ]
        }
        function test_state_chip_marks(data) {
            Theme.dark = data.dark
            const chip = createTemporaryObject(chip_component, scene,
                                               {tone: data.tone, state_label: "x", chip_height: 30})
            const dot = find(chip, "StateChipDot")
            compare(dot.item !== null, data.dot !== "")
            if (data.dot !== "") {
                compare(String(dot.item.color), data.dot)
                compare(dot.y, 12)
                compare(dot.x, 10)
            }
            compare(String(find(chip, "pill").color), data.fill)
            compare(find(chip, "StateChipSpinner").item, null)
            if (data.dot === "")
                compare(find(chip, "state_label").x, 22)
        }

        function test_state_chip_width_is_its_content() {
            const made = make_page({translating: true, status_text: "会话已开始", session_started: true})
            const chip = find(made.page, "StateChip")
            const label = find(chip, "state_label")
            const timer = find(chip, "timer")
            compare(chip.width, label.implicitWidth + 20 + 12 + timer.width + 6)
            compare(timer.x + timer.width, chip.width - 10)
        }

        // ---- Service trigger and account chip ----

        function test_service_trigger_data() {
            return [
                {tag: "signed in, meeting", set: {signed_in: true}, enabled: true, venue: false},
                {tag: "signed in, venue", set: {signed_in: true, active_mode: 2}, enabled: true, venue: true},
                {tag: "signed out", set: {}, enabled: false, venue: false},
                {tag: "translating", set: {signed_in: true, translating: true}, enabled: false, venue: false},
                {tag: "venue running", set: {signed_in: true, active_mode: 2, venue_running: true}, enabled: false,
                 venue: false}
            ]
        }
        function test_service_trigger(data) {
            const made = make_page(data.set)
            const trigger = find(made.page, "ServicePickerTrigger")
            compare(trigger.enabled, data.enabled)
            compare(find(trigger, "chevron").visible, data.enabled)
            compare(trigger.width, made.fake.session_content_x)
            mouseClick(trigger)
            compare(made.fake.service_menu_open, data.enabled)
            if (!data.enabled)
                return
            compare(made.fake.service_menu_for_venue, data.venue)
            verify(trigger.activeFocus)
            keyClick(Qt.Key_Space)
            compare(made.fake.service_menu_open, false)
            keyClick(Qt.Key_Return)
            compare(made.fake.service_menu_open, true)
        }

        function test_service_trigger_publishes_its_rect_once_per_change() {
            const made = make_page({signed_in: true})
            const trigger = find(made.page, "ServicePickerTrigger")
            const at = trigger.mapToItem(null, 0, 0)
            const rect = made.fake.service_chip_rect
            compare([rect.x, rect.y, rect.width, rect.height], [at.x, at.y, trigger.width, 36])
            const reports = made.fake.anchors.filter(line => line.startsWith("service")).length
            made.fake.translating = true
            tryCompare(made.fake.service_chip_rect, "width", made.fake.session_content_x)
            compare(made.fake.anchors.filter(line => line.startsWith("service")).length, reports + 1)
        }

        function test_account_chip_data() {
            return [
                {tag: "signed out", signed_in: false, name: "", label: "Sign in", a11y: "Sign in", border: 1},
                {tag: "signed in", signed_in: true, name: "Ada", label: "Ada", a11y: "My account", border: 1},
                {tag: "empty name", signed_in: true, name: "", label: "", a11y: "My account", border: 1},
                {tag: "long name", signed_in: true, name: "Ada Lovelace, Countess of Lovelace and friend of Babbage",
                 label: "Ada Lovelace, Countess of Lovelace and friend of Babbage", a11y: "My account", border: 1}
            ]
        }
        function test_account_chip(data) {
            Tr.index = 1
            const made = make_page({signed_in: data.signed_in, account_name: data.name})
            const chip = find(made.page, "AccountChip")
            const pill = find(chip, "chip")
            compare(find(chip, "label").text, data.label)
            compare(pill.Accessible.name, data.a11y)
            compare(pill.width, Math.min(chip.label_width + 26, 172))
            if (data.name === "" && data.signed_in)
                compare(pill.width, 26)
            if (data.name.length > 30)
                compare(pill.width, 172)
            mouseClick(pill)
            compare(made.fake.calls, ["open_account_settings(" + data.signed_in + ")"])
            verify(!pill.activeFocus && !chip.activeFocus)
        }

        // Signed in while the account name is still the window's start-up placeholder ("未登录",
        // not signed in): no name yet, so the chip reads as for an account without one, in
        // either language, never "未登录" beside "My account".
        function test_account_chip_signed_in_on_the_placeholder_data() {
            return [
                {tag: "en", lang: 1, a11y: "My account"},
                {tag: "zh", lang: 0, a11y: "我的账号"}
            ]
        }
        function test_account_chip_signed_in_on_the_placeholder(data) {
            Tr.index = data.lang
            const made = make_page({signed_in: true, account_name: "未登录"})
            const chip = find(made.page, "AccountChip")
            compare(find(chip, "label").text, "")
            compare(find(chip, "chip").Accessible.name, data.a11y)
            compare(find(chip, "chip").width, 26)
            // The account's name, once written, shows as it is.
            made.fake.account_name = "Ada"
            compare(find(chip, "label").text, "Ada")
        }

        // The name is the user's own and is shown as it is, even where it reads like one of the
        // program's texts (a localizer that marks what it touches is installed).
        function test_account_chip_label_is_the_name_as_given_data() {
            return [
                {tag: "a program text", name: "连接失败"},
                {tag: "user name", name: "Ada"},
                {tag: "name like a template", name: "手机号 Ada"}
            ]
        }
        function test_account_chip_label_is_the_name_as_given(data) {
            RuntimeText.localize_text_handler = createTemporaryObject(chip_localizer, scene)
            RuntimeText.ready = true
            try {
                const made = make_page({signed_in: true, account_name: data.name})
                compare(find(find(made.page, "AccountChip"), "label").text, data.name)
            } finally {
                RuntimeText.ready = false
                RuntimeText.localize_text_handler = null
            }
        }
        Component {
            id: chip_localizer
            QtObject {
                function localize_text(text, english) { return "<" + text + ">" }
            }
        }

        // What an elided text shows at its width, as the toolkit cuts it.
        Component {
            id: shown_measure
            TextMetrics {
                elide: Text.ElideRight
            }
        }
        function shown_text(label) {
            const measure = createTemporaryObject(shown_measure, test_case,
                                                  {font: label.font, text: label.text, elideWidth: label.width})
            return measure.elidedText
        }

        // The account chip's label has the chip's size: a name wider than 146 px (the chip less
        // 13 px each side) and up to 172 px shows whole in the 172 px chip, and a longer one is cut
        // at 172, not 13 px inside it.
        function test_account_chip_label_has_the_chips_width() {
            let name = "Ada Lovelace"
            const made = make_page({signed_in: true, account_name: name})
            const chip = find(made.page, "AccountChip")
            const label = find(chip, "label")
            while (chip.label_width < 156) {
                name += "e"
                made.fake.account_name = name
            }
            verify(chip.label_width < 168, "the name's width lies between 146 and 172: " + chip.label_width)
            compare(find(chip, "chip").width, 172)
            compare(label.width, 172)
            compare(label.x, 0)
            compare(shown_text(label), name, "the whole name shows")
            made.fake.account_name = name + " Byron, Countess of Lovelace"
            compare(label.width, 172)
            const shown = shown_text(label)
            verify(shown.endsWith("…") && shown.length > name.length - 2, "cut at 172 px: " + shown)
        }

        // The toolkit's elision keeps every character that fits before "…", a space too: at some
        // widths the names read "Ada …", "Doubao …" or "Qwen …". Every width from the least a short
        // row gives them to their whole width shows the cut without the space, inside its box.
        function test_names_elide_without_a_space_before_the_ellipsis_data() {
            return [
                {tag: "account chip, Ada Lovelace", chip: true, name: "Ada Lovelace"},
                {tag: "account chip, a name of three words", chip: true, name: "Grace B Hopper"},
                {tag: "service trigger, Doubao Interpreter", chip: false, name: "Doubao Interpreter"},
                {tag: "service trigger, Qwen Live", chip: false, name: "Qwen Live"}
            ]
        }
        function test_names_elide_without_a_space_before_the_ellipsis(data) {
            Tr.index = 1
            const made = make_page(data.chip ? {signed_in: true, account_name: data.name}
                                             : {signed_in: true, active_service_name: data.name})
            const host = data.chip ? find(made.page, "AccountChip") : find(made.page, "ServicePickerTrigger")
            const label = find(host, data.chip ? "label" : "service_name")
            compare(label.text, data.name)
            const least = Math.floor(host.least_width)
            const whole = Math.ceil(data.chip ? host.chip_width : host.whole_name_width)
            let spaced = []
            let cuts = 0
            for (let width = least; width <= whole; ++width) {
                if (data.chip)
                    host.shown_width = width
                else
                    host.width = width
                const room = data.chip ? host.label_room : width - 38
                const shown = shown_text(label)
                if (/\s…$/.test(shown))
                    spaced.push(width + ": " + shown)
                if (shown !== data.name)
                    ++cuts
                verify(shown.length > 0, "the name shows at " + width)
                verify(label.width <= room + 0.01, "the name stays in its room at " + width)
                if (data.chip)
                    verify(label.x >= 0 && label.x + label.width <= width + 0.01, "the name stays in the pill at " + width)
            }
            verify(cuts > 5, "the ladder cut the name")
            compare(spaced, [], "cuts that leave a space before the ellipsis")
        }

        function test_account_chip_colours_follow_the_theme() {
            const made = make_page({})
            const pill = find(find(made.page, "AccountChip"), "chip")
            compare(String(pill.color), "#ffffff")
            compare(String(pill.border.color), "#e5e5e5")
            Theme.dark = true
            compare(String(pill.color), "#2a2a2a")
            compare(String(pill.border.color), "#363636")
            compare(String(find(pill, "label").color), "#ececec")
        }

        // ---- Language pair bar ----

        function test_fixed_pair_swap() {
            const made = make_page({})
            const bar = cell(made.page, "SessionHeader")
            const pair = find(bar, "LanguagePairBar").item
            compare(find(pair, "left_side").value, "中文")
            compare(find(pair, "right_side").value, "English")
            mouseClick(find(pair, "swap_button"))
            compare(made.fake.direction_index, 1)
            compare(made.fake.calls, ["set_direction(1)"])
            compare(find(pair, "left_side").value, "English")
            compare(find(pair, "right_side").value, "中文")
        }

        function test_swap_by_mode_data() {
            return [
                {tag: "meeting list", set: {meeting_language_options_ready: true}, calls: ["refresh_meeting_languages()"]},
                {tag: "venue", set: {active_mode: 2, venue_selection_resolved: true}, calls: ["select_venue_input()"]},
                {tag: "venue unresolved", set: {active_mode: 2}, calls: []},
                {tag: "busy", set: {translating: true}, calls: []}
            ]
        }
        function test_swap_by_mode(data) {
            const made = make_page(data.set)
            const pair = find(made.page, "LanguagePairBar").item
            mouseClick(find(pair, "swap_button"))
            find(pair, "swap_button").Accessible.pressAction()
            compare(made.fake.calls, data.calls.concat(data.calls))
            compare(find(pair, "swap_button").opacity, data.calls.length > 0 ? 1 : 0.45)
        }

        function test_swap_keys_are_taken_even_when_disabled() {
            const made = make_page({})
            const pair = find(made.page, "LanguagePairBar").item
            const point = find(pair, "swap_focus")
            point.forceActiveFocus()
            verify(find(pair, "swap_focus_ring").visible)
            keyClick(Qt.Key_Space)
            compare(made.fake.calls, ["set_direction(1)"])
            made.fake.translating = true
            point.enabled = true
            point.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(made.fake.calls, ["set_direction(1)"])
        }

        function test_sides_toggle_the_menu() {
            const made = make_page({})
            const pair = find(made.page, "LanguagePairBar").item
            const left = find(pair, "left_side")
            const right = find(pair, "right_side")
            mouseClick(left)
            verify(made.fake.language_menu_open)
            verify(left.expanded)
            mouseClick(left)
            verify(!made.fake.language_menu_open)
            mouseClick(left)
            mouseClick(right)
            verify(made.fake.language_menu_open)
            compare(made.fake.language_menu_picker, 1)
            verify(right.expanded && !left.expanded)
            compare(made.fake.calls, ["toggle_language_side_menu(0)", "toggle_language_side_menu(0)",
                                      "toggle_language_side_menu(0)", "toggle_language_side_menu(1)"])
        }

        function test_side_rules_data() {
            return [
                {tag: "meeting", set: {}, left: true, right: true},
                {tag: "meeting busy", set: {audio_preparation_pending: true}, left: false, right: false},
                {tag: "venue one source", set: {active_mode: 2}, sources: ["zh"], left: false, right: true},
                {tag: "venue two sources", set: {active_mode: 2}, sources: ["zh", "en"], left: true, right: true},
                {tag: "venue running", set: {active_mode: 2, venue_running: true}, sources: ["zh", "en"], left: false,
                 right: false}
            ]
        }
        function test_side_rules(data) {
            const made = make_page(data.set)
            if (data.sources)
                made.fake.venue_source_languages.values = data.sources
            const pair = find(made.page, "LanguagePairBar").item
            compare(find(pair, "left_side").enabled, data.left)
            compare(find(pair, "right_side").enabled, data.right)
            compare(find(pair, "left_side").width, made.fake.leading_column_width)
            compare(find(pair, "right_side").x, made.fake.leading_column_width + 40)
        }

        // ---- Direction selector ----

        function qwen_page(width) {
            const made = make_page({signed_in: true, qwen_meeting_languages_ready: true})
            made.fake.qwen_source_language_names.values = ["中文", "English"]
            made.fake.qwen_target_language_names.values = ["中文", "English"]
            made.page.width = width
            waitForRendering(made.page)
            return made
        }

        function test_direction_selector_fields() {
            Tr.index = 1
            const made = qwen_page(1028)
            const header = cell(made.page, "SessionHeader")
            const selector = find(header, "DirectionSelector").item
            verify(selector !== null)
            compare(find(header, "LanguagePairBar"), null)
            compare(header.row_spacing, 6)
            const labels = []
            for (let slot = 0; slot < 4; ++slot)
                labels.push(find(find(selector, "slot" + slot), "field").accessible_label)
            compare(labels, ["I speak 中文", "They hear English", "They speak English", "I hear 中文"])
            const field = find(find(selector, "slot1"), "field")
            mouseClick(field)
            verify(made.fake.language_menu_open && made.fake.qwen_route_menu)
            compare(made.fake.qwen_route_slot, 1)
            verify(field.expanded)
            mouseClick(field)
            verify(!made.fake.language_menu_open)
            compare(made.fake.calls, ["open_language_menu(1)", "open_language_menu(1)"])
        }

        function test_direction_slots_publish_their_fields() {
            const made = qwen_page(1028)
            const selector = find(cell(made.page, "SessionHeader"), "DirectionSelector").item
            for (let slot = 0; slot < 4; ++slot) {
                const field = find(find(selector, "slot" + slot), "field")
                const at = field.mapToItem(null, 0, 0)
                compare(made.fake.language_anchor_x.values[slot], at.x + field.width / 2, "x " + slot)
                compare(made.fake.language_anchor_y.values[slot], at.y + 18, "y " + slot)
                compare(made.fake.language_anchor_width.values[slot], field.width, "width " + slot)
            }
        }

        function test_direction_selector_values_data() {
            return [
                {tag: "short indices", indices: [1], names: ["a", "b"], values: ["b", "a", "a", "a"]},
                {tag: "beyond the names", indices: [0, 5, 1, 0], names: ["a", "b"], values: ["a", "", "b", "a"]},
                {tag: "no names", indices: [0, 1, 1, 0], names: [], values: ["", "", "", ""]}
            ]
        }
        function test_direction_selector_values(data) {
            const made = qwen_page(1028)
            made.fake.qwen_route_indices.values = data.indices
            made.fake.qwen_source_language_names.values = data.names
            made.fake.qwen_target_language_names.values = data.names
            const selector = find(cell(made.page, "SessionHeader"), "DirectionSelector").item
            const values = []
            for (let slot = 0; slot < 4; ++slot)
                values.push(find(find(selector, "slot" + slot), "field").value)
            compare(values, data.values)
        }

        function test_narrow_window_scrolls_the_selector_row() {
            const made = qwen_page(980 - 252)
            const header = cell(made.page, "SessionHeader")
            if (header.row_minimum_width > made.page.width) {
                compare(header.panel_height, 68)
                compare(find(made.page, "SessionHeader").height, 68)
                compare(find(header, "header_scroll").contentWidth, header.row_minimum_width)
            }
            made.page.width = 2000
            compare(header.panel_height, 52)
            made.fake.qwen_meeting_languages_ready = false
            compare(header.row_spacing, 10)
            verify(find(header, "LanguagePairBar").item !== null)
        }

        // The narrowest window (980, less the 252 px rail) with the direction selector: the row
        // is wider than the page, so the program's own bar shows under it and the wheel, the bar
        // and the focus bring every part of the row into view, in either language and state.
        function test_narrow_selector_row_scrolls_to_every_control_data() {
            const states = [
                // `reach`: the controls of the row that take the focus in that state.
                {tag: "signed out", set: {signed_in: false}, reach: 4},
                {tag: "idle", set: {}, reach: 5},
                {tag: "starting", set: {audio_preparation_pending: true}, reach: 1},
                {tag: "connecting", set: {translating: true, status_text: "正在连接"}, reach: 0},
                {tag: "failed", set: {status_text: "连接失败"}, reach: 5}
            ]
            const rows = []
            for (const lang of [0, 1]) {
                for (const state of states)
                    rows.push({tag: (lang === 0 ? "zh " : "en ") + state.tag, lang: lang, set: state.set,
                               reach: state.reach})
            }
            return rows
        }
        function test_narrow_selector_row_scrolls_to_every_control(data) {
            Platform.windows = true
            Tr.index = data.lang
            const made = qwen_page(980 - 252)
            for (const key in data.set)
                made.fake[key] = data.set[key]
            made.fake.account_name = "Ada Lovelace"
            waitForRendering(made.page)
            const header = cell(made.page, "SessionHeader")
            const view = find(header, "row_view")
            verify(header.row_minimum_width > header.width, "the row is wider than the page")
            compare(header.height, 68)
            const bar = find(header, "row_scroll_bar").item
            verify(bar !== null && bar.visible, "the bar shows under the row")
            compare(bar.mapToItem(header, 0, 0).y, 53)
            compare(bar.width, header.width)
            compare(bar.height, 15)
            const maximum = header.row_minimum_width - header.width
            compare(bar.maximum, maximum)

            // Whether `item` stands wholly inside the header's width.
            function in_view(item) {
                const left = item.mapToItem(header, 0, 0).x
                return left >= -0.5 && left + item.width <= header.width + 0.5
            }
            const account = find(find(header, "AccountChip"), "chip")
            const state = find(header, "StateChip")

            // A sideways turn and Shift with an upright one scroll; a plain upright one does not.
            compare(view.contentX, 0)
            mouseWheel(header, 200, 26, 0, -120)
            compare(view.contentX, 0)
            mouseWheel(header, 200, 26, -120, 0)
            compare(view.contentX, Math.min(120, maximum))
            view.contentX = 0
            mouseWheel(header, 200, 26, 0, -120, Qt.NoButton, Qt.ShiftModifier)
            compare(view.contentX, Math.min(120, maximum))
            verify(bar.value < 0, "the thumb follows the row")
            for (let turn = 0; turn < 20 && view.contentX < maximum; ++turn)
                mouseWheel(header, 200, 26, -120, 0)
            compare(view.contentX, maximum)
            verify(in_view(account) && in_view(state), "the wheel reaches the chips")
            mouseWheel(header, 200, 26, 0, 120, Qt.NoButton, Qt.ShiftModifier)
            compare(view.contentX, Math.max(maximum - 120, 0))

            // A drag of the thumb to the right end shows the chips; back to the left end, the trigger.
            view.contentX = 0
            const thumb = find(bar, "thumb")
            verify(!in_view(state))
            const grab = thumb.mapToItem(header, thumb.width / 2, thumb.height / 2)
            mousePress(header, grab.x, grab.y)
            mouseMove(header, grab.x + header.width / 2, grab.y)
            mouseMove(header, header.width, grab.y)
            mouseRelease(header, header.width, grab.y)
            compare(view.contentX, maximum)
            verify(in_view(account) && in_view(state), "the drag reaches the chips")
            const back = thumb.mapToItem(header, thumb.width / 2, thumb.height / 2)
            mouseDrag(header, back.x, back.y, -header.width, 0)
            compare(view.contentX, 0)

            // Each control the focus reaches scrolls into view from the far end of the row.
            const targets = [find(header, "ServicePickerTrigger")]
            const selector = find(header, "DirectionSelector").item
            for (let slot = 0; slot < 4; ++slot)
                targets.push(find(find(selector, "slot" + slot), "field"))
            let reached = 0
            for (const target of targets) {
                if (!target.enabled)
                    continue
                const left = target.mapToItem(find(header, "viewport"), 0, 0).x
                view.contentX = left > header.width / 2 ? 0 : maximum
                const focus_item = target.objectName === "field" ? find(target, "focus_scope") : target
                focus_item.forceActiveFocus(Qt.TabFocusReason)
                verify(focus_item.activeFocus)
                verify(in_view(target), target.objectName + " " + (target.accessible_label || "") + " in view")
                ++reached
            }
            compare(reached, data.reach)
        }

        function test_selector_is_disabled_while_busy() {
            const made = qwen_page(1028)
            made.fake.language_menu_open = true
            made.fake.qwen_route_menu = true
            made.fake.audio_preparation_pending = true
            const selector = find(cell(made.page, "SessionHeader"), "DirectionSelector").item
            const field = find(find(selector, "slot0"), "field")
            verify(!field.enabled)
            verify(!field.expanded)
        }

        // ---- Toolbar ----

        function test_toolbar_card_geometry_data() {
            return [
                {tag: "500", width: 500, card: 436, x: 32},
                {tag: "1200", width: 1200, card: 760, x: 220}
            ]
        }
        function test_toolbar_card_geometry(data) {
            const made = make_page({})
            made.page.width = data.width
            const toolbar = cell(made.page, "SessionToolbar")
            const card = find(toolbar, "card")
            compare(card.width, data.card)
            compare(card.x, data.x)
            compare(find(toolbar, "status_row").y, 68)
        }

        function test_device_pickers_open_and_switch() {
            const made = make_page({})
            const toolbar = cell(made.page, "SessionToolbar")
            const input = find(toolbar, "input_control")
            const output = find(toolbar, "output_control")
            mouseClick(input)
            verify(made.fake.device_picker_open)
            compare(made.fake.device_picker_role, 3)
            verify(input.picker_open)
            mouseClick(input)
            verify(!made.fake.device_picker_open)
            mouseClick(input)
            mouseClick(output)
            verify(made.fake.device_picker_open)
            compare(made.fake.device_picker_role, 4)
            verify(output.picker_open && !input.picker_open)
            compare(made.fake.calls, ["open_device_picker(true, 3)", "open_device_picker(true, 3)",
                                      "open_device_picker(true, 3)", "open_device_picker(false, 4)"])
        }

        function test_device_controls_enabled_data() {
            return [
                {tag: "venue running", set: {active_mode: 2, venue_running: true}, enabled: false},
                {tag: "venue idle", set: {active_mode: 2}, enabled: true},
                {tag: "meeting translating", set: {translating: true}, enabled: true}
            ]
        }
        function test_device_controls_enabled(data) {
            const made = make_page(data.set)
            const toolbar = cell(made.page, "SessionToolbar")
            compare(find(toolbar, "input_control").enabled, data.enabled)
            compare(find(toolbar, "output_control").enabled, data.enabled)
            mouseClick(find(toolbar, "input_control"))
            compare(made.fake.calls.length, data.enabled ? 1 : 0)
        }

        function test_creating_the_toolbar_reports_both_anchors_microphone_first() {
            const made = make_page({})
            const reports = made.fake.anchors.filter(line => line.startsWith("input") || line.startsWith("output"))
            verify(reports.length >= 2)
            verify(reports[0].startsWith("input "))
            verify(reports[1].startsWith("output "))
            const toolbar = cell(made.page, "SessionToolbar")
            for (const name of ["input_control", "output_control"]) {
                const control = find(toolbar, name)
                const at = control.mapToItem(null, 0, 0)
                const rect = name === "input_control" ? made.fake.device_anchor_rect_3 : made.fake.device_anchor_rect_4
                compare([rect.x, rect.y, rect.width, rect.height], [at.x, at.y, control.width, 40], name)
            }
            // Every report is 40 high.
            for (const line of reports)
                verify(line.endsWith(" 40"), line)
        }

        function test_a_moved_control_reports_again() {
            const made = make_page({})
            const before = made.fake.anchors.length
            made.page.width = 700
            waitForRendering(made.page)
            verify(made.fake.anchors.length > before)
            const control = find(cell(made.page, "SessionToolbar"), "input_control")
            compare(made.fake.device_anchor_rect_3.width, control.width)
        }

        function test_device_values_data() {
            return [
                {tag: "muted chinese", set: {speaker_volume: 0}, value: "System Default · 静音"},
                {tag: "muted english", set: {speaker_volume: 0, english_ui: true}, value: "System Default · Muted"},
                // The venue list's system default entry is named as the meeting lists name theirs.
                {tag: "muted venue", set: {speaker_volume: 0, active_mode: 2}, value: "系统默认 · Hall speaker"},
                {tag: "venue speaker by name", set: {active_mode: 2, venue_output_index: 1}, value: "Hall speaker"},
                {tag: "venue default without its device", set: {active_mode: 2, venue_output_name: ""},
                 value: "系统默认 · 未找到设备"},
                {tag: "muted before start-up", set: {speaker_volume: 0, windows_platform: false}, value: "System Default"},
                // A list without the chosen entry names the device as unavailable, never nothing.
                {tag: "index outside", set: {translation_output_index: 7}, value: "未找到设备"},
                {tag: "venue speaker outside its list", set: {active_mode: 2, venue_output_index: 5}, value: "未找到设备"}
            ]
        }
        function test_device_values(data) {
            const made = make_page(data.set)
            compare(find(cell(made.page, "SessionToolbar"), "output_control").value_text, data.value)
        }

        function test_level_bars_follow_the_session() {
            const made = make_page({microphone_index: 1, microphone_level: 0.5})
            const toolbar = cell(made.page, "SessionToolbar")
            const input = find(toolbar, "input_control")
            const meter = find(input, "level_bars").item
            verify(!meter.active)
            made.fake.translating = true
            verify(meter.active)
            made.fake.microphone_index = 0
            verify(!meter.active)
            compare(find(find(toolbar, "output_control"), "level_bars").item, null)
        }

        // ---- Start/stop ----

        function test_start_stop_rules_data() {
            const ready = {signed_in: true, any_direction_ready: true}
            const venue = {active_mode: 2, venue_input_available: true, venue_outputs_valid: true}
            function merge(a, b) { return Object.assign({}, a, b) }
            return [
                {tag: "L7 meeting ready", set: ready, label: "Start", icon: "play", kind: "primary", enabled: true, opaque: false},
                {tag: "L6 venue ready", set: merge(venue, {signed_in: true}), label: "Start interpretation", icon: "play",
                 kind: "primary", enabled: true, opaque: false},
                {tag: "L4 no audio", set: {signed_in: true}, label: "Choose audio", icon: "play", kind: "primary",
                 enabled: false, opaque: false},
                {tag: "L5 own key missing", set: merge(ready, {managed_access: false}), label: "Set key to start",
                 icon: "play", kind: "primary", enabled: true, opaque: false},
                {tag: "L5 venue key missing", set: merge(venue, {signed_in: true, managed_access: false}),
                 label: "Set key to start", icon: "play", kind: "primary", enabled: true, opaque: false},
                {tag: "E7 venue key set, not ready", set: merge(venue, {signed_in: true, managed_access: false,
                 venue_api_key_configured: true}), label: "Start interpretation", icon: "play", kind: "primary",
                 enabled: false, opaque: false},
                {tag: "L3 failed, audio missing", set: {status_text: "连接失败"}, label: "Start again", icon: "refresh",
                 kind: "primary", enabled: false, opaque: false},
                {tag: "L1 connecting", set: {translating: true, status_text: "正在连接"}, label: "Cancel", icon: "close",
                 kind: "secondary", enabled: true, opaque: false},
                {tag: "L2 running", set: {translating: true, status_text: "会话已开始"}, label: "Stop", icon: "stop",
                 kind: "dark", enabled: true, opaque: false},
                {tag: "O venue signed out", set: venue, label: "Start interpretation", icon: "play", kind: "primary",
                 enabled: false, opaque: true}
            ]
        }
        function test_start_stop_rules(data) {
            Tr.index = 1
            const made = make_page(data.set)
            const control = find(cell(made.page, "SessionToolbar"), "StartStopControl")
            compare(control.label, data.label)
            compare(control.icon, data.icon)
            compare(control.kind, data.kind)
            compare(control.control_enabled, data.enabled)
            compare(control.forced_opaque, data.opaque)
            compare(control.width, control.label_width + 68)
            compare(control.implicitWidth, control.label_width + 68)
            const pill = find(control, "pill")
            compare(pill.Accessible.name, data.label)
            mouseClick(pill)
            compare(made.fake.calls, data.enabled ? ["toggle_session()"] : [])
        }

        function test_start_stop_keys() {
            const made = make_page({signed_in: true, any_direction_ready: true})
            const pill = find(find(cell(made.page, "SessionToolbar"), "StartStopControl"), "pill")
            pill.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_A)
            compare(made.fake.calls, ["toggle_session()", "toggle_session()"])
        }

        // ---- Status line ----

        function test_status_line_data() {
            return [
                {tag: "1 venue notice", set: {active_mode: 2, venue_notice_text: "Hall mic lost", notice_text: "x"},
                 text: "Hall mic lost", red: true},
                {tag: "2 venue", set: {active_mode: 2, notice_text: "x"},
                 text: "Translate venue speech into the target language and play it through your speaker", red: false},
                {tag: "3 notice", set: {notice_text: "Capture failed", microphone_ready: true, listen_source_ready: true},
                 text: "Capture failed", red: true},
                {tag: "4 both", set: {microphone_ready: true, listen_source_ready: true},
                 text: "One service translating both directions", red: false},
                {tag: "5 mine", set: {microphone_ready: true}, text: "Translating my voice only", red: false},
                {tag: "6 theirs", set: {listen_source_ready: true}, text: "Translating their audio only", red: false},
                {tag: "7 none", set: {venue_notice_text: "ignored"}, text: "Check audio devices", red: false}
            ]
        }
        function test_status_line(data) {
            Tr.index = 1
            const made = make_page(data.set)
            const status = find(cell(made.page, "SessionToolbar"), "status_text")
            compare(status.text, data.text)
            compare(String(status.color), data.red ? "#dc2626" : "#6b6b6b")
        }

        // A notice wraps under the failure banner that says the same sentence as it does without
        // one: elided there, the line beside the start control lost its way forward ("Start
        // again onc…"). Its whole sentence is its accessible name, the toolbar grows by the
        // extra lines and a gap stays before the hint.
        function test_status_line_under_a_failure_banner_data() {
            const long_notice = "Venue speaker 1 (Konferenzraum Nord Deckenlautsprecher Links Realtek High "
                + "Definition Audio Hall Array) was disconnected and interpretation stopped. Reconnect it or "
                + "choose another speaker, then start again."
            return [
                {tag: "venue failed", set: {active_mode: 2, venue_state: 5, venue_notice_text: long_notice},
                 text: long_notice},
                {tag: "meeting failed", set: {status_text: "连接失败", notice_text: long_notice},
                 text: long_notice},
                {tag: "venue notice without a failure", set: {active_mode: 2, venue_notice_text: long_notice},
                 text: long_notice},
                {tag: "meeting notice without a failure", set: {notice_text: long_notice}, text: long_notice}
            ]
        }
        function test_status_line_under_a_failure_banner(data) {
            Tr.index = 1
            const made = make_page(data.set)
            const toolbar = cell(made.page, "SessionToolbar")
            const status = find(toolbar, "status_text")
            compare(status.text, data.text)
            compare(status.Accessible.name, data.text)
            const hint = find(toolbar, "StartStopShortcutHint")
            verify(hint.visible)
            verify(toolbar.status_lines > 1, "the notice keeps its end")
            compare(status.height, 18 * toolbar.status_lines)
            compare(toolbar.height, 100.5 + 18 * (toolbar.status_lines - 1))
            verify(!status.truncated)
            verify(status.x + status.width + 12 <= hint.x, "a gap before the shortcut hint")
        }

        // A device name, an account name, a notice or a queue state that looks like markup is
        // shown with all its characters: "<b>USB</b>" must not turn into a bold "USB".
        function test_application_texts_keep_their_characters_data() {
            return [
                {tag: "device name", set: {microphone_index: 1}, devices: ["Default", "<i>Mic</i>"],
                 part: ["SessionToolbar", "input_control", "device_line"], text: "<i>Mic</i>",
                 size: 13, weight: Font.Normal},
                {tag: "account name", set: {signed_in: true, account_name: "<i>Ada</i>"},
                 part: ["SessionHeader", "AccountChip", "label"], text: "<i>Ada</i>", size: 12, weight: Font.Medium},
                {tag: "notice", set: {notice_text: "<h1>502</h1> Bad Gateway"},
                 part: ["SessionToolbar", "status_text"], text: "<h1>502</h1> Bad Gateway", size: 12,
                 weight: Font.Normal},
                {tag: "notice tooltip", set: {notice_text: "<b>A&amp;B</b> <i>x</i>"},
                 part: ["SessionToolbar", "status_tooltip"], content: true, text: "<b>A&amp;B</b> <i>x</i>",
                 size: Qt.application.font.pixelSize, weight: Font.Normal},
                {tag: "queue state", set: {translating: true, status_text: "会话已开始",
                                           translation_audio_queue_text: "<u>queued</u> 2"},
                 part: ["SessionToolbar", "TranslationQueueText"], text: "<u>queued</u> 2", size: 12,
                 weight: Font.Normal}
            ]
        }
        function test_application_texts_keep_their_characters(data) {
            const made = make_page(data.set)
            if (data.devices)
                made.fake.microphones.values = data.devices
            let item = cell(made.page, data.part[0])
            for (let i = 1; i < data.part.length; ++i) {
                const next = find(item, data.part[i])
                item = next && next.item !== undefined && next.item !== null ? next.item : next
            }
            if (data.content)
                item = item.contentItem
            compare(item.text, data.text)
            const plain = createTemporaryObject(plain_text_component, scene,
                                                {text: data.text, "font.pixelSize": data.size, "font.weight": data.weight})
            tryVerify(() => Math.abs(item.contentWidth - plain.contentWidth) < 0.5, 10000,
                      "shown " + item.contentWidth + " px, as written " + plain.contentWidth + " px")
        }
        Component {
            id: plain_text_component
            Text {
                textFormat: Text.PlainText
            }
        }

        function test_status_companion_data() {
            return [
                {tag: "idle", set: {}, hint: true, queue: ""},
                {tag: "connecting", set: {translating: true, status_text: "正在连接"}, hint: true, queue: ""},
                {tag: "running", set: {translating: true, status_text: "会话已开始",
                 translation_audio_queue_text: "queued 2"}, hint: false, queue: "queued 2"},
                {tag: "venue running", set: {active_mode: 2, venue_running: true, venue_state: 2}, hint: false,
                 queue: "Direct speech playback"}
            ]
        }
        function test_status_companion(data) {
            Tr.index = 1
            const made = make_page(data.set)
            const toolbar = cell(made.page, "SessionToolbar")
            const hint = find(toolbar, "StartStopShortcutHint")
            const queue = find(toolbar, "TranslationQueueText")
            compare(hint.item !== null, data.hint)
            compare(queue.item !== null, !data.hint)
            if (!data.hint)
                compare(queue.item.text, data.queue)
        }

        function test_shortcut_hint_caps_data() {
            return [
                {tag: "windows", windows: true, modifier: "Ctrl", enter: true, glyph: false},
                {tag: "other", windows: false, modifier: "⌘", enter: false, glyph: true}
            ]
        }
        function test_shortcut_hint_caps(data) {
            Tr.index = 1
            const made = make_page({windows_platform: data.windows})
            const hint = find(cell(made.page, "SessionToolbar"), "StartStopShortcutHint").item
            compare(find(hint, "modifier_key").text, data.modifier)
            compare(find(hint, "enter_key").visible, data.enter)
            compare(find(hint, "return_glyph").item !== null, data.glyph)
            compare(find(hint, "action_label").text, "Start / Stop")
            compare(find(hint, "modifier_cap").width, find(hint, "modifier_key").implicitWidth + 14)
            if (!data.windows)
                compare(find(hint, "enter_cap").width, 24)
        }

        // ---- Monitor ----

        function test_monitor_line_data() {
            return [
                {tag: "on 80 english", index: 1, on: true, volume: 80,
                 label: "Translated monitoring is on, mix volume 80%", text: "Monitor", ink: "#2f6feb"},
                {tag: "on 0", index: 1, on: true, volume: 0, label: "Translated monitoring is on, mix volume 0%",
                 text: "Monitor", ink: "#2f6feb"},
                {tag: "off chinese", index: 0, on: false, volume: 15, label: "耳返已关闭", text: "耳返", ink: "#6b6b6b"}
            ]
        }
        function test_monitor_line(data) {
            Tr.index = data.index
            const made = make_page({speak_monitor_enabled: data.on, speak_monitor_volume: data.volume})
            const line = find(cell(made.page, "SessionToolbar"), "MonitorStatusLine").item
            compare(line.accessible_label, data.label)
            compare(find(line, "label").text, data.text)
            compare(String(find(line, "label").color), data.ink)
            compare(line.width, line.line_width)
            compare(made.fake.anchor_height, 42)
            compare(made.fake.anchor_width, line.width)
        }

        function test_monitor_click_closes_the_other_overlays() {
            const made = make_page({language_menu_open: true, service_menu_open: true, device_picker_open: true,
                                    voice_list_open: true})
            const line = find(cell(made.page, "SessionToolbar"), "MonitorStatusLine").item
            mouseClick(line)
            verify(made.fake.anchored_popup_open)
            verify(!made.fake.language_menu_open && !made.fake.service_menu_open)
            verify(!made.fake.device_picker_open && !made.fake.voice_list_open)
            verify(!find(line, "focus_ring").visible)
            mouseClick(line)
            verify(!made.fake.anchored_popup_open)
        }

        function test_monitor_line_only_in_meetings() {
            const made = make_page({active_mode: 2})
            compare(find(cell(made.page, "SessionToolbar"), "MonitorStatusLine").item, null)
        }
    }
}

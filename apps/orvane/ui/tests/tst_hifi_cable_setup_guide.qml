import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1280
    height: 800

    // Whatever lies under the guide: it must never see a click through the backdrop.
    MouseArea {
        id: below
        anchors.fill: parent
        property int clicks: 0
        onClicked: ++clicks
    }

    Component {
        id: window_component
        // The main window as the guide sees it; the guide's calls land in `calls`.
        QtObject {
            property bool english_ui: true
            property int hifi_guide_variant: 0
            property int hifi_guide_step: 0
            property int hifi_guide_refresh_count: 0
            property bool audio_setup_busy: false
            property bool translating: false
            property bool venue_running: false
            property bool audio_devices_refreshing: false
            property string audio_devices_status_text: ""
            property string hifi_cable_status_detail: ""
            property string hifi_cable_test_result_text: ""
            property bool hifi_cable_ready: false
            property var calls: []

            function record(call) {
                calls = calls.concat([call])
            }
            function close_hifi_cable_guide(apply) { record("close_hifi_cable_guide(" + apply + ")") }
            function redetect_audio_devices() { record("redetect_audio_devices()") }
            function open_cable_download_page() { record("open_cable_download_page()") }
            function open_sound_control_panel() { record("open_sound_control_panel()") }
        }
    }
    Component {
        id: guide_component
        HifiCableSetupGuide {}
    }
    Component {
        id: page_component
        HifiGuideStepPage {}
    }

    TestCase {
        name: "HifiCableSetupGuide"
        when: windowShown

        // A guide over the whole scene (or `size`), started as the window starts it.
        // The guide exists only on Windows, where the program draws its own scroll bars.
        function init() {
            Platform.windows = true
        }
        function make(window_props, size) {
            const window = createTemporaryObject(window_component, scene, window_props || {})
            const guide = createTemporaryObject(guide_component, scene, {
                window: window, width: size ? size.width : scene.width, height: size ? size.height : scene.height})
            guide.user_init()
            return guide
        }
        function node(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        // The objectName of the guide's control that holds the keyboard focus.
        function focused(guide) {
            const control = guide.focused_control()
            return control ? control.objectName : "none"
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
            below.clicks = 0
        }

        function test_tab_cycle_data() {
            return [
                {tag: "download step", props: {},
                 order: ["forward_button", "skip_button", "step_action_button", "close_button"]},
                {tag: "install step", props: {hifi_guide_variant: 1},
                 order: ["forward_button", "skip_button", "step_action_button", "back_button", "close_button"]},
                {tag: "install step with a line-test message",
                 props: {hifi_guide_variant: 1, hifi_cable_test_result_text: "No such file or directory"},
                 order: ["forward_button", "skip_button", "step_action_button", "back_button",
                         "sound_settings_button", "close_button"]},
                // The message alone adds no stop on the download step.
                {tag: "download step with a line-test message",
                 props: {hifi_cable_test_result_text: "No such file or directory"},
                 order: ["forward_button", "skip_button", "step_action_button", "close_button"]},
                {tag: "install step while translating", props: {hifi_guide_variant: 1, translating: true},
                 order: ["skip_button", "skip_button", "close_button", "back_button", "close_button"]}
            ]
        }
        function test_tab_cycle(data) {
            const guide = make(data.props)
            const count = data.order.length
            compare(guide.focus_stop_count, count)
            compare(guide.focus_stop, 0)
            compare(focused(guide), data.order[0])
            // Forward, twice round, so the wrap from the last stop is seen.
            for (let i = 1; i <= 2 * count; ++i) {
                keyClick(Qt.Key_Tab)
                compare(guide.focus_stop, i % count, "Tab " + i)
                compare(focused(guide), data.order[i % count], "Tab " + i)
            }
            // Backward from stop 0 wraps to the last stop.
            for (let i = 1; i <= 2 * count; ++i) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                const stop = ((-i % count) + count) % count
                compare(guide.focus_stop, stop, "Shift+Tab " + i)
                compare(focused(guide), data.order[stop], "Shift+Tab " + i)
            }
            compare(guide.window.calls, [])
        }

        // Each stop on each step, idle and busy, with and without a line-test message; a stop
        // whose control is missing or inert falls to the close button.
        function test_focus_stops_data() {
            const rows = []
            for (const step of [0, 1]) {
                for (const busy of [false, true]) {
                    for (const message of ["", "Listen to this device is on"]) {
                        const expected = [
                            busy ? "skip_button" : "forward_button",
                            "skip_button",
                            step === 0 || !busy ? "step_action_button" : "close_button",
                            step === 1 ? "back_button" : "close_button",
                            step === 1 && message !== "" && !busy ? "sound_settings_button" : "close_button",
                            "close_button"
                        ]
                        rows.push({tag: "step " + step + (busy ? " busy" : " idle") + (message ? " message" : ""),
                                   step: step, busy: busy, message: message, expected: expected})
                    }
                }
            }
            return rows
        }
        function test_focus_stops(data) {
            const guide = make({hifi_guide_variant: data.step, audio_setup_busy: data.busy,
                                hifi_cable_test_result_text: data.message})
            for (let k = 0; k < 6; ++k) {
                guide.focus_guide_stop(k)
                compare(guide.focus_stop, k)
                compare(focused(guide), data.expected[k], "stop " + k)
            }
            // Stops past the last one are the close button too.
            guide.focus_guide_stop(9)
            compare(focused(guide), "close_button")
        }

        function test_each_busy_flag_moves_stop_0_to_skip_data() {
            return [{tag: "audio set-up", flag: "audio_setup_busy"}, {tag: "translating", flag: "translating"},
                    {tag: "venue", flag: "venue_running"}, {tag: "detecting", flag: "audio_devices_refreshing"}]
        }
        function test_each_busy_flag_moves_stop_0_to_skip(data) {
            const props = {hifi_guide_variant: 1}
            props[data.flag] = true
            const guide = make(props)
            compare(focused(guide), "skip_button")
            verify(!guide.forward_button.enabled)
            verify(!node(guide, "step_action_button").enabled)
        }

        function test_step_changes_refocus_stop_0() {
            const guide = make({})
            guide.focus_guide_stop(2)
            compare(focused(guide), "step_action_button")
            // Written from outside: 3 folds back to 1, focus returns to stop 0.
            guide.window.hifi_guide_variant = 3
            compare(guide.window.hifi_guide_variant, 1)
            compare(guide.focus_stop, 0)
            compare(focused(guide), "forward_button")

            guide.focus_guide_stop(3)
            guide.window.hifi_guide_refresh_count += 1
            compare(focused(guide), "forward_button")
            guide.focus_guide_stop(1)
            guide.window.hifi_guide_step = 4
            compare(focused(guide), "forward_button")
            compare(guide.window.hifi_guide_variant, 1)
        }

        function test_opening_at_step_2_or_more_shows_the_install_step() {
            const guide = make({hifi_guide_variant: 2})
            compare(guide.window.hifi_guide_variant, 1)
            compare(guide.forward_button.text, "Done")
            compare(focused(guide), "forward_button")
        }

        // Control or Meta with Return never reaches the focused button; plain Return does.
        function test_return_keys_on_next_data() {
            return [{tag: "ctrl", modifiers: Qt.ControlModifier, variant: 0},
                    {tag: "meta", modifiers: Qt.MetaModifier, variant: 0},
                    {tag: "ctrl enter", key: Qt.Key_Enter, modifiers: Qt.ControlModifier, variant: 0},
                    {tag: "plain", modifiers: Qt.NoModifier, variant: 1}]
        }
        function test_return_keys_on_next(data) {
            const guide = make({})
            keyClick(data.key || Qt.Key_Return, data.modifiers)
            compare(guide.window.hifi_guide_variant, data.variant)
            compare(guide.window.calls, [])
        }

        function test_closing_controls_data() {
            return [
                {tag: "escape", step: 0, key: Qt.Key_Escape, call: "close_hifi_cable_guide(true)"},
                {tag: "escape while translating", step: 1, translating: true, key: Qt.Key_Escape,
                 call: "close_hifi_cable_guide(true)"},
                {tag: "skip", step: 0, click: "skip_button", call: "close_hifi_cable_guide(true)"},
                {tag: "close button", step: 1, click: "close_button", call: "close_hifi_cable_guide(true)"},
                {tag: "done", step: 1, click: "forward_button", call: "close_hifi_cable_guide(false)"},
                {tag: "space on done", step: 1, key: Qt.Key_Space, call: "close_hifi_cable_guide(false)"}
            ]
        }
        function test_closing_controls(data) {
            const guide = make({hifi_guide_variant: data.step, translating: !!data.translating})
            if (data.key !== undefined)
                keyClick(data.key)
            else
                mouseClick(node(guide, data.click))
            compare(guide.window.calls, [data.call])
        }

        function test_backdrop_swallows_clicks_and_wheel() {
            const guide = make({})
            mouseClick(scene, 10, 10)
            mouseWheel(scene, 10, 10, 0, -120)
            compare(guide.window.calls, [])
            compare(below.clicks, 0)
            compare(guide.window.hifi_guide_variant, 0)
        }

        // A click on the card beside its controls moves the focus to the card: the focused
        // button loses its ring, nothing is pressed, and Tab goes on from the last stop.
        function test_a_click_on_the_card_takes_the_focus_from_the_buttons() {
            const guide = make({})
            compare(focused(guide), "forward_button")
            mouseClick(node(guide, "title"), 20, 10)
            compare(focused(guide), "none")
            verify(node(guide, "key_scope").activeFocus)
            verify(!guide.forward_button.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(guide.window.calls, [])
            compare(guide.window.hifi_guide_variant, 0)
            compare(below.clicks, 0)
            keyClick(Qt.Key_Tab)
            compare(focused(guide), "skip_button")
        }

        // The step page's scroll area lies over the card's middle: a press on its illustration,
        // its step text, the licensing line or the empty band under them above the footer is a
        // press on the card too, on both steps, at 980x760. The ring was left on Next, and
        // Space moved the guide on to the install step.
        function test_a_press_on_the_step_page_takes_the_focus_from_the_buttons_data() {
            const cases = []
            for (const step of [0, 1]) {
                for (const spot of ["illustration", "instructions", "step_title", "licensing_note", "band"])
                    cases.push({tag: spot + " on step " + step, step: step, spot: spot})
            }
            return cases
        }
        function test_a_press_on_the_step_page_takes_the_focus_from_the_buttons(data) {
            const guide = make({hifi_guide_variant: data.step}, {width: 980, height: 760})
            compare(focused(guide), "forward_button")
            const content = node(guide, "content")
            let point
            if (data.spot === "band") {
                // Halfway between the page's last line and the divider over the footer.
                const page_bottom = guide.step_page.mapToItem(scene, 0, guide.step_page.implicitHeight).y
                const divider = node(guide, "divider").mapToItem(scene, 0, 0).y
                verify(divider - page_bottom > 8, "an empty band lies above the footer")
                point = Qt.point(content.mapToItem(scene, content.width / 2, 0).x, (page_bottom + divider) / 2)
            } else {
                const spot = node(guide.step_page, data.spot)
                point = spot.mapToItem(scene, Math.min(spot.width / 2, 40), Math.min(spot.height / 2, 8))
            }
            verify(content.contains(content.mapFromItem(scene, point.x, point.y)), "the scroll area lies under the point")
            mouseClick(scene, point.x, point.y)
            compare(focused(guide), "none")
            compare(node(guide, "key_scope").Window.activeFocusItem, node(guide, "key_scope"))
            verify(!guide.forward_button.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(guide.window.calls, [])
            compare(guide.window.hifi_guide_variant, data.step)
            compare(below.clicks, 0)
            keyClick(Qt.Key_Tab)
            compare(focused(guide), "skip_button")
        }

        // Under the card's press the step page scrolls as before: a drag that starts on its text
        // moves it, the wheel moves it, and its button takes its own press.
        function test_the_step_page_keeps_its_drag_wheel_and_button() {
            const guide = make({hifi_guide_variant: 1, hifi_cable_test_result_text: "Line test failed"},
                               {width: 700, height: 520})
            const content = node(guide, "content")
            verify(content.overflowing)
            const text = node(guide.step_page, "instructions")
            const start = text.mapToItem(content, 20, 10)
            mouseDrag(content, start.x, start.y, 0, -60, Qt.LeftButton, Qt.NoModifier, 20)
            tryVerify(() => content.value < 0, 5000, "a drag on the text scrolls the page")
            content.scroll_to(0)
            mouseWheel(content, start.x, start.y, 0, -120)
            tryVerify(() => content.value < 0, 5000, "the wheel scrolls the page")
            guide.destroy()
            const whole = make({hifi_guide_variant: 1}, {width: 980, height: 760})
            verify(!node(whole, "content").overflowing)
            mouseClick(whole.step_page.step_action_button, 20, 10)
            compare(focused(whole), "step_action_button")
            compare(whole.window.calls, ["redetect_audio_devices()"])
        }

        function test_card_geometry_data() {
            return [{tag: "1280 x 800", width: 1280, height: 800, card: [190, 40, 900, 720], title: 816},
                    {tag: "800 x 600", width: 800, height: 600, card: [24, 24, 752, 552], title: 668},
                    {tag: "980 x 760", width: 980, height: 760, card: [40, 24, 900, 712], title: 816}]
        }
        function test_card_geometry(data) {
            const guide = make({}, {width: data.width, height: data.height})
            const card = node(guide, "card")
            compare([card.x, card.y, card.width, card.height], data.card)
            // The title takes the header row up to the close button at its right end.
            const close = guide.close_button
            compare(node(guide, "title").width, data.title)
            compare([close.x, close.width, close.height], [data.title, 36, 36])
            const footer = node(guide, "footer")
            compare(footer.y + footer.height, card.height - 24)
            compare(guide.forward_button.width, 100)
            compare(guide.back_button.width, 0)
            // The title takes the header row but the close button's 36 px cell.
            compare(node(guide, "title").width, data.card[2] - 48 - 36)
            compare(guide.close_button.x, data.card[2] - 48 - 36)
        }

        // Footer: "Skip for now" and the stretch element after it share what the row leaves
        // beside Back (90, install step only), Next/Done (100) and the three 12 px gaps, half
        // each, "Skip for now" at least 80; it once took 80 and half of the rest beyond that
        // (248 in a 600 px card). Back and Next/Done stay at the right edge.
        function test_footer_shares_its_spare_width_data() {
            const cases = [{tag: "download step, 600 card", width: 648, variant: 0, skip: 208, back: 0},
                           {tag: "download step, 900 card", width: 1280, variant: 0, skip: 358, back: 0},
                           {tag: "download step, 700 card", width: 748, variant: 0, skip: 258, back: 0},
                           {tag: "download step, 301 card", width: 349, variant: 0, skip: 80, back: 0},
                           {tag: "install step, 900 card", width: 1280, variant: 1, skip: 313, back: 90},
                           {tag: "install step, 600 card", width: 648, variant: 1, skip: 163, back: 90},
                           {tag: "install step, 457 card", width: 505, variant: 1, skip: 91.5, back: 90},
                           {tag: "install step, narrow card", width: 300, variant: 1, skip: 80, back: 90}]
            const rows = []
            for (const english of [true, false]) {
                for (const c of cases) {
                    const row = Object.assign({}, c)
                    row.tag = (english ? "en, " : "zh, ") + c.tag
                    row.english = english
                    rows.push(row)
                }
            }
            return rows
        }
        function test_footer_shares_its_spare_width(data) {
            Tr.index = data.english ? 1 : 0
            const guide = make({hifi_guide_variant: data.variant, english_ui: data.english},
                               {width: data.width, height: 800})
            const footer = node(guide, "footer")
            const free = footer.width - 3 * 12 - data.back - 100
            compare(guide.skip_button.text, data.english ? "Skip for now" : "暂时跳过")
            compare(guide.skip_button.x, 0)
            compare(guide.skip_button.width, data.skip)
            const stretch = node(guide, "footer_stretch")
            // The stretch element sits 12 px after "Skip for now" and holds the other share,
            // equal to it while the row leaves each of them at least 80.
            compare(stretch.x, data.skip + 12)
            compare(stretch.width, Math.max(free - data.skip, 0))
            if (free >= 160)
                compare(stretch.width, guide.skip_button.width)
            compare(guide.forward_button.width, 100)
            compare(guide.forward_button.x, footer.width - 100)
            compare(guide.back_button.width, data.back)
            if (data.back > 0)
                compare(guide.back_button.x, footer.width - 100 - 12 - 90)
            // The label is centred in the button, whose right edge is the stretch element's
            // share away from Back (or Next on the download step).
            const label = node(guide.skip_button, "label")
            compare(label.x + label.width / 2, data.skip / 2)
        }

        // The step tabs were as wide as their labels; they share the row equally:
        // (card width - 48 - 8) / 2 each, at least 64.
        function test_step_tabs_share_the_row_data() {
            return [{tag: "default size", width: 1280, height: 880, tab: 422, en: true},
                    {tag: "chinese", width: 1280, height: 880, tab: 422, en: false},
                    {tag: "800 x 600", width: 800, height: 600, tab: 348, en: true},
                    {tag: "narrow", width: 180, height: 600, tab: 64, en: true}]
        }
        function test_step_tabs_share_the_row(data) {
            Tr.index = data.en ? 1 : 0
            const guide = make({english_ui: data.en}, {width: data.width, height: data.height})
            const first = node(guide, "step_tab_0")
            const second = node(guide, "step_tab_1")
            compare(first.width, data.tab)
            compare(second.width, data.tab)
            compare(second.x, first.x + data.tab + 8)
        }

        // A 900 px card whose content is taller than its area: the content is 15 px narrower and
        // the bar stands on the area's right edge.
        function test_overflowing_content_makes_room_for_the_bar() {
            const guide = make({hifi_guide_variant: 1, hifi_cable_test_result_text: "Line one\nLine two"},
                               {width: 948, height: 520})
            const content = node(guide, "content")
            tryCompare(guide, "content_overflows", true)
            compare(content.width, 852)
            compare(content.content_width, 837)
            compare(guide.step_page.width, 837)
            compare(node(guide, "columns").width, 823)
            const bar = node(content, "scroll_bar")
            compare(bar.mapToItem(content, 0, 0).x, 837)
            compare(bar.width, 15)
            compare(bar.height, content.height)
            compare(bar.maximum, content.content_height - content.height)

            // The arrows step 40 and stop at the ends.
            mouseClick(node(bar, "down_arrow"))
            compare(content.value, -40)
            mouseClick(node(bar, "up_arrow"))
            compare(content.value, 0)
            mouseClick(node(bar, "up_arrow"))
            compare(content.value, 0)
            // The thumb follows any other scrolling.
            content.scroll_to(-bar.maximum)
            compare(bar.value, -bar.maximum)
        }

        function test_the_bar_comes_and_goes_with_the_window_height() {
            const guide = make({}, {width: 948, height: 1000})
            const content = node(guide, "content")
            tryCompare(guide, "content_overflows", false)
            compare(content.content_width, 852)
            compare(findChild(content, "scroll_bar"), null)
            guide.height = 420
            tryCompare(guide, "content_overflows", true)
            compare(content.content_width, 837)
            verify(findChild(content, "scroll_bar"))
            guide.height = 1000
            tryCompare(guide, "content_overflows", false)
            compare(content.content_width, 852)
            tryCompare(content, "value", 0)
        }

        function test_illustration_box_data() {
            return [{tag: "wide download", content_width: 852, step: 0, box: [340, 330]},
                    {tag: "wide install", content_width: 852, step: 1, box: [340, 230]},
                    {tag: "600 download", content_width: 600, step: 0, box: [264, 330]},
                    {tag: "600 install", content_width: 600, step: 1, box: [264, 230]}]
        }
        function test_illustration_box(data) {
            const page = createTemporaryObject(page_component, scene,
                                               {content_width: data.content_width, step: data.step})
            const picture = node(page, "illustration")
            compare([picture.width, picture.height], data.box)
            // The drawing keeps its proportions and sits centred in the box.
            const natural = data.step === 0 ? [438, 469] : [906, 554]
            const scale = Math.min(data.box[0] / natural[0], data.box[1] / natural[1])
            compare(picture.scale_factor, scale)
            const drawing = node(picture, "picture")
            fuzzyCompare(drawing.width, natural[0] * scale, 0.001)
            fuzzyCompare(drawing.height, natural[1] * scale, 0.001)
            fuzzyCompare(drawing.x, (data.box[0] - natural[0] * scale) / 2, 0.001)
            fuzzyCompare(drawing.y, (data.box[1] - natural[1] * scale) / 2, 0.001)
        }

        function test_detection_status_line_data() {
            return [
                {tag: "detecting wins", props: {audio_devices_refreshing: true, audio_devices_status_text: "Found",
                                                hifi_cable_status_detail: "Ready"},
                 text: "Detecting installed devices…"},
                {tag: "status text", props: {audio_devices_status_text: "Found", hifi_cable_status_detail: "Ready"},
                 text: "Found"},
                {tag: "status detail", props: {hifi_cable_status_detail: "Ready"}, text: "Ready"},
                {tag: "nothing", props: {}, text: ""},
                {tag: "download step", props: {hifi_guide_variant: 0, audio_devices_refreshing: true}, text: ""}
            ]
        }
        function test_detection_status_line(data) {
            const props = Object.assign({hifi_guide_variant: 1}, data.props)
            const guide = make(props)
            const line = node(guide, "detection_status")
            compare(line.visible, data.text !== "")
            if (data.text !== "")
                compare(line.text, data.text)
        }
    }
}

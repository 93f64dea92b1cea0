import QtQuick
import QtTest
import Orvane.Ui

// Items under test live in this visible scene (a TestCase itself is never shown).
Item {
    id: scene
    width: 400
    height: 300

    TestCase {
        id: test_case
        name: "Button"
        when: windowShown

        // A host with a focusable item before the Button and a key handler around it.
        Component {
            id: host_component
            FocusScope {
                id: host
                width: 400
                height: 200
                property alias button: button
                property alias before: before
                property var keys_seen: []
                Keys.onPressed: (event) => host.keys_seen.push(event.key)
                Rectangle {
                    id: before
                    objectName: "before"
                    width: 20
                    height: 20
                    activeFocusOnTab: true
                    focus: true
                }
                Button {
                    id: button
                    x: 50
                    y: 50
                    width: 120
                    height: 30
                    text: "开始"
                    kind: "primary"
                }
            }
        }

        SignalSpy {
            id: clicks
            signalName: "clicked"
        }

        function make_host() {
            const host = createTemporaryObject(host_component, scene)
            clicks.clear()
            clicks.target = host.button
            host.before.forceActiveFocus()
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_tab_reaches_the_button_and_shows_its_ring() {
            const host = make_host()
            verify(!findChild(host.button, "focus_ring"))
            keyClick(Qt.Key_Tab)
            verify(host.button.activeFocus)
            const ring = findChild(host.button, "focus_ring")
            verify(ring && ring.visible)
            const at = ring.mapToItem(host.button, 0, 0)
            compare(at.x, -3)
            compare(at.y, -3)
            compare(ring.width, host.button.width + 6)
            compare(ring.height, host.button.height + 6)
            compare(ring.radius, 12)
            compare(ring.border.width, 3)
            compare(ring.border.color, Qt.color("#4D2F6FEB"))
        }

        function test_click_fires_once_and_leaves_focus_where_it_was() {
            const host = make_host()
            mouseClick(host.button)
            compare(clicks.count, 1)
            verify(host.before.activeFocus)
            verify(!host.button.activeFocus)
        }

        function test_focus_on_click_moves_focus_to_the_button() {
            const host = make_host()
            host.button.focus_on_click = true
            mousePress(host.button)
            verify(host.button.activeFocus)
            mouseRelease(host.button)
            compare(clicks.count, 1)
        }

        function test_activation_keys_data() {
            return [
                {tag: "space", key: Qt.Key_Space, modifiers: Qt.NoModifier, clicks: 1},
                {tag: "shift+space", key: Qt.Key_Space, modifiers: Qt.ShiftModifier, clicks: 1},
                {tag: "return", key: Qt.Key_Return, modifiers: Qt.NoModifier, clicks: 1},
                {tag: "keypad enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, clicks: 1},
                {tag: "ctrl+return", key: Qt.Key_Return, modifiers: Qt.ControlModifier, clicks: 1},
                {tag: "letter", key: Qt.Key_A, modifiers: Qt.NoModifier, clicks: 0},
                {tag: "escape", key: Qt.Key_Escape, modifiers: Qt.NoModifier, clicks: 0}
            ]
        }

        function test_activation_keys(data) {
            const host = make_host()
            host.button.forceActiveFocus()
            keyClick(data.key, data.modifiers)
            compare(clicks.count, data.clicks)
        }

        function test_other_keys_reach_the_parent() {
            const host = make_host()
            host.button.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(host.keys_seen, [Qt.Key_Down])
            compare(clicks.count, 1)
        }

        function test_keys_do_nothing_without_focus() {
            const host = make_host()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 0)
        }

        function test_disabled_button_ignores_every_activation() {
            const host = make_host()
            host.button.forceActiveFocus()
            host.button.enabled = false
            mouseClick(host.button)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            host.button.Accessible.pressAction()
            compare(clicks.count, 0)
            compare(findChild(host.button, "background").color, Qt.color("#2F6FEB"))
            compare(host.button.label_color, Qt.color("#FFFFFF"))
            compare(findChild(host.button, "background").parent.opacity, 0.45)
        }

        function test_accessible_press_clicks_while_enabled() {
            const host = make_host()
            host.button.Accessible.pressAction()
            compare(clicks.count, 1)
            compare(host.button.Accessible.role, Accessible.Button)
            compare(host.button.Accessible.name, "开始")
            host.button.accessible_label = "清除搜索"
            compare(host.button.Accessible.name, "清除搜索")
        }

        // Fill by kind and pointer state, and the label colour, light / dark.
        function test_colours_data() {
            return [
                {tag: "primary", kind: "primary", rest: ["#2F6FEB", "#5A8CF0"], hover: ["#2963D2", "#6A98F3"], press: ["#255AC0", "#77A2F4"], label: ["#FFFFFF", "#0E1A33"]},
                {tag: "dark", kind: "dark", rest: ["#111111", "#ECECEC"], hover: ["#2B2B2B", "#CCCCCC"], press: ["#2B2B2B", "#CCCCCC"], label: ["#FAFAFA", "#1F1F1F"]},
                {tag: "danger", kind: "danger", rest: ["#DC2626", "#F06363"], hover: ["#C12825", "#F27673"], press: ["#C12825", "#F27673"], label: ["#FAFAFA", "#1F1F1F"]},
                {tag: "secondary", kind: "secondary", rest: ["#FFFFFF", "#2A2A2A"], hover: ["#F4F4F4", "#313131"], press: ["#F4F4F4", "#313131"], label: ["#111111", "#ECECEC"]},
                {tag: "link", kind: "link", rest: ["#00000000", "#00000000"], hover: ["#1A2F6FEB", "#1A5A8CF0"], press: ["#1A2F6FEB", "#1A5A8CF0"], label: ["#2F6FEB", "#5A8CF0"]},
                {tag: "ghost", kind: "ghost", rest: ["#00000000", "#00000000"], hover: ["#0D111111", "#0DECECEC"], press: ["#17111111", "#17ECECEC"], label: ["#111111", "#ECECEC"]},
                {tag: "danger-ghost", kind: "danger-ghost", rest: ["#00000000", "#00000000"], hover: ["#0D111111", "#0DECECEC"], press: ["#17111111", "#17ECECEC"], label: ["#DC2626", "#F06363"]},
                {tag: "Primary in another case", kind: "Primary", rest: ["#00000000", "#00000000"], hover: ["#0D111111", "#0DECECEC"], press: ["#17111111", "#17ECECEC"], label: ["#111111", "#ECECEC"]},
                {tag: "empty kind", kind: "", rest: ["#00000000", "#00000000"], hover: ["#0D111111", "#0DECECEC"], press: ["#17111111", "#17ECECEC"], label: ["#111111", "#ECECEC"]}
            ]
        }

        function test_colours(data) {
            const host = make_host()
            const button = host.button
            const background = findChild(button, "background")
            button.kind = data.kind
            for (let theme = 0; theme < 2; ++theme) {
                Theme.dark = theme === 1
                mouseMove(host, 5, 150)
                compare(background.color, Qt.color(data.rest[theme]), "rest")
                mouseMove(button)
                tryCompare(button, "hovered", true)
                compare(background.color, Qt.color(data.hover[theme]), "hover")
                mousePress(button)
                compare(background.color, Qt.color(data.press[theme]), "pressed")
                mouseRelease(button)
                compare(button.label_color, Qt.color(data.label[theme]), "label")
            }
            compare(background.border.width, data.kind === "secondary" ? 1 : 0)
        }

        function test_theme_switch_under_the_pointer_recolours_at_once() {
            const host = make_host()
            host.button.kind = "secondary"
            mouseMove(host.button)
            const background = findChild(host.button, "background")
            compare(background.color, Qt.color("#F4F4F4"))
            Theme.dark = true
            compare(background.color, Qt.color("#313131"))
            compare(background.border.color, Qt.color("#363636"))
        }

        function test_glyph_only_button_centres_its_glyph() {
            const host = make_host()
            host.button.width = 30
            host.button.height = 30
            host.button.text = ""
            host.button.icon = "close"
            const glyph = findChild(host.button, "glyph")
            verify(glyph)
            const at = glyph.mapToItem(host.button, 0, 0)
            compare(at.x, 6)
            compare(at.y, 6)
            verify(!findChild(host.button, "label").visible)
        }

        // A glyph and a label with no values of the host's: the label at 14 px and weight 500,
        // 8 px after the 18 px glyph, the two centred as one group with 16 px at each end; a
        // glyph alone has no padding and sits in the middle. (The row kept 12 px and a 13 px
        // label wherever a host set nothing.)
        function test_glyph_and_label_by_default_data() {
            return [
                {tag: "just wide enough", text: "Retry", extra: 0},
                {tag: "wide", text: "Refresh devices", extra: 60},
                {tag: "glyph alone, 36 px", text: "", width: 36, glyph_x: 9},
                {tag: "glyph alone, as wide as the glyph", text: "", width: 18, glyph_x: 0}
            ]
        }
        function test_glyph_and_label_by_default(data) {
            const host = make_host()
            host.button.icon = "refresh"
            host.button.text = data.text
            const label = findChild(host.button, "glyph_label")
            const glyph = findChild(host.button, "glyph")
            verify(glyph && label)
            if (data.text === "") {
                host.button.width = data.width
                compare(host.button.implicitWidth, 18)
                compare(glyph.mapToItem(host.button, 0, 0).x, data.glyph_x)
                verify(!label.visible)
                return
            }
            compare(label.font.pixelSize, 14)
            compare(label.font.weight, 500)
            const natural = Math.ceil(label.implicitWidth)
            host.button.width = natural + 16 + 18 + 8 + 16 + data.extra
            const glyph_x = glyph.mapToItem(host.button, 0, 0).x
            compare(glyph_x, 16 + data.extra / 2)
            compare(label.mapToItem(host.button, 0, 0).x, glyph_x + 18 + 8)
            compare(label.width, natural)
            compare(host.button.width - (glyph_x + 26 + label.width), 16 + data.extra / 2)
            // The plain label of a Button without a glyph stays at 13 px.
            host.button.icon = ""
            compare(findChild(host.button, "label").font.pixelSize, 13)
        }

        // Hosts that size their glyph Button as label + 50 (the connection banner's "Retry", the
        // copy buttons) set 13 px and 12 px; the row then fills exactly.
        function test_glyph_and_label_need_fifty_pixels_more_than_the_label() {
            const host = make_host()
            host.button.icon = "refresh"
            host.button.text = "Retry"
            host.button.label_size = 13
            host.button.glyph_padding = 12
            const plain = createTemporaryObject(host_component, scene).button
            plain.text = "Retry"
            const label_width = findChild(plain, "label").implicitWidth
            compare(host.button.implicitWidth, label_width + 50)
            host.button.width = host.button.implicitWidth
            waitForRendering(host.button)
            const glyph = findChild(host.button, "glyph")
            compare(Math.round(glyph.mapToItem(host.button, 0, 0).x), 12)
        }

        // Glyph rows of the hosts that set 13 px and 12 px: the label is as wide as its text
        // rounded up to a whole pixel, and glyph and label are centred as one group while they
        // fit between the 12 px paddings. A narrower
        // Button squeezes them from the left padding on (the group was centred there too and
        // spilled its glyph past the left edge); the glyph keeps its 18 px, the label gets the
        // rest. The account page's 76 px copy button is exactly full in Chinese ("复制" is 26 px)
        // and squeezed in English.
        function test_glyph_row_places_glyph_and_label_data() {
            return [
                {tag: "wide, English", text: "Retry", width: 120, fits: true},
                {tag: "account copy button, English", text: "Copy", width: 76, natural: "wider", glyph_x: 12, label_width: 26},
                {tag: "account copy button, Chinese", text: "复制", width: 76, natural: 26, glyph_x: 12, label_width: 26},
                {tag: "narrower than glyph and label", text: "Refresh devices", width: 60, glyph_x: 12, label_width: 10},
                {tag: "narrower than its paddings", text: "Retry", width: 40, glyph_x: 12, label_width: 0},
                {tag: "glyph alone, narrower than the glyph", text: "", width: 12, glyph_x: 0},
                {tag: "glyph alone, wide", text: "", width: 40, glyph_x: 11},
            ]
        }
        function test_glyph_row_places_glyph_and_label(data) {
            const host = make_host()
            host.button.icon = data.text === "Copy" || data.text === "复制" ? "copy" : "refresh"
            host.button.text = data.text
            host.button.label_size = 13
            host.button.glyph_padding = 12
            host.button.width = data.width
            const glyph = findChild(host.button, "glyph")
            const label = findChild(host.button, "glyph_label")
            verify(glyph && label)
            const natural = Math.ceil(label.implicitWidth)
            if (data.natural === "wider")
                verify(natural > data.label_width, "the text needs more than the label gets: " + natural)
            else if (data.natural !== undefined)
                compare(natural, data.natural)
            const glyph_x = glyph.mapToItem(host.button, 0, 0).x
            if (data.fits) {
                compare(glyph_x, (data.width - 26 - natural) / 2)
                compare(label.width, natural)
            } else {
                compare(glyph_x, data.glyph_x)
                if (data.text !== "")
                    compare(label.width, data.label_width)
            }
            compare(glyph.width, 18)
            if (data.text !== "") {
                compare(label.mapToItem(host.button, 0, 0).x, glyph_x + 26)
                compare(label.width, Math.round(label.width), "a whole pixel")
            }
        }

        // Only primary Buttons cast a shadow: the pixel 2 px under a primary Button is darker than
        // the same pixel under a ghost Button.
        function test_primary_casts_a_shadow() {
            const page = createTemporaryQmlObject(
                "import QtQuick; import Orvane.Ui; Rectangle { width: 300; height: 80; color: Theme.page_background_color;"
                + " Button { objectName: 'primary'; x: 20; y: 20; width: 100; height: 30; kind: 'primary' }"
                + " Button { objectName: 'ghost'; x: 160; y: 20; width: 100; height: 30; kind: 'ghost' } }", scene)
            waitForRendering(page)
            const image = grabImage(page)
            const under_primary = image.pixel(70, 52)
            const under_ghost = image.pixel(210, 52)
            verify(under_primary.r < under_ghost.r, "primary " + under_primary + " ghost " + under_ghost)
        }
    }
}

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

        // A press dragged off the Button: the kinds whose fill lights up under the pointer alone
        // go back to their resting fill (they kept the hover fill while the press lasted); the
        // kinds with a pressed colour keep it while the button is held down. The release off the
        // Button clicks nothing.
        function test_press_dragged_off_data() {
            return [
                {tag: "secondary", kind: "secondary", off: ["#FFFFFF", "#2A2A2A"]},
                {tag: "dark", kind: "dark", off: ["#111111", "#ECECEC"]},
                {tag: "danger", kind: "danger", off: ["#DC2626", "#F06363"]},
                {tag: "link", kind: "link", off: ["#00000000", "#00000000"]},
                {tag: "primary", kind: "primary", off: ["#255AC0", "#77A2F4"]},
                {tag: "ghost", kind: "ghost", off: ["#17111111", "#17ECECEC"]}
            ]
        }
        function test_press_dragged_off(data) {
            const host = make_host()
            const button = host.button
            const background = findChild(button, "background")
            button.kind = data.kind
            for (let theme = 0; theme < 2; ++theme) {
                Theme.dark = theme === 1
                mouseMove(host, 5, 150)
                mouseMove(button)
                tryCompare(button, "hovered", true)
                mousePress(button)
                verify(button.pressed)
                mouseMove(host, 5, 150, -1, Qt.LeftButton)
                tryCompare(button, "hovered", false)
                verify(button.pressed, "still held down")
                compare(background.color, Qt.color(data.off[theme]), "dragged off")
                mouseRelease(host, 5, 150)
                verify(!button.pressed)
            }
            compare(clicks.count, 0)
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

        // A glyph and a label with no values of the host's follow the Button's height: the label
        // 14 px with 16 px at each end from 36 px up, 13 px with 12 px at 30 px, 12 px with 12 px
        // at 24 px; the glyph vertically centred, 8 px before the label, the two centred as one
        // group. A glyph alone has no padding and sits in the middle. (The row kept 16 px and a
        // 14 px label at every height.)
        function test_glyph_and_label_by_height_data() {
            return [
                {tag: "36 px, just wide enough", height: 36, text: "Retry", size: 14, padding: 16, extra: 0},
                {tag: "36 px, wide", height: 36, text: "Refresh devices", size: 14, padding: 16, extra: 60},
                {tag: "30 px, just wide enough", height: 30, text: "Retry", size: 13, padding: 12, extra: 0},
                {tag: "30 px, wide", height: 30, text: "Refresh devices", size: 13, padding: 12, extra: 40},
                {tag: "24 px, just wide enough", height: 24, text: "Retry", size: 12, padding: 12, extra: 0},
                {tag: "24 px, wide", height: 24, text: "复制", size: 12, padding: 12, extra: 20},
                {tag: "44 px", height: 44, text: "English", size: 14, padding: 16, extra: 0},
                {tag: "glyph alone, 36 px", height: 36, text: "", width: 36, glyph_x: 9},
                {tag: "glyph alone, 30 px", height: 30, text: "", width: 30, glyph_x: 6},
                {tag: "glyph alone, as wide as the glyph", height: 30, text: "", width: 18, glyph_x: 0}
            ]
        }
        function test_glyph_and_label_by_height(data) {
            const host = make_host()
            host.button.height = data.height
            host.button.icon = "refresh"
            host.button.text = data.text
            const label = findChild(host.button, "glyph_label")
            const glyph = findChild(host.button, "glyph")
            verify(glyph && label)
            compare(glyph.mapToItem(host.button, 0, 0).y, (data.height - 18) / 2)
            if (data.text === "") {
                host.button.width = data.width
                compare(host.button.implicitWidth, 18)
                compare(glyph.mapToItem(host.button, 0, 0).x, data.glyph_x)
                verify(!label.visible)
                return
            }
            compare(label.font.pixelSize, data.size)
            compare(label.font.weight, 500)
            const natural = Math.ceil(label.implicitWidth)
            compare(host.button.implicitWidth, label.implicitWidth + data.padding + 18 + 8 + data.padding)
            host.button.width = natural + data.padding + 18 + 8 + data.padding + data.extra
            const glyph_x = glyph.mapToItem(host.button, 0, 0).x
            compare(glyph_x, data.padding + data.extra / 2)
            compare(label.mapToItem(host.button, 0, 0).x, glyph_x + 18 + 8)
            compare(label.width, natural)
            compare(host.button.width - (glyph_x + 26 + label.width), data.padding + data.extra / 2)
            // The plain label of a Button without a glyph stays at 13 px at every height.
            host.button.icon = ""
            compare(findChild(host.button, "label").font.pixelSize, 13)
        }

        // A host's own gap between glyph and label: the group stays centred and the width it
        // asks for follows the gap.
        function test_glyph_spacing_of_the_host() {
            const host = make_host()
            host.button.icon = "refresh"
            host.button.text = "Retry"
            host.button.glyph_spacing = 6
            const label = findChild(host.button, "glyph_label")
            const glyph = findChild(host.button, "glyph")
            compare(host.button.implicitWidth, label.implicitWidth + 12 + 18 + 6 + 12)
            const natural = Math.ceil(label.implicitWidth)
            host.button.width = natural + 50
            waitForRendering(host.button)
            compare(glyph.mapToItem(host.button, 0, 0).x, 13)
            compare(label.mapToItem(host.button, 0, 0).x, 13 + 18 + 6)
        }

        // A 30 px glyph Button sized as label + 50 (the copy buttons) fills exactly.
        function test_glyph_and_label_need_fifty_pixels_more_than_the_label() {
            const host = make_host()
            host.button.icon = "refresh"
            host.button.text = "Retry"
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

import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 700
    height: 700

    TestCase {
        name: "LanguagePicker"
        when: windowShown

        Component {
            id: host_component
            FocusScope {
                id: host
                width: 700
                height: 700
                property alias picker: picker
                property alias before: before
                property var keys_seen: []
                Keys.onPressed: (event) => host.keys_seen.push(event.key)
                Rectangle {
                    id: before
                    width: 10
                    height: 10
                    activeFocusOnTab: true
                    focus: true
                }
                LanguagePicker {
                    id: picker
                    x: 28
                    y: 20
                    width: 600
                    title: "I speak"
                    description: "The language you speak"
                    value: "Chinese"
                    option_text_a: "Chinese → English"
                    option_text_b: "English → Chinese"
                }
            }
        }

        SignalSpy {
            id: clicks
            signalName: "clicked"
        }
        SignalSpy {
            id: chosen
            signalName: "option_chosen"
        }

        function make_host() {
            const host = createTemporaryObject(host_component, scene)
            clicks.clear()
            clicks.target = host.picker
            chosen.clear()
            chosen.target = host.picker
            host.before.forceActiveFocus()
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_closed_geometry() {
            const host = make_host()
            const picker = host.picker
            const d = findChild(picker, "description").implicitHeight
            compare(picker.height, Math.max(d + 23, 38) + 25)
            const button = findChild(picker, "button")
            compare([button.x, button.y, button.width, button.height], [340, (picker.height - 1 - 38) / 2, 260, 38])
            const title = findChild(picker, "title")
            compare([title.x, title.y, title.width, title.height], [0, 12, 324, 21])
            compare(findChild(picker, "divider").y, picker.height - 1)
        }

        function test_popup_height_data() {
            return [
                {tag: "no options", options: [], hint: "", list: 82},
                {tag: "two options", options: ["a", "b"], hint: "", list: 88},
                {tag: "many options stop at 320", options: new Array(30).fill("x"), hint: "", list: 320},
                {tag: "no options with a hint", options: [], hint: "Choose another model if you need other languages.", list: 82}
            ]
        }

        function test_popup_height(data) {
            const host = make_host()
            const picker = host.picker
            picker.options = data.options
            picker.hint = data.hint
            const closed = picker.height
            picker.open = true
            const hint_block = data.hint === "" ? 0 : picker.hint_block_height
            if (data.hint !== "")
                verify(hint_block > 17)
            compare(picker.popup_height, data.list + hint_block)
            compare(picker.height, picker.button_y + 38 + 6 + picker.popup_height + 13)
            const popup = findChild(picker, "popup")
            compare(popup.height, picker.popup_height)
            compare(popup.mapToItem(picker, 0, 0).y, picker.button_y + 44)
            compare(findChild(picker, "choice_a") !== null, data.options.length === 0)
            compare(findChild(picker, "language_scroll") !== null, data.options.length > 0)
            picker.open = false
            compare(picker.height, closed)
        }

        function test_many_options_scroll() {
            const host = make_host()
            host.picker.options = new Array(30).fill("x")
            host.picker.open = true
            const list = findChild(host.picker, "language_scroll")
            compare(list.height, 320)
        }

        function test_list_model_counts_too() {
            const host = make_host()
            const model = Qt.createQmlObject("import QtQuick; ListModel { ListElement { n: 1 } ListElement { n: 2 } ListElement { n: 3 } }", host)
            host.picker.options = model
            compare(host.picker.option_count, 3)
            compare(host.picker.list_height, 128)
        }

        function test_fixed_choices() {
            const host = make_host()
            host.picker.selected_index = 1
            host.picker.open = true
            const a = findChild(host.picker, "choice_a")
            const b = findChild(host.picker, "choice_b")
            compare([a.x, a.y, a.width, a.height], [4, 4, 252, 34])
            compare([b.x, b.y, b.width, b.height], [4, 40, 252, 34])
            compare(findChild(a, "label").text, "Chinese → English")
            compare(findChild(b, "label").text, "English → Chinese")
            verify(!a.active)
            verify(b.active)
            mouseClick(a)
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], 0)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(b.focused)
            keyClick(Qt.Key_Return)
            compare(chosen.count, 2)
            compare(chosen.signalArguments[1][0], 1)
            compare(host.picker.open, true, "the host closes the popup")
        }

        function test_activation_data() {
            return [
                {tag: "click", how: "click", enabled: true, clicks: 1},
                {tag: "space", how: Qt.Key_Space, enabled: true, clicks: 1},
                {tag: "return", how: Qt.Key_Return, enabled: true, clicks: 1},
                {tag: "expand action", how: "Expand", enabled: true, clicks: 1},
                {tag: "disabled click", how: "click", enabled: false, clicks: 0},
                {tag: "disabled expand action", how: "Expand", enabled: false, clicks: 0},
                {tag: "disabled space", how: Qt.Key_Space, enabled: false, clicks: 0}
            ]
        }

        function test_activation(data) {
            const host = make_host()
            host.picker.choices_enabled = data.enabled
            if (data.how === "click")
                mouseClick(findChild(host.picker, "button"))
            else if (typeof data.how === "string")
                findChild(host.picker, "accessible").do_action(data.how)
            else {
                keyClick(Qt.Key_Tab)
                keyClick(data.how)
            }
            compare(clicks.count, data.clicks)
            compare(host.picker.open, false, "clicked does not change open")
        }

        function test_disabled_value_is_grey_and_takes_no_focus() {
            const host = make_host()
            host.picker.choices_enabled = false
            keyClick(Qt.Key_Tab)
            verify(!host.picker.focused)
            compare(findChild(host.picker, "value").color, Qt.color("#6B6B6B"))
        }

        function test_other_keys_pass_on_and_ring_shows_on_focus() {
            const host = make_host()
            keyClick(Qt.Key_Tab)
            verify(host.picker.focused)
            const ring = findChild(host.picker, "focus_ring")
            verify(ring.visible)
            compare([ring.x, ring.y, ring.width, ring.height, ring.radius], [-3, -3, 266, 44, 12])
            keyClick(Qt.Key_Down)
            compare(host.keys_seen, [Qt.Key_Down])
            compare(clicks.count, 0)
        }

        function test_wrapping_description_keeps_the_button_centred() {
            const host = make_host()
            host.picker.description = "word ".repeat(80)
            const d = findChild(host.picker, "description").implicitHeight
            verify(d > 36)
            compare(host.picker.button_y, (Math.max(d + 23, 38) + 25 - 1 - 38) / 2)
        }

        function test_accessible_node() {
            const host = make_host()
            const node = findChild(host.picker, "accessible")
            compare(node.role, Accessible.ComboBox)
            compare(node.name, "I speak")
            compare(node.value, "Chinese")
            compare(node.expanded, false)
            host.picker.open = true
            verify(node.expanded)
        }

        function test_colours_data() {
            return [
                {tag: "light", dark: false, surface: "#FFFFFF", border: "#E5E5E5"},
                {tag: "dark", dark: true, surface: "#2A2A2A", border: "#363636"}
            ]
        }

        function test_colours(data) {
            Theme.dark = data.dark
            const host = make_host()
            host.picker.open = true
            for (const name of ["button", "popup"]) {
                const box = findChild(host.picker, name)
                compare(box.color, Qt.color(data.surface))
                compare(box.border.color, Qt.color(data.border))
                compare(box.radius, 8)
            }
            compare(findChild(host.picker, "divider").color, Qt.color(data.border))
        }
    }
}

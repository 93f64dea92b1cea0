import QtQuick
import QtTest
import Orvane.Ui

// PickerField and AudioDeviceRow: the two rows of the drop-down field design.
Item {
    id: scene
    width: 700
    height: 400

    TestCase {
        name: "PickerField"
        when: windowShown

        Component {
            id: host_component
            FocusScope {
                id: host
                width: 700
                height: 400
                property alias picker: picker
                property alias device: device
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
                PickerField {
                    id: picker
                    x: 20
                    y: 20
                    width: 600
                    label: "Translated voice"
                    value_text: "Cherry"
                }
                AudioDeviceRow {
                    id: device
                    x: 20
                    y: 120
                    width: 600
                    label: "My microphone"
                    hint: "Input device used to translate what you say"
                    value_text: "Built-in microphone"
                }
            }
        }

        Component {
            id: plain_text_component
            Text {
                textFormat: Text.PlainText
                font.pixelSize: 14
            }
        }

        SignalSpy {
            id: opens
            signalName: "open_requested"
        }
        SignalSpy {
            id: tabs
            signalName: "tab_pressed"
        }

        function make_host(target) {
            const host = createTemporaryObject(host_component, scene)
            opens.clear()
            opens.target = target === "device" ? host.device : host.picker
            tabs.clear()
            tabs.target = host.picker
            // The device row's tests leave the picker (which keeps Tab) out of the focus chain.
            host.picker.visible = target !== "device"
            host.before.forceActiveFocus()
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        // ---- PickerField ----

        function test_row_height_without_a_hint() {
            const host = make_host()
            const picker = host.picker
            compare(picker.height, 63)
            compare(findChild(picker, "field").y, 12)
            compare(findChild(picker, "divider").y, 62)
            compare(findChild(picker, "field").x, 600 - 260)
            const label = findChild(picker, "label")
            compare([label.x, label.y, label.width, label.height], [0, 12, 324, 21])
        }

        function test_wrapping_hint_grows_the_row() {
            const host = make_host()
            const picker = host.picker
            picker.hint = "word ".repeat(60)
            const hint = findChild(picker, "hint")
            verify(hint.line_count >= 3)
            compare(picker.height, hint.implicitHeight + 48)
            compare(findChild(picker, "field").y, (picker.height - 1 - 38) / 2)
            compare(hint.y, 35)
            compare(hint.width, 324)
        }

        function test_open_requests_data() {
            return [
                {tag: "click", how: "click", enabled: true, opens: 1},
                {tag: "space", how: Qt.Key_Space, enabled: true, opens: 1},
                {tag: "return", how: Qt.Key_Return, enabled: true, opens: 1},
                {tag: "up opens, not steps", how: Qt.Key_Up, enabled: true, opens: 1},
                {tag: "down", how: Qt.Key_Down, enabled: true, opens: 1},
                {tag: "expand action", how: "expand", enabled: true, opens: 1},
                {tag: "disabled click", how: "click", enabled: false, opens: 0},
                {tag: "disabled expand action", how: "expand", enabled: false, opens: 0}
            ]
        }

        function test_open_requests(data) {
            const host = make_host()
            const picker = host.picker
            picker.enabled = data.enabled
            if (data.how === "click") {
                mouseClick(findChild(picker, "field"))
            } else if (data.how === "expand") {
                findChild(picker, "accessible").do_action("Expand")
            } else {
                picker.focus_field()
                keyClick(data.how)
            }
            compare(opens.count, data.opens)
            compare(picker.open, false, "the field never opens itself")
        }

        function test_click_does_not_take_focus() {
            const host = make_host()
            mouseClick(findChild(host.picker, "field"))
            verify(host.before.activeFocus)
            verify(!host.picker.focused)
        }

        function test_tab_is_reported_and_focus_stays() {
            const host = make_host()
            keyClick(Qt.Key_Tab)
            verify(host.picker.focused, "Tab reaches the field")
            keyClick(Qt.Key_Tab)
            compare(tabs.count, 1)
            compare(tabs.signalArguments[0][0], false)
            verify(host.picker.focused)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            compare(tabs.count, 2)
            compare(tabs.signalArguments[1][0], true)
            verify(host.picker.focused)
        }

        function test_other_keys_pass_on() {
            const host = make_host()
            host.picker.focus_field()
            keyClick(Qt.Key_Escape)
            compare(host.keys_seen, [Qt.Key_Escape])
            compare(opens.count, 0)
        }

        function test_disabled_field_cannot_take_focus_and_greys_its_value() {
            const host = make_host()
            host.picker.enabled = false
            host.picker.focus_field()
            verify(!host.picker.focused)
            compare(findChild(host.picker, "value").color, Qt.color("#6B6B6B"))
            host.picker.enabled = true
            compare(findChild(host.picker, "value").color, Qt.color("#111111"))
        }

        function test_accent_border_and_ring_data() {
            return [
                {tag: "light idle", dark: false, open: false, focus: false, border: "#E5E5E5", ring: false, fill: "#FFFFFF"},
                {tag: "light open", dark: false, open: true, focus: false, border: "#2F6FEB", ring: true, fill: "#FFFFFF"},
                {tag: "light focused", dark: false, open: false, focus: true, border: "#2F6FEB", ring: true, fill: "#FFFFFF"},
                {tag: "dark idle", dark: true, open: false, focus: false, border: "#363636", ring: false, fill: "#2A2A2A"},
                {tag: "dark open", dark: true, open: true, focus: false, border: "#5A8CF0", ring: true, fill: "#2A2A2A"}
            ]
        }

        function test_accent_border_and_ring(data) {
            Theme.dark = data.dark
            const host = make_host()
            host.picker.open = data.open
            if (data.focus)
                host.picker.focus_field()
            const field = findChild(host.picker, "field")
            compare(field.border.color, Qt.color(data.border))
            compare(field.color, Qt.color(data.fill))
            const ring = findChild(host.picker, "focus_ring")
            compare(ring.visible, data.ring)
            compare([ring.x, ring.y, ring.width, ring.height, ring.radius], [-3, -3, 266, 44, 11])
        }

        function test_accessible_node_follows_the_field() {
            const host = make_host()
            const node = findChild(host.picker, "accessible")
            compare(node.role, Accessible.ComboBox)
            compare(node.name, "Translated voice")
            compare(node.value, "Cherry")
            verify(node.expandable)
            compare(node.expanded, false)
            host.picker.open = true
            compare(node.expanded, true)
            verify(node.expand_action)
            verify(node.press_action)
        }

        // A screen reader's default action opens the field as the expand action does; neither
        // acts on a disabled field.
        function test_default_and_expand_actions_open_the_field_data() {
            return [
                {tag: "press", action: "Press", enabled: true, opens: 1},
                {tag: "expand", action: "Expand", enabled: true, opens: 1},
                {tag: "press, disabled", action: "Press", enabled: false, opens: 0},
                {tag: "expand, disabled", action: "Expand", enabled: false, opens: 0}
            ]
        }
        function test_default_and_expand_actions_open_the_field(data) {
            const host = make_host()
            host.picker.enabled = data.enabled
            const node = findChild(host.picker, "accessible")
            const before = opens.count
            node.do_action(data.action)
            compare(opens.count - before, data.opens)
        }

        function test_long_value_elides_and_chevron_stays() {
            const host = make_host()
            host.picker.value_text = "A very long voice name ".repeat(10)
            const value = findChild(host.picker, "value")
            compare(value.width, 216)
            verify(value.truncated)
            compare(value.lineCount, 3)
            const field = findChild(host.picker, "field")
            verify(field.height > 38)
            const chevron = findChild(host.picker, "chevron")
            compare([chevron.x, chevron.y, chevron.width, chevron.height], [238, 16 + (field.height - 38) / 2, 10, 5])
        }

        // A value a little longer than the field wraps onto a second line of the 38 px field
        // instead of being cut.
        function test_a_value_of_two_lines_is_shown_whole() {
            const host = make_host()
            host.picker.value_text = "The saved voice is unavailable; choose another"
            const value = findChild(host.picker, "value")
            verify(!value.truncated)
            compare(value.lineCount, 2)
            compare(findChild(host.picker, "field").height, 38)
            compare(findChild(host.picker, "chevron").y, 16)
        }

        // A saved voice's name is the user's own text: angle brackets in it are shown as typed
        // (the device rows' values likewise).
        function test_values_show_markup_as_written_data() {
            return [
                {tag: "picker", target: "picker"},
                {tag: "device row", target: "device"}
            ]
        }

        function test_values_show_markup_as_written(data) {
            const host = make_host(data.target)
            const row = data.target === "device" ? host.device : host.picker
            const written = "Mine · <b>A&amp;B</b>"
            row.value_text = written
            const plain = createTemporaryObject(plain_text_component, scene, {text: written})
            const value = findChild(row, "value")
            compare(value.text, written)
            fuzzyCompare(value.implicitWidth, plain.implicitWidth, 0.5)
        }

        function test_field_position_is_in_window_coordinates() {
            const host = make_host()
            const at = findChild(host.picker, "field").mapToItem(null, 0, 0)
            compare(host.picker.field_position.x, at.x)
            compare(host.picker.field_position.y, at.y)
        }

        // ---- AudioDeviceRow ----

        function test_device_row_label_width_and_meter_data() {
            return [
                {tag: "with meter", show: true, text_width: 285, meter: true},
                {tag: "without meter", show: false, text_width: 324, meter: false}
            ]
        }

        function test_device_row_label_width_and_meter(data) {
            const host = make_host("device")
            host.device.show_level = data.show
            compare(findChild(host.device, "label").width, data.text_width)
            compare(findChild(host.device, "hint").width, data.text_width)
            const meter = findChild(host.device, "level_meter")
            compare(meter !== null, data.meter)
            if (data.meter) {
                compare(meter.mapToItem(host.device, 0, 0).x, 301)
                compare(meter.mapToItem(host.device, 0, 0).y, (host.device.height - 15) / 2)
            }
        }

        // A title longer than its column ends in an ellipsis there and never runs under the box.
        function test_device_row_long_title_is_elided() {
            const host = make_host("device")
            host.device.label = "A microphone role title long enough to run well past the text column of the row"
            const label = findChild(host.device, "label")
            verify(label.content_width <= label.width, label.content_width + " > " + label.width)
            verify(label.x + label.content_width <= findChild(host.device, "field").x - 16)
        }

        function test_device_row_meter_follows_the_host() {
            const host = make_host("device")
            host.device.show_level = true
            host.device.level_active = true
            host.device.level = 0.5
            const meter = findChild(host.device, "level_meter")
            verify(meter.active)
            compare(meter.level, 0.5)
        }

        function test_device_row_accessible_label_data() {
            return [
                {tag: "with value", value: "USB Mic", name: "My microphone: USB Mic"},
                {tag: "empty value", value: "", name: "My microphone: "}
            ]
        }

        function test_device_row_accessible_label(data) {
            const host = make_host("device")
            host.device.value_text = data.value
            const node = findChild(host.device, "accessible")
            compare(node.name, data.name)
            compare(node.role, Accessible.Button)
            verify(node.press_action)
            verify(!node.expandable)
            node.do_action("Press")
            compare(opens.count, 1)
        }

        function test_device_row_keys() {
            const host = make_host("device")
            keyClick(Qt.Key_Tab)
            verify(host.device.focused, "Tab reaches the field")
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Down)
            compare(opens.count, 0)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(opens.count, 2)
            compare(host.keys_seen, [Qt.Key_Up, Qt.Key_Down])
            keyClick(Qt.Key_Tab)
            verify(!host.device.focused, "Tab moves on by the window's own order")
        }

        function test_device_row_border_stays_grey_and_hover_tints_data() {
            return [
                {tag: "light", dark: false, border: "#E5E5E5", fill: "#FFFFFF", hover: "#0D111111"},
                {tag: "dark", dark: true, border: "#363636", fill: "#2A2A2A", hover: "#0DECECEC"}
            ]
        }

        function test_device_row_border_stays_grey_and_hover_tints(data) {
            Theme.dark = data.dark
            const host = make_host("device")
            const field = findChild(host.device, "field")
            keyClick(Qt.Key_Tab)
            verify(host.device.focused)
            compare(field.border.color, Qt.color(data.border))
            const ring = findChild(host.device, "focus_ring")
            verify(ring.visible)
            compare(ring.radius, 12)
            mouseMove(field, 10, 10)
            tryCompare(field, "color", Qt.color(data.hover))
            mouseMove(host, 1, 390)
            tryCompare(field, "color", Qt.color(data.fill))
        }

        function test_device_row_click_opens_without_focus() {
            const host = make_host("device")
            mouseClick(findChild(host.device, "field"))
            compare(opens.count, 1)
            verify(host.before.activeFocus)
        }
    }
}

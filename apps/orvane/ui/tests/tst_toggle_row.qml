import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 400
    height: 200

    TestCase {
        name: "ToggleRow"
        when: windowShown

        Component {
            id: host_component
            FocusScope {
                id: host
                width: 400
                height: 200
                property alias toggle: toggle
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
                ToggleRow {
                    id: toggle
                    x: 20
                    y: 40
                    first_label: "Light"
                    second_label: "Dark"
                }
            }
        }

        SignalSpy {
            id: toggles
            signalName: "toggled"
        }

        function make_host() {
            const host = createTemporaryObject(host_component, scene)
            toggles.clear()
            toggles.target = host.toggle
            host.before.forceActiveFocus()
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_clicks_report_the_segment_value_data() {
            return [
                {tag: "chosen first segment", value: false, segment: "first", reported: false},
                {tag: "other second segment", value: false, segment: "second", reported: true},
                {tag: "other first segment", value: true, segment: "first", reported: false},
                {tag: "chosen second segment", value: true, segment: "second", reported: true}
            ]
        }

        function test_clicks_report_the_segment_value(data) {
            const host = make_host()
            host.toggle.value = data.value
            mouseClick(findChild(host.toggle, data.segment))
            compare(toggles.count, 1)
            compare(toggles.signalArguments[0][0], data.reported)
            // The switch never writes its own value, and a click does not take focus.
            compare(host.toggle.value, data.value)
            verify(host.before.activeFocus)
        }

        function test_size_follows_the_labels() {
            const host = make_host()
            const first = findChild(host.toggle, "first")
            const second = findChild(host.toggle, "second")
            compare(host.toggle.width, host.toggle.first_label_width + host.toggle.second_label_width + 56)
            compare(host.toggle.height, 36)
            compare(first.x, 0)
            compare(first.mapToItem(host.toggle, 0, 0).x, 3)
            compare(first.mapToItem(host.toggle, 0, 0).y, 3)
            compare(second.mapToItem(host.toggle, 0, 0).x, 3 + first.width + 2)
            compare(first.height, 30)
        }

        function test_empty_labels_give_the_smallest_switch() {
            const host = make_host()
            host.toggle.first_label = ""
            host.toggle.second_label = ""
            compare(host.toggle.width, 56)
            compare(host.toggle.height, 36)
            compare(findChild(host.toggle, "first").width, 24)
            compare(findChild(host.toggle, "second").width, 24)
        }

        function test_a_long_label_widens_its_segment_without_eliding() {
            const host = make_host()
            const before = host.toggle.width
            host.toggle.second_label = "A much longer second option label"
            verify(host.toggle.width > before)
            const second = findChild(host.toggle, "second")
            compare(second.width, host.toggle.second_label_width + 24)
            compare(findChild(second, "label").truncated, false)
        }

        function test_fill_outline_and_label_colours_data() {
            return [
                {tag: "light", dark: false, fill: "#FFFFFF", outline: true, bright: "#111111", muted: "#6B6B6B"},
                {tag: "dark", dark: true, fill: "#373737", outline: false, bright: "#ECECEC", muted: "#A1A1A1"}
            ]
        }

        function test_fill_outline_and_label_colours(data) {
            Theme.dark = data.dark
            const host = make_host()
            const first = findChild(host.toggle, "first")
            const second = findChild(host.toggle, "second")
            tryCompare(findChild(first, "fill"), "color", Qt.color(data.fill))
            compare(findChild(second, "fill").color, Qt.color("transparent"))
            compare(findChild(first, "outline").visible, data.outline)
            compare(findChild(second, "outline").visible, false)
            if (data.outline) {
                const outline = findChild(first, "outline")
                compare(outline.border.color, Qt.color("#E5E5E5"))
                compare(outline.border.width, 1)
                compare(outline.x, -1)
                compare(outline.width, first.width + 2)
                compare(outline.height, 32)
            }
            compare(findChild(first, "label").color, Qt.color(data.bright))
            compare(findChild(second, "label").color, Qt.color(data.muted))
        }

        function test_value_moves_the_fill_over_time_and_swaps_labels_at_once() {
            const host = make_host()
            const first = findChild(host.toggle, "first")
            const second = findChild(host.toggle, "second")
            host.toggle.value = true
            compare(findChild(second, "label").color, Qt.color("#111111"))
            compare(findChild(first, "label").color, Qt.color("#6B6B6B"))
            verify(findChild(second, "fill").color !== Qt.color("#FFFFFF"), "the fill animates")
            tryCompare(findChild(second, "fill"), "color", Qt.color("#FFFFFF"), 5000)
            tryCompare(findChild(first, "fill"), "color", Qt.color("transparent"), 5000)
        }

        function test_tab_walks_the_segments_and_space_toggles() {
            const host = make_host()
            const first = findChild(host.toggle, "first")
            const second = findChild(host.toggle, "second")
            keyClick(Qt.Key_Tab)
            verify(first.focused)
            verify(findChild(first, "focus_ring").visible)
            verify(!findChild(second, "focus_ring").visible)
            keyClick(Qt.Key_Tab)
            verify(second.focused)
            verify(!findChild(first, "focus_ring").visible)
            const ring = findChild(second, "focus_ring")
            verify(ring.visible)
            compare(ring.x, -3)
            compare(ring.width, second.width + 6)
            compare(ring.height, 36)
            compare(ring.border.color, Qt.color("#4D2F6FEB"))
            keyClick(Qt.Key_Space)
            compare(toggles.count, 1)
            compare(toggles.signalArguments[0][0], true)
            keyClick(Qt.Key_Return)
            compare(toggles.count, 2)
        }

        // The ring of the focused segment reaches over the gap onto its chosen neighbour, whose
        // fill was drawn over it: the ring's side on that neighbour showed nothing.
        function test_the_focus_ring_shows_whole_beside_the_chosen_segment() {
            const host = make_host()
            host.toggle.value = true
            const first = findChild(host.toggle, "first")
            const second = findChild(host.toggle, "second")
            tryVerify(() => findChild(second, "fill").color === Theme.segment_fill)
            // 1 px into the second segment, where the first one's 3 px ring ends.
            const x = Math.ceil(second.mapToItem(host, 0, 0).x)
            const y = Math.round(second.mapToItem(host, 0, 15).y)
            waitForRendering(host)
            const before = grabImage(host).pixel(x, y)
            keyClick(Qt.Key_Tab)
            verify(first.focused)
            waitForRendering(host)
            const after = grabImage(host).pixel(x, y)
            verify(!Qt.colorEqual(before, after), "the ring is drawn over the neighbour's fill")
        }

        function test_other_keys_pass_on() {
            const host = make_host()
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Left)
            compare(toggles.count, 0)
            compare(host.keys_seen, [Qt.Key_Left])
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

// The list item button: glyph and label placement, backgrounds, ring, keys and clicks.
Item {
    id: scene
    width: 400
    height: 200

    Component {
        id: host_component
        FocusScope {
            property alias item: item
            property var keys_seen: []
            width: 400
            height: 200
            focus: true
            Keys.onPressed: (event) => keys_seen.push(event.key)
            Item {
                id: before
                objectName: "before"
                activeFocusOnTab: true
                focus: true
            }
            LineIcon {
                id: item
                x: 10
                y: 10
                width: 232
                text: "Meeting translation"
            }
        }
    }

    SignalSpy {
        id: clicks
        signalName: "clicked"
    }

    TestCase {
        name: "LineIcon"
        when: windowShown

        function make(settings) {
            const host = createTemporaryObject(host_component, scene)
            for (const key in settings)
                host.item[key] = settings[key]
            clicks.clear()
            clicks.target = host.item
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_glyph_and_label_placement_data() {
            return [
                {tag: "wave", icon: "wave", glyph: true, x: 38, width: 184},
                {tag: "receipt", icon: "receipt", glyph: true, x: 38, width: 184},
                {tag: "other case", icon: "Wave", glyph: false, x: 38, width: 184},
                {tag: "unknown", icon: "bell", glyph: false, x: 38, width: 184},
                {tag: "empty", icon: "", glyph: false, x: 10, width: 212}
            ]
        }
        function test_glyph_and_label_placement(data) {
            const host = make({icon: data.icon})
            const glyph = findChild(host.item, "glyph")
            const label = findChild(host.item, "label")
            compare(glyph.visible, data.glyph)
            compare(label.x, data.x)
            compare(label.width, data.width)
            compare(host.item.height, 36)
            compare(glyph.y, 9)
            compare(glyph.width, 18)
        }

        function test_long_label_is_elided_on_one_line() {
            const host = make({icon: "clock", text: "A very long recent session title that cannot fit in the rail at all"})
            const label = findChild(host.item, "label")
            verify(label.truncated)
            compare(label.lineCount, 1)
        }

        function test_backgrounds_data() {
            return [
                {tag: "idle light", dark: false, active: false, hover: false, color: "#00000000", weight: Font.Normal},
                {tag: "hovered light", dark: false, active: false, hover: true, color: "#0D111111", weight: Font.Normal},
                {tag: "active light", dark: false, active: true, hover: false, color: "#17111111", weight: Font.Medium},
                {tag: "active hovered dark", dark: true, active: true, hover: true, color: "#17ECECEC", weight: Font.Medium}
            ]
        }
        function test_backgrounds(data) {
            Theme.dark = data.dark
            const host = make({icon: "wave", active: data.active})
            if (data.hover)
                mouseMove(host.item, 20, 18)
            tryCompare(findChild(host.item, "background"), "color", Qt.color(data.color))
            compare(findChild(host.item, "label").font.weight, data.weight)
            mouseMove(scene, 390, 190)
        }

        function test_click_fires_without_taking_focus() {
            const host = make({icon: "wave"})
            mouseClick(host.item)
            compare(clicks.count, 1)
            verify(!host.item.focused)
            verify(!findChild(host.item, "focus_ring").visible)
        }

        function test_keys_data() {
            return [
                {tag: "space", key: Qt.Key_Space, modifiers: Qt.NoModifier, clicks: 1, passed: []},
                {tag: "return", key: Qt.Key_Return, modifiers: Qt.NoModifier, clicks: 1, passed: []},
                {tag: "shift+return", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, clicks: 1, passed: []},
                {tag: "down", key: Qt.Key_Down, modifiers: Qt.NoModifier, clicks: 0, passed: [Qt.Key_Down]},
                {tag: "letter", key: Qt.Key_A, modifiers: Qt.NoModifier, clicks: 0, passed: [Qt.Key_A]}
            ]
        }
        function test_keys(data) {
            const host = make({icon: "wave"})
            keyClick(Qt.Key_Tab)
            verify(host.item.focused)
            const ring = findChild(host.item, "focus_ring")
            verify(ring.visible)
            compare(ring.border.width, 2)
            compare(ring.border.color, Qt.color("#A62F6FEB"))
            keyClick(data.key, data.modifiers)
            compare(clicks.count, data.clicks)
            // The modifier's own press is not the item's business.
            compare(host.keys_seen.filter(k => k !== Qt.Key_Shift), data.passed)
        }

        function test_accessible_action_clicks() {
            const host = make({icon: "settings"})
            compare(host.item.Accessible.name, "Meeting translation")
            host.item.Accessible.pressAction()
            compare(clicks.count, 1)
        }
    }
}

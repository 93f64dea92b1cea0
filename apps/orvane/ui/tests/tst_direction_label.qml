import QtQuick
import QtTest
import Orvane.Ui

// DirectionLabel and SourceCard: the two menu triggers.
Item {
    id: scene
    width: 600
    height: 300

    TestCase {
        name: "Triggers"
        when: windowShown

        Component {
            id: host_component
            FocusScope {
                id: host
                width: 600
                height: 300
                property alias label: label
                property alias card: card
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
                DirectionLabel {
                    id: label
                    x: 20
                    y: 20
                    width: 240
                    caption: "I speak"
                    value: "Chinese"
                }
                SourceCard {
                    id: card
                    x: 20
                    y: 120
                    width: 300
                    title: "Zoom"
                    detail: "Meeting audio"
                }
            }
        }

        SignalSpy {
            id: clicks
            signalName: "clicked"
        }

        function make_host(target) {
            const host = createTemporaryObject(host_component, scene)
            clicks.clear()
            clicks.target = target === "card" ? host.card : host.label
            // Each test walks one trigger; the other stays out of the focus chain.
            host.card.visible = target === "card"
            host.label.visible = target !== "card"
            host.before.forceActiveFocus()
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        // ---- DirectionLabel ----

        function test_label_preferred_width_data() {
            return [
                {tag: "enabled", enabled: true, extra: 6 + 14},
                {tag: "disabled", enabled: false, extra: 0}
            ]
        }

        function test_label_preferred_width(data) {
            const host = make_host()
            const label = host.label
            label.enabled = data.enabled
            const caption = findChild(label, "caption")
            const value = findChild(label, "value")
            compare(label.preferred_width, caption.implicitWidth + value.implicitWidth + 2 * 10 + 6 + data.extra)
            tryVerify(() => (findChild(label, "chevron") !== null) === data.enabled)
            compare(label.height, 36)
        }

        function test_label_row_alignment_data() {
            return [
                {tag: "centred", align_start: false, padding: 10, spacing: 6},
                {tag: "packed at the start", align_start: true, padding: 2, spacing: 4}
            ]
        }

        function test_label_row_alignment(data) {
            const host = make_host()
            const label = host.label
            label.align_start = data.align_start
            label.horizontal_padding = data.padding
            label.spacing = data.spacing
            const caption = findChild(label, "caption")
            const value = findChild(label, "value")
            const content = caption.implicitWidth + data.spacing + value.implicitWidth + data.spacing + 14
            const start = data.align_start ? data.padding : (240 - content) / 2
            compare(caption.mapToItem(label, 0, 0).x, start)
            compare(value.mapToItem(label, 0, 0).x, start + caption.implicitWidth + data.spacing)
            compare(value.font.weight, Font.Medium)
            compare(caption.height, 36)
        }

        function test_label_activation_data() {
            return [
                {tag: "click", how: "click", enabled: true, clicks: 1},
                {tag: "space", how: Qt.Key_Space, enabled: true, clicks: 1},
                {tag: "return", how: Qt.Key_Return, enabled: true, clicks: 1},
                {tag: "default action", how: "Press", enabled: true, clicks: 1},
                {tag: "expand action", how: "Expand", enabled: true, clicks: 1},
                {tag: "disabled click", how: "click", enabled: false, clicks: 0},
                {tag: "disabled default action", how: "Press", enabled: false, clicks: 0},
                {tag: "disabled expand action", how: "Expand", enabled: false, clicks: 0}
            ]
        }

        function test_label_activation(data) {
            const host = make_host()
            host.label.enabled = data.enabled
            if (data.how === "click")
                mouseClick(host.label)
            else if (typeof data.how === "string")
                findChild(host.label, "accessible").do_action(data.how)
            else {
                keyClick(Qt.Key_Tab)
                keyClick(data.how)
            }
            compare(clicks.count, data.clicks)
            compare(host.label.expanded, false)
        }

        function test_label_keys_other_than_activation_pass_on() {
            const host = make_host()
            keyClick(Qt.Key_Tab)
            verify(host.label.focused)
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Down)
            compare(host.keys_seen, [Qt.Key_Escape, Qt.Key_Down])
            compare(clicks.count, 0)
        }

        function test_label_focus_ring_by_tab_only() {
            const host = make_host()
            const ring = findChild(host.label, "focus_ring")
            mouseClick(host.label)
            verify(!ring.visible, "a click does not focus")
            keyClick(Qt.Key_Tab)
            verify(ring.visible)
            compare([ring.x, ring.y, ring.width, ring.height, ring.radius], [-3, -3, 246, 42, 12])
            host.before.forceActiveFocus()
            mouseMove(host.label, 5, 5)
            verify(!ring.visible)
        }

        function test_label_tint_data() {
            return [
                {tag: "expanded", enabled: true, expanded: true, hover: false, tint: true},
                {tag: "hovered", enabled: true, expanded: false, hover: true, tint: true},
                {tag: "resting", enabled: true, expanded: false, hover: false, tint: false},
                {tag: "disabled expanded", enabled: false, expanded: true, hover: true, tint: false}
            ]
        }

        function test_label_tint(data) {
            const host = make_host()
            host.label.enabled = data.enabled
            host.label.expanded = data.expanded
            if (data.hover)
                mouseMove(host.label, 5, 5)
            else
                mouseMove(host, 590, 290)
            const background = findChild(host.label, "background")
            tryCompare(background, "color", data.tint ? Qt.color("#0D111111") : Qt.color("transparent"))
        }

        function test_label_accessible_node() {
            const host = make_host()
            const node = findChild(host.label, "accessible")
            compare(node.name, "I speak Chinese")
            compare(node.role, Accessible.Button)
            verify(node.expandable)
            verify(node.press_action)
            verify(node.expand_action)
            host.label.expanded = true
            verify(node.expanded)
            host.label.caption = ""
            host.label.value = ""
            compare(node.name, " ")
            compare(host.label.height, 36)
        }

        function test_label_colours_data() {
            return [
                {tag: "light", dark: false, caption: "#6B6B6B", value: "#111111"},
                {tag: "dark", dark: true, caption: "#A1A1A1", value: "#ECECEC"}
            ]
        }

        function test_label_colours(data) {
            Theme.dark = data.dark
            const host = make_host()
            compare(findChild(host.label, "caption").color, Qt.color(data.caption))
            compare(findChild(host.label, "value").color, Qt.color(data.value))
            compare(findChild(host.label, "chevron").color, Qt.color(data.caption))
        }

        // ---- SourceCard ----

        function test_card_widths_data() {
            return [
                {tag: "no detail takes the whole width", width: 300, detail: ""},
                {tag: "detail after a natural title", width: 300, detail: "Meeting audio"},
                {tag: "narrow card clamps the detail", width: 60, detail: "Meeting audio"}
            ]
        }

        function test_card_widths(data) {
            const host = make_host("card")
            const card = host.card
            card.width = data.width
            card.detail = data.detail
            const title = findChild(card, "title")
            const detail = findChild(card, "detail")
            const a = data.width - 40
            if (data.detail === "") {
                compare(title.width, a)
                compare(detail.text, "")
            } else {
                compare(detail.text, " · " + data.detail)
                compare(title.width, Math.min(a, title.implicitWidth))
                compare(detail.width, Math.max(data.width - (title.width + 8) - 32, 0))
                compare(detail.x, 8 + title.width)
            }
            compare(title.x, 8)
            const chevron = findChild(card, "chevron")
            compare([chevron.x, chevron.y, chevron.width, chevron.height], [data.width - 26, 7, 18, 18])
            compare(card.height, 32)
        }

        function test_card_narrow_elides_the_title() {
            const host = make_host("card")
            host.card.title = "A very long audio source name"
            host.card.width = 60
            compare(findChild(host.card, "detail").width, 0)
            verify(findChild(host.card, "title").truncated)
        }

        function test_card_accessible_label_data() {
            return [
                {tag: "with detail", detail: "Meeting audio", name: "Zoom · Meeting audio"},
                {tag: "without detail", detail: "", name: "Zoom"}
            ]
        }

        function test_card_accessible_label(data) {
            const host = make_host("card")
            host.card.detail = data.detail
            const node = findChild(host.card, "accessible")
            compare(node.name, data.name)
            verify(node.expandable)
            compare(node.expanded, false)
            host.card.expanded = true
            verify(node.expanded)
        }

        function test_card_click_fires_and_focuses() {
            const host = make_host("card")
            mouseClick(host.card)
            compare(clicks.count, 1)
            verify(host.card.focused)
            const ring = findChild(host.card, "focus_ring")
            verify(ring.visible)
            compare([ring.x, ring.y, ring.width, ring.height], [-3, -3, 306, 38])
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 3)
            keyClick(Qt.Key_Escape)
            compare(host.keys_seen, [Qt.Key_Escape])
        }

        function test_card_tab_focuses() {
            const host = make_host("card")
            keyClick(Qt.Key_Tab)
            verify(host.card.focused)
        }

        function test_card_disabled() {
            const host = make_host("card")
            host.card.enabled = false
            mouseMove(host.card, 10, 10)
            compare(findChild(host.card, "background").color, Qt.color("transparent"))
            mouseClick(host.card)
            findChild(host.card, "accessible").do_action("Press")
            keyClick(Qt.Key_Tab)
            compare(clicks.count, 0)
            verify(!host.card.focused)
            compare(findChild(host.card, "title").color, Qt.color("#6B6B6B"))
        }

        function test_card_expanded_keeps_the_tint() {
            const host = make_host("card")
            host.card.expanded = true
            mouseMove(host, 590, 290)
            compare(findChild(host.card, "background").color, Qt.color("#0D111111"))
            Theme.dark = true
            compare(findChild(host.card, "background").color, Qt.color("#0DECECEC"))
        }

        // The tint: an open menu keeps it whether or not the card is enabled; the pointer gives
        // it to an enabled card only.
        function test_card_tint_data() {
            return [
                {tag: "enabled, hovered", enabled: true, expanded: false, hover: true, tint: true},
                {tag: "enabled, expanded", enabled: true, expanded: true, hover: false, tint: true},
                {tag: "enabled, idle", enabled: true, expanded: false, hover: false, tint: false},
                {tag: "disabled, hovered", enabled: false, expanded: false, hover: true, tint: false},
                {tag: "disabled, expanded", enabled: false, expanded: true, hover: false, tint: true},
            ]
        }

        function test_card_tint(data) {
            const host = make_host("card")
            Theme.dark = false
            host.card.enabled = data.enabled
            host.card.expanded = data.expanded
            if (data.hover)
                mouseMove(host.card, 10, 10)
            else
                mouseMove(host, 590, 290)
            compare(findChild(host.card, "background").color,
                    Qt.color(data.tint ? "#0D111111" : "transparent"))
        }

        function test_card_absolute_position() {
            const host = make_host("card")
            const at = host.card.mapToItem(null, 0, 0)
            compare(host.card.absolute_position.x, at.x)
            compare(host.card.absolute_position.y, at.y)
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 400
    height: 300

    TestCase {
        id: test_case
        name: "SelectableRow"
        when: windowShown

        Component {
            id: host_component
            FocusScope {
                id: host
                property alias row: row
                property alias before: before
                property var keys_seen: []
                width: 400
                height: 200
                Keys.onPressed: (event) => host.keys_seen.push(event.key)
                Rectangle {
                    id: before
                    width: 10
                    height: 10
                    activeFocusOnTab: true
                    focus: true
                }
                SelectableRow {
                    id: row
                    y: 20
                    width: 300
                    title: "OrvaneVirtualMic"
                }
            }
        }

        SignalSpy {
            id: clicks
            signalName: "clicked"
        }

        function make(properties) {
            const host = createTemporaryObject(host_component, scene)
            for (const key in properties)
                host.row[key] = properties[key]
            clicks.clear()
            clicks.target = host.row
            host.before.forceActiveFocus()
            return host
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        // Rows of right-to-left languages stood at the right edge of a left-aligned list (the
        // toolkit aligns a right-to-left text to the right unless told otherwise): every title
        // and subtitle starts at the row's left, whatever its script.
        function test_right_to_left_titles_start_at_the_left_data() {
            return [
                {tag: "Arabic", title: "العربية", subtitle: ""},
                {tag: "Urdu", title: "اردو", subtitle: ""},
                {tag: "Hebrew", title: "עברית", subtitle: ""},
                {tag: "Hebrew with a subtitle", title: "Hebrew", subtitle: "עברית"},
                {tag: "Latin", title: "English", subtitle: "英语"}
            ]
        }
        function test_right_to_left_titles_start_at_the_left(data) {
            for (const wrap of [false, true]) {
                const host = make({title: data.title, subtitle: data.subtitle, fill_width: true, wrap_title: wrap})
                for (const name of ["title", "subtitle"]) {
                    const text = findChild(host.row, name)
                    if (!text.visible)
                        continue
                    compare(text.effectiveHorizontalAlignment, Text.AlignLeft, name + (wrap ? " wrapping" : ""))
                }
            }
        }

        function test_geometry_data() {
            return [
                {tag: "one line", subtitle: "", height: 40, title_y: 9.5, glyph_y: 11},
                {tag: "two lines", subtitle: "qwen3.8", height: 55, title_y: 8, glyph_y: 18.5}
            ]
        }

        function test_geometry(data) {
            const host = make({subtitle: data.subtitle, selected: true, show_key_icon: true})
            compare(host.row.height, data.height)
            compare(host.row.row_height, data.height)
            compare(findChild(host.row, "title").y, data.title_y)
            compare(findChild(host.row, "title").x, 38)
            compare(findChild(host.row, "key_glyph").y, data.glyph_y)
            compare(findChild(host.row, "check_mark").y, data.glyph_y)
            compare(findChild(host.row, "check_mark").x, 300 - 28)
            compare(findChild(host.row, "subtitle").visible, data.subtitle !== "")
            if (data.subtitle !== "") {
                compare(findChild(host.row, "subtitle").x, 10)
                compare(findChild(host.row, "subtitle").y, 29)
            }
        }

        function test_empty_row_is_clickable_and_reachable() {
            const host = make({title: ""})
            compare(host.row.height, 40)
            mouseClick(host.row)
            compare(clicks.count, 1)
            keyClick(Qt.Key_Tab)
            verify(host.row.activeFocus)
        }

        function test_click_fires_but_leaves_focus_and_tab_shows_the_ring() {
            const host = make({})
            const ring = findChild(host.row, "focus_ring")
            mouseClick(host.row)
            compare(clicks.count, 1)
            verify(host.before.activeFocus)
            verify(!ring.visible)
            keyClick(Qt.Key_Tab)
            verify(host.row.activeFocus)
            verify(ring.visible)
            compare(ring.border.width, 2)
            compare(ring.border.color, Qt.color("#A62F6FEB"))
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 3)
        }

        function test_other_keys_reach_the_host() {
            const host = make({})
            host.row.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Up)
            compare(host.keys_seen, [Qt.Key_Down, Qt.Key_Escape, Qt.Key_Up])
            compare(clicks.count, 0)
        }

        function test_highlight_and_focus_each_show_the_ring() {
            const host = make({highlighted: true})
            const ring = findChild(host.row, "focus_ring")
            verify(ring.visible)
            host.row.highlighted = false
            verify(!ring.visible)
            host.row.forceActiveFocus()
            verify(ring.visible)
        }

        function test_disabled_row() {
            const host = make({selected: true, enabled: false})
            const background = findChild(host.row, "background")
            mouseMove(host.row)
            compare(background.color, Qt.color("#00000000"))
            mouseClick(host.row)
            host.row.Accessible.pressAction()
            compare(clicks.count, 0)
            keyClick(Qt.Key_Tab)
            verify(!host.row.activeFocus)
            compare(findChild(host.row, "title").color, Qt.color("#6B6B6B"))
            verify(findChild(host.row, "check_mark").visible)
        }

        function test_tints() {
            const host = make({})
            const background = findChild(host.row, "background")
            compare(background.color, Qt.color("#00000000"))
            mouseMove(host.row)
            compare(background.color, Qt.color("#0D111111"))
            mousePress(host.row)
            compare(background.color, Qt.color("#17111111"))
            Theme.dark = true
            compare(background.color, Qt.color("#17ECECEC"))
            mouseRelease(host.row)
        }

        function test_muted_row_still_clicks() {
            const host = make({muted: true})
            compare(findChild(host.row, "title").color, Qt.color("#6B6B6B"))
            mouseClick(host.row)
            compare(clicks.count, 1)
        }

        function test_accessible_label_data() {
            return [
                {tag: "title only", subtitle: "", selected: false, index: 0, label: "豆包"},
                {tag: "selected chinese", subtitle: "", selected: true, index: 0, label: "豆包 · 已选择"},
                {tag: "selected english", subtitle: "model", selected: true, index: 1, label: "豆包 · model · Selected"},
                {tag: "selected other index", subtitle: "", selected: true, index: 2, label: "豆包 · 已选择"},
                {tag: "subtitle", subtitle: "model", selected: false, index: 1, label: "豆包 · model"}
            ]
        }

        function test_accessible_label(data) {
            const host = make({title: "豆包", subtitle: data.subtitle, selected: data.selected})
            Tr.index = data.index
            compare(host.row.Accessible.name, data.label)
            compare(host.row.Accessible.role, Accessible.Button)
            host.row.Accessible.pressAction()
            compare(clicks.count, 1)
        }

        function test_widths_data() {
            return [
                {tag: "fill narrow", fill: true, width: 30, key: false},
                {tag: "fill wide", fill: true, width: 300, key: true},
                {tag: "natural", fill: false, width: 300, key: false},
                {tag: "natural with key", fill: false, width: 300, key: true}
            ]
        }

        function test_widths(data) {
            const host = make({fill_width: data.fill, width: data.width, show_key_icon: data.key, subtitle: "a longer second line"})
            const title = findChild(host.row, "title")
            const subtitle = findChild(host.row, "subtitle")
            if (data.fill) {
                compare(host.row.minimum_width, 0)
                compare(title.width, Math.max(data.width - (data.key ? 38 : 10) - 38, 0))
                compare(subtitle.width, Math.max(data.width - 48, 0))
            } else {
                compare(title.width, title.implicitWidth)
                compare(host.row.minimum_width, (data.key ? 76 : 48) + Math.max(title.implicitWidth, subtitle.implicitWidth))
            }
        }

        function test_selected_title_is_medium_weight() {
            const host = make({selected: true})
            compare(findChild(host.row, "title").font.weight, Font.Medium)
            host.row.selected = false
            compare(findChild(host.row, "title").font.weight, Font.Normal)
            verify(!findChild(host.row, "check_mark").visible)
        }
    }
}

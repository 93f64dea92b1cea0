import QtQuick
import QtTest
import Orvane.Ui

// One record of the history list and its day heading: heights, opening by pointer, keys and
// accessibility, the Tab-only focus ring, selection and hover tints, elision, plain text and
// the theme colours.
Item {
    id: scene
    width: 400
    height: 300

    Component {
        id: host_component
        FocusScope {
            property alias row: row
            property alias before: before
            width: scene.width
            height: scene.height
            focus: true
            property var opened: []
            property var passed_keys: []
            Keys.onPressed: (event) => { passed_keys = passed_keys.concat([event.key]) }
            Item {
                id: before
                objectName: "before"
                activeFocusOnTab: true
                focus: true
            }
            HistoryRecordRow {
                id: row
                width: 283
                record_id: "s1"
                title: "Q3 planning review"
                summary: "09:00 · 5 min"
                day_label: "Today"
                onOpened: (record_id) => { parent.opened = parent.opened.concat([record_id]) }
            }
        }
    }

    TestCase {
        name: "HistoryRecordRow"
        when: windowShown

        function make(settings) {
            const host = createTemporaryObject(host_component, scene)
            for (const key in settings)
                host.row[key] = settings[key]
            return host
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_heights_with_and_without_the_day_heading_data() {
            return [
                {tag: "first of its day", starts_day: true, height: 95, card_y: 34, header: true},
                {tag: "same day", starts_day: false, height: 61, card_y: 0, header: false}
            ]
        }
        function test_heights_with_and_without_the_day_heading(data) {
            const host = make({starts_day: data.starts_day})
            compare(host.row.height, data.height)
            const card = findChild(host.row, "card")
            compare([card.y, card.width, card.height, card.radius], [data.card_y, 283, 61, 8])
            compare(findChild(host.row, "touch").y, data.card_y)
            compare(findChild(host.row, "day_header_loader").item !== null, data.header)
            compare(findChild(card, "title").y, 10)
            compare(findChild(card, "summary").y, 33)
            compare(findChild(card, "title").width, 263)
        }

        function test_the_day_label_sits_in_the_heading() {
            const host = make({starts_day: true})
            const label = findChild(host.row, "day_label")
            compare([label.x, label.y, label.width, label.height], [10, 12, 263, 18])
            compare(label.text, "Today")
        }

        function test_a_click_opens_without_a_focus_ring() {
            const host = make({})
            mouseClick(findChild(host.row, "touch"))
            compare(host.opened, ["s1"])
            verify(!host.row.keyboard_focused)
            compare(findChild(host.row, "card").border.width, 0)
        }

        function test_a_click_on_the_day_heading_opens_nothing() {
            const host = make({starts_day: true})
            mouseClick(host.row, 100, 17)
            compare(host.opened, [])
        }

        function test_tab_shows_the_ring_and_the_hover_tint_and_keys_open_once_data() {
            return [
                {tag: "light", dark: false, ring: "#a62f6feb", tint: "#0d111111"},
                {tag: "dark", dark: true, ring: "#a65a8cf0", tint: "#0dececec"}
            ]
        }
        function test_tab_shows_the_ring_and_the_hover_tint_and_keys_open_once(data) {
            Theme.dark = data.dark
            const host = make({})
            host.before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(host.row.keyboard_focused)
            const card = findChild(host.row, "card")
            compare(card.border.width, 2)
            compare(String(card.border.color), data.ring)
            compare(String(card.color), data.tint)
            keyClick(Qt.Key_Return)
            compare(host.opened, ["s1"])
            keyClick(Qt.Key_Space)
            compare(host.opened, ["s1", "s1"])
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_A)
            compare(host.opened, ["s1", "s1"])
            compare(host.passed_keys, [Qt.Key_Down, Qt.Key_A])
            keyClick(Qt.Key_Tab)
            verify(!host.row.keyboard_focused)
            compare(card.border.width, 0)
        }

        function test_the_accessible_action_opens_the_record() {
            const host = make({})
            compare(host.row.Accessible.name, "Q3 planning review, 09:00 · 5 min")
            compare(host.row.Accessible.role, Accessible.Button)
            host.row.open()
            compare(host.opened, ["s1"])
        }

        function test_selection_wins_over_hover_data() {
            return [
                {tag: "light", dark: false, selected: "#17111111", hover: "#0d111111", title: "#111111", muted: "#6b6b6b"},
                {tag: "dark", dark: true, selected: "#17ececec", hover: "#0dececec", title: "#ececec", muted: "#a1a1a1"}
            ]
        }
        function test_selection_wins_over_hover(data) {
            Theme.dark = data.dark
            const host = make({starts_day: true})
            const card = findChild(host.row, "card")
            compare(String(card.color), "#00000000")
            mouseMove(findChild(host.row, "touch"), 20, 20)
            compare(String(card.color), data.hover)
            host.row.selected = true
            compare(String(card.color), data.selected)
            compare(String(findChild(card, "title").color), data.title)
            compare(String(findChild(card, "summary").color), data.muted)
            compare(String(findChild(host.row, "day_label").color), data.muted)
        }

        function test_long_texts_are_elided_on_one_line_as_plain_text() {
            const host = make({starts_day: true, title: "<b>" + "very long title ".repeat(20), summary: "&amp; ".repeat(40)})
            // The card's two lines are plain Text items, the day heading a BodyText.
            for (const name of ["title", "summary"]) {
                const text = findChild(host.row, name)
                compare(text.textFormat, Text.PlainText, name)
                compare(text.elide, Text.ElideRight, name)
                compare(text.lineCount, 1, name)
            }
            const day = findChild(host.row, "day_label")
            compare(day.text_format, Text.PlainText)
            compare(day.overflow, Text.ElideRight)
            compare(day.line_count, 1)
            compare(findChild(host.row, "title").text.indexOf("<b>"), 0)
            compare(host.row.height, 95)
        }

        function test_empty_title_and_summary_keep_the_card_size() {
            const host = make({title: "", summary: ""})
            compare(findChild(host.row, "card").height, 61)
            compare(host.row.height, 61)
        }
    }
}

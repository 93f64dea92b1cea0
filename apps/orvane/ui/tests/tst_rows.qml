import QtQuick
import QtQuick.Layouts
import QtTest
import Orvane.Ui

// The plain layout rows: SettingsSection, AccountActionRow and CopyableCardField.
Item {
    id: scene
    width: 700
    height: 400

    TestCase {
        name: "Rows"
        when: windowShown

        Component {
            id: section_component
            SettingsSection { width: 500 }
        }
        Component {
            id: action_row_component
            AccountActionRow { width: 600 }
        }
        Component {
            id: card_field_component
            CopyableCardField { width: 600 }
        }

        SignalSpy {
            id: spy
        }

        function cleanup() {
            Theme.dark = false
        }

        // ---- SettingsSection ----

        function test_section_geometry_data() {
            return [
                {tag: "regular", compact: false, title: "Appearance", y: 20, row: 47.5},
                {tag: "compact", compact: true, title: "I speak", y: 4, row: 31.5},
                {tag: "empty title keeps its geometry", compact: false, title: "", y: 20, row: 47.5}
            ]
        }

        function test_section_geometry(data) {
            const section = createTemporaryObject(section_component, scene, {title: data.title, compact: data.compact})
            const heading = findChild(section, "heading")
            compare(heading.y, data.y)
            compare(heading.height, 19.5)
            compare(heading.width, 500)
            compare(heading.font_size, 13)
            compare(heading.font_weight, Font.DemiBold)
            compare(section.row_height, data.row)
            compare(section.Layout.minimumHeight, data.row)
            compare(section.Layout.maximumHeight, data.row)
        }

        // A title wider than the section stays one 19.5 px line cut at the section's right edge.
        function test_section_clips_a_title_wider_than_itself() {
            const section = createTemporaryObject(section_component, scene,
                                                  {title: "Sign-in methods ".repeat(12), width: 120})
            const heading = findChild(section, "heading")
            verify(heading.content_width > 120)
            compare(heading.line_count, 1)
            verify(heading.clip)
            compare([heading.width, heading.height], [120, 19.5])
            compare(section.row_height, 47.5)
        }

        function test_section_compact_moves_only_the_heading() {
            const section = createTemporaryObject(section_component, scene, {title: "A"})
            section.compact = true
            compare(findChild(section, "heading").y, 4)
            compare(section.width, 500)
        }

        function test_section_theme() {
            const section = createTemporaryObject(section_component, scene, {title: "A"})
            compare(findChild(section, "heading").color, Qt.color("#111111"))
            Theme.dark = true
            compare(findChild(section, "heading").color, Qt.color("#ECECEC"))
        }

        // ---- AccountActionRow ----

        function test_action_row_height_data() {
            return [
                {tag: "no description", description: "", divider: false, height: 54},
                {tag: "no description, divider", description: "", divider: true, height: 55}
            ]
        }

        function test_action_row_height(data) {
            const row = createTemporaryObject(action_row_component, scene,
                {title: "A very long title ".repeat(20), description: data.description, divider: data.divider,
                 action_text: "Sign in", action_kind: "primary"})
            compare(row.height, data.height)
            compare(findChild(row, "divider").visible, data.divider)
            compare(findChild(row, "description").visible, false)
            const button = findChild(row, "action")
            // Centred in the height above the divider.
            compare(button.y, (data.height - (data.divider ? 1 : 0) - 30) / 2)
        }

        function test_action_row_description_grows_the_row() {
            const row = createTemporaryObject(action_row_component, scene,
                {title: "Phone", description: "One line", action_text: "Bind", divider: true})
            const description = findChild(row, "description")
            compare(description.implicitHeight, 18)
            compare(row.height, Math.max(21 + 2 + 18, 30) + 24 + 1)
            const one_line = row.height
            row.description = "word ".repeat(120)
            verify(description.line_count > 1)
            compare(row.height, one_line + description.implicitHeight - 18)
            const button = findChild(row, "action")
            compare(button.y, (row.height - 1 - 30) / 2)
        }

        function test_action_row_geometry() {
            const row = createTemporaryObject(action_row_component, scene,
                {title: "Google", description: "Linked", action_text: "Unlink", action_kind: "secondary", divider: true})
            const title = findChild(row, "title")
            compare([title.x, title.y, title.width, title.height], [28, 12, 600 - 56 - 112, 21])
            const description = findChild(row, "description")
            compare([description.x, description.y, description.width], [28, 35, 600 - 56 - 112])
            const button = findChild(row, "action")
            compare([button.x, button.width, button.height], [28 + 544 - 96, 96, 30])
            compare(button.kind, "secondary")
            compare(button.text, "Unlink")
            const divider = findChild(row, "divider")
            compare([divider.x, divider.y, divider.width, divider.height], [28, row.height - 1, 544, 1])
        }

        function test_action_row_button_fires_action() {
            const row = createTemporaryObject(action_row_component, scene, {title: "Sign out", action_text: "Sign out"})
            spy.clear()
            spy.target = row
            spy.signalName = "action"
            mouseClick(findChild(row, "action"))
            compare(spy.count, 1)
        }

        function test_action_row_theme_data() {
            return [
                {tag: "light", dark: false, text: "#111111", muted: "#6B6B6B", line: "#E5E5E5"},
                {tag: "dark", dark: true, text: "#ECECEC", muted: "#A1A1A1", line: "#363636"}
            ]
        }

        function test_action_row_theme(data) {
            const row = createTemporaryObject(action_row_component, scene, {title: "T", description: "D", divider: true})
            Theme.dark = data.dark
            compare(findChild(row, "title").color, Qt.color(data.text))
            compare(findChild(row, "description").color, Qt.color(data.muted))
            compare(findChild(row, "divider").color, Qt.color(data.line))
        }

        // ---- CopyableCardField ----

        function test_card_field_geometry() {
            const field = createTemporaryObject(card_field_component, scene,
                {title: "OrvaneVirtualMic", description: "Sends your translated voice", status_label: "Ready", ready: true})
            const pill = findChild(field, "pill")
            const pill_text = findChild(field, "pill_text")
            const p = pill_text.implicitWidth
            compare(pill.width, p + 32)
            compare(pill.x, 600 - (p + 32))
            compare(pill.height, 24)
            compare(field.height, Math.max(18 + 23, 24) + 25)
            compare(pill.y, (field.height - 1 - 24) / 2)
            const title = findChild(field, "title")
            compare([title.x, title.y, title.width, title.height], [34, 12, 600 - 50 - (p + 32), 21])
            compare(title.font_family, Theme.mono_font_family)
            const icon = findChild(field, "icon")
            compare([icon.x, icon.y, icon.width], [0, (field.height - 1 - 18) / 2, 18])
            const dot = findChild(field, "dot")
            compare([dot.x, dot.y, dot.width, dot.height, dot.radius], [10, 9, 6, 6, 3])
            compare(pill_text.x, 22)
            const divider = findChild(field, "divider")
            compare([divider.y, divider.width, divider.height], [field.height - 1, 600, 1])
        }

        function test_card_field_empty_label_keeps_the_pill() {
            const field = createTemporaryObject(card_field_component, scene, {title: "Hi-Fi Cable"})
            const pill = findChild(field, "pill")
            compare(pill.width, 32)
            compare(pill.height, 24)
            verify(pill.visible)
            verify(findChild(field, "dot").visible)
        }

        function test_card_field_long_label_narrows_the_texts() {
            const field = createTemporaryObject(card_field_component, scene,
                {title: "VB-CABLE · VB-Audio", description: "word ".repeat(30), status_label: "OK"})
            const title = findChild(field, "title")
            const width_before = title.width
            const height_before = field.height
            const pill_before = findChild(field, "pill").width
            field.status_label = "Not installed — click the set-up card to install"
            const grown = findChild(field, "pill").width - pill_before
            verify(grown > 0)
            compare(title.width, width_before - grown)
            verify(field.height >= height_before)
        }

        function test_card_field_colours_data() {
            return [
                {tag: "light ready", dark: false, ready: true, pill: "#1F17A34A", dot: "#17A34A", text: "#17A34A"},
                {tag: "light pending", dark: false, ready: false, pill: "#29EAB308", dot: "#EAB308", text: "#7F6423"},
                {tag: "dark ready", dark: true, ready: true, pill: "#1F3EC46D", dot: "#3EC46D", text: "#3EC46D"},
                {tag: "dark pending", dark: true, ready: false, pill: "#29E8C14A", dot: "#E8C14A", text: "#E8C14A"}
            ]
        }

        function test_card_field_colours(data) {
            Theme.dark = data.dark
            const field = createTemporaryObject(card_field_component, scene, {status_label: "x", ready: !data.ready})
            field.ready = data.ready
            compare(findChild(field, "pill").color, Qt.color(data.pill))
            compare(findChild(field, "dot").color, Qt.color(data.dot))
            compare(findChild(field, "pill_text").color, Qt.color(data.text))
        }
    }
}

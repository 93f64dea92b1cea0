import QtQuick
import QtTest
import Orvane.Ui
import "../onboarding/onboarding.js" as Onboarding

// The parts of the onboarding pages on their own: the route diagram, the device mapping row,
// the note and the overview card.
Item {
    id: scene
    width: 800
    height: 600

    TestCase {
        name: "OnboardingParts"
        when: windowShown

        Component {
            id: diagram_component
            AudioRouteDiagram {}
        }
        Component {
            id: field_component
            MeetingDeviceField {}
        }
        Component {
            id: notice_component
            OnboardingNotice {}
        }
        Component {
            id: overview_component
            OnboardingStepRail {}
        }

        SignalSpy {
            id: copies
            signalName: "copy"
        }

        function cleanup() {
            Tr.index = 0
            Theme.dark = false
        }

        function test_route_diagram_geometry_data() {
            return [
                {tag: "536 px", width: 536, cards: [0, 190.67, 381.33], card_width: 154.67, arrows: [162.67, 353.33]},
                {tag: "372 px", width: 372, cards: [0, 136, 272], card_width: 100, arrows: [108, 244]}
            ]
        }
        function test_route_diagram_geometry(data) {
            const diagram = createTemporaryObject(diagram_component, scene, {width: data.width,
                source_title: "Mic", source_caption: "Your voice", target_title: "OrvaneVirtualMic",
                target_caption: "Meeting microphone", target_highlighted: true})
            const names = ["source_card", "middle_card", "target_card"]
            for (let i = 0; i < 3; ++i) {
                const card = findChild(diagram, names[i])
                fuzzyCompare(card.x, data.cards[i], 0.01)
                fuzzyCompare(card.width, data.card_width, 0.01)
            }
            const arrows = [findChild(diagram, "first_arrow"), findChild(diagram, "second_arrow")]
            for (let i = 0; i < 2; ++i) {
                fuzzyCompare(arrows[i].x, data.arrows[i], 0.01)
                compare([arrows[i].width, arrows[i].height], [20, 14])
                compare(arrows[i].y, (diagram.height - 14) / 2)
            }
        }

        function test_a_long_name_grows_the_diagram_and_recentres_the_others() {
            const diagram = createTemporaryObject(diagram_component, scene, {width: 536,
                source_title: "Mic", source_caption: "Your voice", target_title: "Cable",
                target_caption: "Meeting microphone", target_highlighted: true})
            const short_height = diagram.height
            const source = findChild(diagram, "source_card")
            const target = findChild(diagram, "target_card")
            compare(source.height, target.height)
            diagram.target_title = "A very long device name that wraps over several lines of its box"
            verify(diagram.height > short_height)
            compare(target.height, diagram.height)
            compare(target.y, 0)
            compare(source.y, (diagram.height - source.height) / 2)
            compare(diagram.height, target.natural_height)
            // The highlighted box shows its lines in monospace, heavier, with a strong outline.
            compare(findChild(target, "title").font_family, Theme.mono_font_family)
            compare(findChild(target, "title").font_weight, Font.Medium)
            compare(findChild(source, "title").font_family, "")
            compare(target.border.color, Theme.text_color)
            compare(source.border.color, Theme.border_color)
            Tr.index = 1
            compare(findChild(findChild(diagram, "middle_card"), "caption").text, "Translate")
        }

        function test_mapping_row_widths_data() {
            return [
                {tag: "with copy zh", lang: 0, copy: true},
                {tag: "with copy en", lang: 1, copy: true},
                {tag: "without copy", lang: 1, copy: false}
            ]
        }
        function test_mapping_row_widths(data) {
            Tr.index = data.lang
            const field = createTemporaryObject(field_component, scene, {width: 534, label: "Microphone",
                value: "OrvaneVirtualMic", copy_visible: data.copy})
            const lw = field.copy_label_width
            verify(lw > 0)
            const value = findChild(field, "value")
            compare(value.x, 140)
            compare(value.width, data.copy ? 534 - 156 - (lw + 62) : 534 - 156)
            compare(value.width, Onboarding.mapping_value_width(534, lw, data.copy))
            compare(field.height, 52)
            const button = findChild(field, "copy_button")
            compare(!!button, data.copy)
            if (data.copy) {
                compare([button.width, button.height], [lw + 50, 30])
                // Its right edge stays 16 px from the row's right edge.
                compare(button.mapToItem(field, 0, 0).x + button.width, 534 - 16)
                compare(button.mapToItem(field, 0, 0).y, 11)
                compare(button.text, data.lang === 1 ? "Copy" : "复制")
            }
        }

        // A name one line cannot hold goes on in a second line, inside the row's 52 px; what two
        // lines cannot hold ends in "…".
        function test_a_long_value_takes_a_second_line_and_is_elided_beyond_it_data() {
            return [
                {tag: "fits one line", value: "OrvaneVirtualMic", lines: 1},
                {tag: "needs a second line", value: "X".repeat(60), lines: 2},
                {tag: "more than two lines hold", value: "X".repeat(200), lines: 2},
            ]
        }
        function test_a_long_value_takes_a_second_line_and_is_elided_beyond_it(data) {
            const field = createTemporaryObject(field_component, scene, {width: 534, label: "Microphone",
                value: data.value})
            const value = findChild(field, "value")
            compare(value.overflow, Text.ElideRight)
            compare(value.line_count, data.lines)
            verify(value.content_height <= 52)
            compare(field.height, 52)
        }

        function test_copy_reports_once_per_activation() {
            const field = createTemporaryObject(field_component, scene, {width: 534, value: "OrvaneMeetingBus"})
            copies.clear()
            copies.target = field
            const button = findChild(field, "copy_button")
            mouseClick(button)
            // A click does not take the keyboard focus; Tab does.
            verify(!button.activeFocus)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_A)
            compare(copies.count, 3)
        }

        function test_notice_is_never_lower_than_its_icon_data() {
            return [
                {tag: "one line", width: 536, text: "Short"},
                {tag: "wrapping", width: 200, text: "Confirm permissions in System Settings; this page does not automatically detect authorization."}
            ]
        }
        function test_notice_is_never_lower_than_its_icon(data) {
            const notice = createTemporaryObject(notice_component, scene, {width: data.width, text: data.text})
            const text = findChild(notice, "text")
            compare(notice.height, Math.max(text.implicitHeight, 14))
            compare(text.x, 22)
            compare(text.width, data.width - 22)
            compare(text.y, (notice.height - text.implicitHeight) / 2)
            const icon = findChild(notice, "icon")
            compare([icon.x, icon.y, icon.width, icon.height], [0, 2, 14, 14])
        }

        // A note narrower than its icon's column painted a sliver of its text beside the icon
        // (the text's glyph margin reaches 4 px left of its box).
        function test_a_note_no_wider_than_the_icon_column_draws_no_text_data() {
            return [
                {tag: "15 px", width: 15, text_drawn: false},
                {tag: "21 px", width: 21, text_drawn: false},
                {tag: "22 px", width: 22, text_drawn: false},
                {tag: "40 px", width: 40, text_drawn: true}
            ]
        }
        function test_a_note_no_wider_than_the_icon_column_draws_no_text(data) {
            const sheet = createTemporaryQmlObject("import QtQuick; Rectangle { width: 80; height: 40; color: \"white\" }",
                                                   scene)
            const notice = createTemporaryObject(notice_component, sheet, {width: data.width, text: "Wide words"})
            const text = findChild(notice, "text")
            const icon = findChild(notice, "icon")
            compare(text.visible, data.text_drawn)
            verify(icon.visible)
            waitForRendering(sheet)
            const picture = grabImage(sheet)
            // Ink right of the icon (x 14 on) only where the text is drawn.
            let inked = false
            for (let x = 15; x < 80 && !inked; ++x) {
                for (let y = 0; y < 40 && !inked; ++y)
                    inked = picture.red(x, y) < 200
            }
            compare(inked, data.text_drawn)
            let icon_inked = false
            for (let x = 0; x < 14 && !icon_inked; ++x) {
                for (let y = 2; y < 16 && !icon_inked; ++y)
                    icon_inked = picture.red(x, y) < 200
            }
            verify(icon_inked, "the icon is drawn")
        }

        function test_overview_card_rows() {
            const card = createTemporaryObject(overview_component, scene, {width: 536,
                step_names: ["Permissions", "Virtual cables", "Meeting app setup"]})
            compare(card.height, 158)
            const rows = []
            const column = findChild(card, "rows")
            let dividers = 0
            for (let i = 0; i < column.children.length; ++i) {
                const row = column.children[i]
                if (row.objectName !== "step_row")
                    continue
                rows.push(row)
                compare([row.width, row.height], [534, 52])
                if (findChild(row, "divider").visible)
                    ++dividers
            }
            compare(rows.length, 3)
            compare(dividers, 2)
            compare(rows.map(r => r.y), [0, 52, 104])
        }
    }
}

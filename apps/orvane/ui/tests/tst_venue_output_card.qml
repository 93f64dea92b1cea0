import QtQuick
import QtTest
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Item {
    id: scene
    width: 760
    height: 880

    Component {
        id: card_component
        VenueOutputModeCard { width: 696 }
    }
    Component {
        id: rows_component
        RowList {}
    }

    TestCase {
        name: "VenueOutputModeCard"
        when: windowShown

        property var calls: []

        function make(props) {
            calls = []
            const card = createTemporaryObject(card_component, scene, props || {})
            card.set_multi_output.connect(multi => calls.push("set_multi_output(" + multi + ")"))
            card.add_output.connect(() => calls.push("add_output()"))
            card.set_output_choice.connect((row, field, choice) => calls.push("set_output_choice(" + [row, field, choice].join(",") + ")"))
            card.remove_output.connect(row => calls.push("remove_output(" + row + ")"))
            return card
        }
        function output_rows(count) {
            const rows = []
            for (let i = 0; i < count; ++i)
                rows.push({speakers: ["Speaker A", "Speaker B"], speaker_index: 1, target_index: 0})
            const list = createTemporaryObject(rows_component, scene)
            list.values = rows.map(r => r)
            return list
        }
        function node(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function click_on(item) {
            const p = item.mapToItem(scene, item.width / 2, item.height / 2)
            mouseClick(scene, p.x, p.y)
        }
        function cleanup() {
            Tr.index = 0
            Theme.dark = false
        }

        function test_single_output_card_is_40_high() {
            const card = make({})
            compare(card.height, 40)
            compare(card.single_button.kind, "primary")
            compare(card.multiple_button.kind, "ghost")
            compare(findChild(card, "output_list"), null)
        }

        function test_list_height_data() {
            return [{tag: "no rows", rows: 0}, {tag: "one row", rows: 1}, {tag: "three rows", rows: 3}]
        }
        function test_list_height(data) {
            const card = make({multi_output_mode: true, output_rows: output_rows(data.rows)})
            const list = node(card, "output_list")
            tryCompare(list, "height", 146 * data.rows + 36)
            compare(list.add_button.y, 146 * data.rows)
            compare(card.multiple_button.kind, "primary")
        }

        // A further output's row: the title line, then the language line and the speaker line,
        // each laid out as the venue output row's cells (12 px in from both edges, 12 px apart,
        // both pickers after one label column), the lines 34 px high and 8 px apart.
        function test_row_lines_data() {
            return [{tag: "Chinese", lang: 0}, {tag: "English", lang: 1}]
        }
        function test_row_lines(data) {
            Tr.index = data.lang
            const card = make({multi_output_mode: true, output_rows: output_rows(1)})
            const row = node(card, "output_row_0")
            const labels = [node(row, "language_label"), node(row, "speaker_label")]
            const column = Math.max(labels[0].implicitWidth, labels[1].implicitWidth)
            const picker = Math.max(row.width - 24 - column - 12, 0)
            const cells = Rules.venue_output_row_layout(row.width, [column, picker])
            compare(cells.x, [12, 24 + column])
            compare([node(row, "language_line").y, node(row, "speaker_line").y], [50, 92])
            compare(row.height, 138)
            for (const name of ["language", "speaker"]) {
                const label = node(row, name + "_label")
                const field = node(row, name + "_picker")
                compare(label.mapToItem(row, 0, 0).x, 12)
                compare(field.mapToItem(row, 0, 0).x, 24 + column)
                compare(field.mapToItem(row, 0, 0).x + field.width, row.width - 12)
                compare(field.height, 34)
            }
        }

        function test_row_titles_and_labels() {
            Tr.index = 1
            const card = make({multi_output_mode: true, output_rows: output_rows(31)})
            const row = node(card, "output_row_30")
            compare(row.title_text, "Output 32")
            compare(node(card, "output_row_0").language_picker.accessible_label, "Output 2 · Target language")
            compare(node(card, "output_row_0").speaker_picker.accessible_label, "Output 2 · Playback speaker")
            verify(node(card, "output_list").add_button.enabled, "31 extra outputs: Add stays enabled")
        }

        function test_actions_data() {
            return [
                {tag: "single", locked: false, act: c => click_on(c.single_button), calls: ["set_multi_output(false)"]},
                {tag: "multiple again", locked: false, act: c => click_on(c.multiple_button), calls: ["set_multi_output(true)"]},
                {tag: "add", locked: false, act: c => click_on(node(c, "output_list").add_button), calls: ["add_output()"]},
                {tag: "remove row 1", locked: false, act: c => click_on(node(c, "output_row_1").remove_button), calls: ["remove_output(1)"]},
                {tag: "language of row 0", locked: false, act: c => node(c, "output_row_0").language_picker.combo.activated(3),
                 calls: ["set_output_choice(0,4,3)"]},
                {tag: "speaker of row 2", locked: false, act: c => node(c, "output_row_2").speaker_picker.combo.activated(0),
                 calls: ["set_output_choice(2,1,0)"]},
                {tag: "locked single", locked: true, act: c => click_on(c.single_button), calls: []},
                {tag: "locked add", locked: true, act: c => click_on(node(c, "output_list").add_button), calls: []},
                {tag: "locked remove", locked: true, act: c => click_on(node(c, "output_row_1").remove_button), calls: []},
                {tag: "locked language", locked: true, act: c => node(c, "output_row_0").language_picker.combo.activated(3), calls: []}
            ]
        }
        function test_actions(data) {
            const languages = createTemporaryObject(rows_component, scene, {values: ["English", "日本語", "Français", "Deutsch"]})
            const card = make({multi_output_mode: true, output_rows: output_rows(3), target_languages: languages,
                               outputs_locked: data.locked})
            data.act(card)
            compare(calls, data.calls)
        }

        function test_locked_controls_fade() {
            const card = make({multi_output_mode: true, output_rows: output_rows(1), outputs_locked: true})
            for (const item of [card.single_button, card.multiple_button, node(card, "output_list").add_button,
                                node(card, "output_row_0").remove_button]) {
                verify(!item.enabled)
                compare(item.children[0].opacity, 0.45)
            }
            verify(!node(card, "output_row_0").language_picker.combo.enabled)
        }
    }
}

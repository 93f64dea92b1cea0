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

        // Rows of 112 px, 8 px apart, then the 36 px Add button: one extra output makes a list of
        // 156 px (112 + 8 + 36).
        function test_list_height_data() {
            return [{tag: "no rows", rows: 0, height: 36}, {tag: "one row", rows: 1, height: 156},
                    {tag: "three rows", rows: 3, height: 396}]
        }
        function test_list_height(data) {
            const card = make({multi_output_mode: true, output_rows: output_rows(data.rows)})
            const list = node(card, "output_list")
            tryCompare(list, "height", data.height)
            compare(list.add_button.y, 120 * data.rows)
            for (let i = 0; i < data.rows; ++i)
                compare(node(card, "output_row_" + i).y, 120 * i)
            compare(card.multiple_button.kind, "primary")
        }

        // A further output's row is 112 px high at every width: the header line (y 12, 30 px) holds
        // the title, the target language (its label and its list, 12 px apart, after the title)
        // and Remove at the right end; the picker line (y 50, 34 px, ending at y 84) the speaker's
        // label and its list, which takes the rest of the line; nothing lies below y 84.
        function test_row_lines_data() {
            const cases = []
            for (const width of [696, 602, 360])
                for (const lang of [0, 1])
                    cases.push({tag: (lang ? "English " : "Chinese ") + width, lang: lang, width: width})
            return cases
        }
        function test_row_lines(data) {
            Tr.index = data.lang
            const languages = createTemporaryObject(rows_component, scene, {values: ["English", "日本語", "Français"]})
            const card = make({multi_output_mode: true, output_rows: output_rows(1), target_languages: languages,
                               width: data.width})
            const row = node(card, "output_row_0")
            compare(row.width, data.width)
            compare(row.height, 112)
            const at = item => item.mapToItem(row, 0, 0)
            const title = node(row, "title")
            const language_label = node(row, "language_label")
            const language = node(row, "language_picker")
            const remove = node(row, "remove_button")
            const speaker_label = node(row, "speaker_label")
            const speaker = node(row, "speaker_picker")
            const header = Rules.venue_output_row_layout(row.width, [title.implicitWidth, language_label.implicitWidth, 0])
            compare([at(title).x, at(language_label).x, at(language).x], header.x)
            compare([at(title).y, at(language_label).y, at(remove).y], [12, 12, 12])
            compare([title.height, language_label.height, remove.height], [30, 30, 30])
            compare(at(language).y, 10)
            compare(language.height, 34)
            verify(language.width >= language.preferred_width || at(language).x + language.width === row.width - 100,
                   "the language list shows its longest entry, or ends 12 px before Remove")
            compare(at(remove).x, row.width - 12 - 76)
            compare(remove.width, 76)
            const picker_line = node(row, "picker_line")
            compare([picker_line.y, picker_line.height], [50, 34])
            compare(at(speaker_label).x, 12)
            compare(at(speaker).x, 12 + speaker_label.implicitWidth + 12)
            compare(at(speaker).x + speaker.width, row.width - 12)
            compare([at(speaker).y, speaker.height], [50, 34])
            // The band from y 84 to 112 holds nothing but the row's background.
            for (const item of [title, language_label, language, remove, speaker_label, speaker])
                verify(at(item).y + item.height <= 84, item.objectName)
        }

        // Tab runs through a row as its controls are described: Remove, the language list, the
        // speaker list, whatever line each stands on.
        function test_row_focus_order() {
            const languages = createTemporaryObject(rows_component, scene, {values: ["English", "日本語"]})
            const card = make({multi_output_mode: true, output_rows: output_rows(1), target_languages: languages})
            const row = node(card, "output_row_0")
            row.remove_button.forceActiveFocus(Qt.TabFocusReason)
            verify(row.remove_button.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(row.language_picker.combo.activeFocus, "Tab from Remove reaches the language list")
            keyClick(Qt.Key_Tab)
            verify(row.speaker_picker.combo.activeFocus, "then the speaker list")
            keyClick(Qt.Key_Backtab)
            keyClick(Qt.Key_Backtab)
            verify(row.remove_button.activeFocus, "Shift+Tab runs back to Remove")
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

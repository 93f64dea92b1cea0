import QtQuick
import QtTest
import Orvane.Ui

// The landing page's parts on their own: the action button, the text field, the transcript
// column, the speaker panel with its waveform bars, and the how-it-works step.
Item {
    id: scene
    width: 800
    height: 600

    Component {
        id: button_component
        LandingActionButton {
            x: 40
            y: 40
            width: 120
            height: 44
            label: "Go"
            property int acted: 0
            onActivated: acted += 1
        }
    }
    Component {
        id: field_component
        LandingTextField {
            x: 40
            y: 40
            width: 200
            placeholder: "hint"
            property int accepted_count: 0
            onAccepted: accepted_count += 1
            // The host's link: every edit is written back.
            onEdited: (value) => text = value
        }
    }
    Component {
        id: column_component
        DemoTranscriptColumn {
            width: 500
            speaker_label: "You · 中文"
            status_text: "Translation ready"
            spoken_text: "Short."
            translated_text: "短。"
        }
    }
    Component {
        id: panel_component
        DemoSpeakerPanel {
            width: 200
            label: "You · 中文"
        }
    }
    Component {
        id: step_component
        HowItWorksStep {
            index: 1
        }
    }

    TestCase {
        name: "LandingParts"
        when: windowShown

        function fuzzy(actual, expected, what) {
            verify(Math.abs(actual - expected) < 0.001, what + ": " + actual + " is not " + expected)
        }

        function test_button_click_focuses_then_acts_and_shows_the_ring() {
            const button = createTemporaryObject(button_component, scene)
            let focused_when_acting = false
            button.activated.connect(() => focused_when_acting = button.face.activeFocus)
            mouseClick(button)
            compare(button.acted, 1)
            verify(focused_when_acting)
            const ring = findChild(button, "focus_ring")
            verify(ring.visible)
            compare([ring.x, ring.y, ring.width, ring.height, ring.radius, ring.border.width], [-7, -7, 134, 58, 12, 3])
        }

        function test_button_keys_data() {
            return [
                {tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier, acts: true},
                {tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier, acts: true},
                {tag: "Shift+Return: modifiers not examined", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, acts: true},
                {tag: "a letter passes on", key: Qt.Key_A, modifiers: Qt.NoModifier, acts: false},
                {tag: "Tab moves focus", key: Qt.Key_Tab, modifiers: Qt.NoModifier, acts: false}
            ]
        }

        function test_button_keys(data) {
            const button = createTemporaryObject(button_component, scene)
            button.face.forceActiveFocus()
            keyClick(data.key, data.modifiers)
            compare(button.acted, data.acts ? 1 : 0)
        }

        function test_disabled_button_is_dimmed_and_inert() {
            const button = createTemporaryObject(button_component, scene, {enabled: false})
            compare(button.opacity, 0.55)
            mouseClick(button)
            button.face.Accessible.pressAction()
            button.face.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(button.acted, 0)
            button.enabled = true
            compare(button.opacity, 1)
            button.face.Accessible.pressAction()
            compare(button.acted, 1)
        }

        function test_button_face_follows_hover() {
            const button = createTemporaryObject(button_component, scene, {idle_color: "#FFFFFF", hover_color: "#F8FAFC"})
            compare(String(button.face.color), "#ffffff")
            mouseMove(button, 10, 10)
            tryCompare(button, "hovered", true)
            compare(String(button.face.color), "#f8fafc")
            mouseMove(scene, 700, 500)
            tryCompare(button, "hovered", false)
            compare(String(button.face.color), "#ffffff")
        }

        function test_button_cells_data() {
            return [
                {tag: "label only", settings: {}, cells: ["label"]},
                {tag: "glyph and label", settings: {icon: "globe"}, cells: ["icon", "label"]},
                {tag: "glyph only", settings: {icon: "pause", label: ""}, cells: ["icon"]},
                {tag: "letter, label and arrow", settings: {mark: "G", trailing_icon: "arrow", spacing: 12},
                 cells: ["mark", "label", "icon"]}
            ]
        }

        function test_button_cells(data) {
            const button = createTemporaryObject(button_component, scene, data.settings)
            const row = findChild(button, "content_row")
            const shown = []
            let right = 0
            for (let i = 0; i < row.children.length; ++i) {
                const slot = row.children[i]
                if (!slot.visible || !slot.item)
                    continue
                shown.push(slot.item.objectName === "" ? findChild(slot.item, "icon").objectName : slot.item.objectName)
                right = slot.x + slot.width
            }
            compare(shown, data.cells)
            // The cells are centred as a group (on a whole pixel).
            verify(Math.abs(row.x - (button.width - right) / 2) <= 0.5, "row x " + row.x)
            compare(button.face.Accessible.name, data.settings.label === "" ? "" : "Go")
        }

        function test_field_hint_border_and_ring() {
            const field = createTemporaryObject(field_component, scene)
            const hint = findChild(field, "hint")
            const box = findChild(field, "box")
            const ring = findChild(field, "focus_ring")
            compare(hint.text, "hint")
            compare(String(hint.color), "#647185")
            compare(String(box.border.color), "#7a8799")
            verify(!ring.visible)
            compare(hint.width, 174)
            field.input.forceActiveFocus()
            compare(String(box.border.color), "#2f6feb")
            verify(ring.visible)
            compare([ring.x, ring.y, ring.width, ring.height], [-7, -7, 214, 62])
            keyClick(Qt.Key_5)
            compare(field.text, "5")
            compare(hint.text, "")
            keyClick(Qt.Key_Backspace)
            compare(hint.text, "hint")
            keyClick(Qt.Key_Return)
            compare(field.accepted_count, 1)
        }

        function test_read_only_field_keeps_its_text_and_ignores_return() {
            const field = createTemporaryObject(field_component, scene, {text: "138", editable: false})
            field.input.forceActiveFocus()
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_Return)
            compare(field.text, "138")
            compare(field.input.text, "138")
            compare(field.accepted_count, 0)
            verify(field.input.Accessible.readOnly)
            verify(field.enabled)
        }

        function test_field_reports_text_set_from_outside_the_keyboard() {
            const field = createTemporaryObject(field_component, scene)
            let reported = ""
            field.edited.connect((value) => reported = value)
            // An assistive tool sets the input's text directly.
            field.input.text = "+44"
            compare(reported, "+44")
            compare(field.text, "+44")
            // A host write shows without being reported back.
            reported = ""
            field.text = "+1"
            compare(field.input.text, "+1")
            compare(reported, "")
        }

        function test_transcript_column_measures_its_texts() {
            const column = createTemporaryObject(column_component, scene)
            const spoken = findChild(column, "spoken_sentence")
            const translation = findChild(column, "translation")
            fuzzy(spoken.height, 25.6, "one 16 px line")
            fuzzy(translation.height, 24, "a 22.4 px line counts 24")
            fuzzy(column.content_height, 76.8, "one line each")
            fuzzy(translation.y, 25.6 + 27.2, "translation y")
            const one_line = column.content_height
            column.spoken_text = "Thank you. It’s wonderful to be here. Thank you. It’s wonderful to be here. Thank you."
            fuzzy(spoken.height, 51.2, "two lines")
            fuzzy(column.content_height - one_line, 25.6, "grows by a line")
            fuzzy(translation.y, 78.4, "translation moves down")
            column.spoken_text = ""
            column.translated_text = ""
            verify(column.content_height >= 32)
        }

        function test_transcript_column_chip_and_translation_colours_data() {
            return [
                {tag: "first speaker, delivered", partner: false, in_progress: false, chip: "#edf3ff", label: "ZH",
                 label_colour: "#234e9e", translation: "#234e9e"},
                {tag: "partner, in progress", partner: true, in_progress: true, chip: "#e9edf2", label: "EN",
                 label_colour: "#536174", translation: "#536174"}
            ]
        }

        function test_transcript_column_chip_and_translation_colours(data) {
            const column = createTemporaryObject(column_component, scene, {partner: data.partner, in_progress: data.in_progress})
            compare(String(findChild(column, "chip").color), data.chip)
            compare(findChild(column, "chip_label").text, data.label)
            compare(String(findChild(column, "chip_label").color), data.label_colour)
            compare(String(findChild(column, "translation").color), data.translation)
            compare(findChild(column, "status_line").horizontal_alignment, Text.AlignRight)
        }

        function test_speaker_panel_bars_and_direction_data() {
            return [
                {tag: "first speaker", partner: false, heights: [8, 16, 24, 16, 32, 40, 28, 36, 20, 28, 16, 8], direction: "ZH → EN"},
                {tag: "partner", partner: true, heights: [8, 20, 12, 28, 36, 24, 40, 32, 16, 24, 12, 8], direction: "EN → ZH"}
            ]
        }

        function test_speaker_panel_bars_and_direction(data) {
            const panel = createTemporaryObject(panel_component, scene, {partner: data.partner, active: true, step: 0})
            compare(findChild(panel, "direction_label").text, data.direction)
            for (let i = 0; i < 12; ++i) {
                const bar = findChild(panel, "bar_" + i)
                compare(bar.base_height, data.heights[i], "bar " + i)
                compare(bar.x, 60 + 7 * i, "bar " + i + " x")
                tryCompare(bar, "bar_height", data.heights[i])
                fuzzy(bar.y, (48 - data.heights[i]) / 2, "bar " + i + " y")
            }
            compare(findChild(panel, "left_hairline").width, 66)
            compare(findChild(panel, "right_hairline").x, 134)
            // Listening: 0.3 of the base height, faded to 0.35.
            panel.active = false
            const bar5 = findChild(panel, "bar_5")
            compare(bar5.target_opacity, 0.35)
            tryCompare(bar5, "bar_height", data.heights[5] * 0.3)
            tryCompare(bar5, "opacity", 0.35)
        }

        function test_step_highlight() {
            const step = createTemporaryObject(step_component, scene)
            compare(findChild(step, "step_number").text, "02")
            compare(findChild(step, "step_label").text, "实时翻译")
            step.english_ui = true
            compare(findChild(step, "step_label").text, "Translate")
            compare(findChild(step, "step_label").strong, false)
            step.current = true
            compare(findChild(step, "step_label").strong, true)
            compare(String(findChild(step, "step_number").color), "#234e9e")
            fuzzy(step.implicitWidth, findChild(step, "step_number").implicitWidth + 4 + findChild(step, "step_label").implicitWidth,
                  "number, 4 px, label")
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

// The Doubao-only parts of the voice creation wizard: the slot choice, the preview-text caption
// and input, with a stand-in wizard.
Item {
    id: scene
    width: 800
    height: 600

    TestCase {
        name: "VoiceWizardParts"
        when: windowShown

        Component {
            id: window_component
            VoiceFakeWindow {}
        }
        Component {
            id: wizard_component
            QtObject {
                property real form_content_width: 648
                property real form_scroll_offset: 0
                property real form_visible_height: 200
                property int focus_index: 0
                property int focus_request_target: 0
                property int focus_request_serial: 0
            }
        }
        Component {
            id: slot_component
            VoiceSlotChoiceRows {}
        }
        // A wizard that walks its own stops: it records each Tab it is asked to take.
        Component {
            id: tab_wizard_component
            QtObject {
                property real form_content_width: 648
                property real form_scroll_offset: 0
                property real form_visible_height: 200
                property int focus_index: 0
                property int focus_request_target: 0
                property int focus_request_serial: 0
                property var tabs: []
                function tab(back) {
                    tabs = tabs.concat([back])
                }
            }
        }
        // What a Tab the row leaves untaken would reach: the next stop of the toolkit's chain.
        Item {
            id: beyond
            objectName: "beyond"
            activeFocusOnTab: true
        }
        Component {
            id: caption_component
            DoubaoPreviewTextField {}
        }
        Component {
            id: input_component
            DoubaoPreviewTextInput {}
        }

        Component {
            id: busy_wizard_component
            QtObject {
                property bool creation_busy: false
                property bool translation_running: false
                property int focus_index: 0
                property int focus_request_target: 0
                property int focus_request_serial: 0
            }
        }
        Component {
            id: training_component
            TrainingStatusRow {}
        }

        function make(component, window_props, props) {
            const window = createTemporaryObject(window_component, scene, window_props || {})
            const wizard = createTemporaryObject(wizard_component, scene)
            return createTemporaryObject(component, scene, Object.assign({window: window, wizard: wizard}, props || {}))
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_slot_choice_texts_and_centring_data() {
            return [
                {tag: "zh", lang: 0, first: "已有预付费槽位", second: "后付费自定义名称"},
                {tag: "en", lang: 1, first: "Existing prepaid slot", second: "Postpaid custom name"}
            ]
        }
        function test_slot_choice_texts_and_centring(data) {
            Tr.index = data.lang
            const row = make(slot_component, {doubao_slot_postpaid: false})
            const toggle = findChild(row, "toggle")
            compare([toggle.first_label, toggle.second_label, toggle.value], [data.first, data.second, false])
            compare(row.width, 632)
            compare(row.height, 36)
            compare(toggle.x, (632 - toggle.width) / 2)
        }

        function test_slot_choice_keys_data() {
            return [
                {tag: "left", busy: false, start: true, keys: [Qt.Key_Left], result: false},
                {tag: "right", busy: false, start: false, keys: [Qt.Key_Right], result: true},
                {tag: "right on postpaid keeps it", busy: false, start: true, keys: [Qt.Key_Right], result: true},
                {tag: "space toggles every press", busy: false, start: false, keys: [Qt.Key_Space, Qt.Key_Space, Qt.Key_Space], result: true},
                {tag: "busy refuses", busy: true, start: false, keys: [Qt.Key_Right, Qt.Key_Space], result: false}
            ]
        }
        function test_slot_choice_keys(data) {
            const row = make(slot_component, {doubao_slot_postpaid: data.start, voice_creation_running: data.busy})
            row.forceActiveFocus()
            for (const key of data.keys)
                keyClick(key)
            compare(row.window.doubao_slot_postpaid, data.result)
        }

        function test_slot_choice_hands_tab_to_the_wizard_data() {
            return [
                {tag: "idle", busy: false},
                {tag: "while a creation runs", busy: true}
            ]
        }
        function test_slot_choice_hands_tab_to_the_wizard(data) {
            const window = createTemporaryObject(window_component, scene, {voice_creation_running: data.busy})
            const wizard = createTemporaryObject(tab_wizard_component, scene)
            const row = createTemporaryObject(slot_component, scene, {window: window, wizard: wizard})
            row.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            keyClick(Qt.Key_Backtab)
            compare(wizard.tabs, [false, true, true])
            verify(row.activeFocus)
            verify(!beyond.activeFocus)
        }

        function test_slot_choice_pointer_refused_while_busy() {
            const row = make(slot_component, {doubao_slot_postpaid: false, voice_creation_running: true})
            mouseClick(findChild(row, "second"))
            compare(row.window.doubao_slot_postpaid, false)
            row.window.voice_creation_running = false
            mouseClick(findChild(row, "second"))
            compare(row.window.doubao_slot_postpaid, true)
        }

        function test_slot_choice_focus_request_ring_and_scroll() {
            const row = make(slot_component, {}, {y: 300})
            const ring = findChild(row, "focus_ring")
            row.wizard.focus_request_target = 5
            row.wizard.focus_request_serial += 1
            verify(!row.activeFocus)
            compare(ring.border.width, 0)
            row.wizard.focus_request_target = 6
            row.wizard.focus_request_serial += 1
            verify(row.activeFocus)
            compare(ring.border.width, 3)
            compare(row.wizard.focus_index, 6)
            // Brought to the bottom edge of the 200 px form: 200 - 300 - 36.
            compare(row.wizard.form_scroll_offset, -136)
            compare(ring.border.color, Qt.color("#4D2F6FEB"))
            Theme.dark = true
            compare(ring.border.color, Qt.color("#4D5A8CF0"))
        }

        // The button follows the wizard's busy states only; with no wizard to ask it is usable.
        function test_training_status_button_enabled_data() {
            return [
                {tag: "no wizard", wizard: null, enabled: true},
                {tag: "wizard idle", wizard: {}, enabled: true},
                {tag: "creating", wizard: {creation_busy: true}, enabled: false},
                {tag: "translating", wizard: {translation_running: true}, enabled: false}
            ]
        }
        function test_training_status_button_enabled(data) {
            const window = createTemporaryObject(window_component, scene)
            const wizard = data.wizard ? createTemporaryObject(busy_wizard_component, scene, data.wizard) : null
            const button = createTemporaryObject(training_component, scene, {window: window, wizard: wizard})
            compare(button.enabled, data.enabled)
            if (wizard) {
                wizard.creation_busy = !data.enabled
                compare(button.enabled, data.enabled)
                wizard.creation_busy = false
                wizard.translation_running = false
                verify(button.enabled, "the flags cleared")
            }
        }

        function test_caption_data() {
            return [
                {tag: "zh", lang: 0, text: "豆包试听文本（可选，4–300 字符）", colour: "#111111", dark: false},
                {tag: "en dark", lang: 1, text: "Doubao preview text (optional, 4–300 characters)", colour: "#ECECEC", dark: true}
            ]
        }
        function test_caption(data) {
            Tr.index = data.lang
            Theme.dark = data.dark
            const caption = createTemporaryObject(caption_component, scene, {width: 120})
            compare(caption.text, data.text)
            compare(caption.color, Qt.color(data.colour))
            compare(caption.wrapMode, Text.NoWrap)
            compare(caption.font.pixelSize, 14)
        }

        function test_preview_input_data() {
            return [
                {tag: "idle", step: 0, running: false, translating: false, height: 38, message: "", read_only: false},
                {tag: "error 17", step: 17, running: false, translating: false, height: 58,
                 message: "Preview text is optional; use 4–300 characters when provided", read_only: false},
                {tag: "error 16", step: 16, running: false, translating: false, height: 38, message: "", read_only: false},
                {tag: "creating", step: 0, running: true, translating: false, height: 38, message: "", read_only: true},
                {tag: "translating", step: 0, running: false, translating: true, height: 38, message: "", read_only: true}
            ]
        }
        function test_preview_input(data) {
            Tr.index = 1
            const input = make(input_component, {voice_creation_step: data.step, voice_creation_running: data.running,
                                                 translating: data.translating, voice_preview_text: "Hello there"})
            compare(input.text, "Hello there")
            compare(input.accessible_label, "Doubao preview text")
            compare(input.placeholder, "")
            compare(input.error_text, data.message)
            compare(input.height, data.height)
            compare(input.read_only, data.read_only)
            compare(input.width, 632)
        }

        function test_preview_input_edits_reach_the_window_and_narrow_forms_keep_160() {
            const input = make(input_component)
            input.wizard.form_content_width = 100
            compare(input.width, 160)
            input.set_text("Bonjour")
            compare(input.window.voice_preview_text, "Bonjour")
        }

        function test_preview_input_focus_request_and_scroll() {
            const input = make(input_component, {}, {y: 20})
            input.wizard.form_scroll_offset = -100
            input.wizard.focus_request_target = 6
            input.wizard.focus_request_serial += 1
            verify(!input.has_focus)
            input.wizard.focus_request_target = 5
            input.wizard.focus_request_serial += 1
            verify(input.has_focus)
            compare(input.wizard.focus_index, 5)
            // Above the view: brought to the top edge.
            compare(input.wizard.form_scroll_offset, -20)
        }
    }
}

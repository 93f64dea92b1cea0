import QtQuick
import QtQuick.Controls as Controls
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1280
    height: 800

    TestCase {
        name: "VoiceCreationWizard"
        when: windowShown

        Component {
            id: window_component
            VoiceFakeWindow {
                reference_page_open: true
                voice_creation_open: true
                reference_audio_present: true
                voice_creation_id: "OrvaneVoice01"
            }
        }
        Component {
            id: wizard_component
            VoiceCreationWizard {
                width: scene.width
                height: scene.height
            }
        }

        function make_wizard(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const wizard = createTemporaryObject(wizard_component, scene, {window: window})
            wizard.user_init()
            waitForItemPolished(findChild(wizard, "form"))
            waitForItemPolished(findChild(wizard, "lines"))
            return wizard
        }
        // The form scrolls over the card: a press on its text is a press on the card, which
        // takes the focus from the control that held it (the press took no focus at all).
        function test_a_press_on_the_form_text_takes_the_focus_to_the_card() {
            const wizard = make_wizard()
            child(wizard, "close_button").forceActiveFocus(Qt.TabFocusReason)
            verify(child(wizard, "close_button").activeFocus)
            mouseClick(child(wizard, "service_note"), 10, 5)
            compare(wizard.Window.activeFocusItem, child(wizard, "card_scope"))
        }
        function child(wizard, name) {
            return findChild(wizard, name)
        }
        function tab(back) {
            keyClick(back ? Qt.Key_Backtab : Qt.Key_Tab, back ? Qt.ShiftModifier : Qt.NoModifier)
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = false
            scene.width = 1280
            scene.height = 800
        }

        function test_geometry_data() {
            return [
                {tag: "1280 x 800", w: 1280, h: 800, card: [300, 110, 680, 580]},
                {tag: "700 x 600", w: 700, h: 600, card: [24, 24, 652, 552]}
            ]
        }
        function test_geometry(data) {
            scene.width = data.w
            scene.height = data.h
            const wizard = make_wizard()
            const card = child(wizard, "card")
            compare([card.x, card.y, card.width, card.height], data.card)
            compare(child(wizard, "footer").y, data.card[3] - 24 - 36)
        }

        // A form taller than its body: the program's own bar once start-up has turned it on,
        // the toolkit's bar before; never both.
        function test_an_overflowing_form_shows_one_scroll_bar_data() {
            return [{tag: "own bar", windows: true, own: true, standard: false},
                    {tag: "toolkit bar", windows: false, own: false, standard: true}]
        }
        function test_an_overflowing_form_shows_one_scroll_bar(data) {
            Platform.windows = data.windows
            scene.height = 420
            const wizard = make_wizard()
            verify(wizard.content_overflows)
            compare(child(wizard, "form_scroll_bar").item !== null, data.own)
            const standard = child(wizard, "standard_scroll_bar")
            verify(standard !== null)
            compare(standard.policy, data.standard ? Controls.ScrollBar.AsNeeded : Controls.ScrollBar.AlwaysOff)
            compare(standard.visible, data.standard)
            if (data.standard)
                verify(standard.size < 1)
        }

        function test_opening_focuses_close_and_return_closes() {
            Tr.index = 1
            const wizard = make_wizard()
            compare(child(wizard, "title").text, "Qwen · Create voice")
            verify(child(wizard, "close_button").activeFocus)
            keyClick(Qt.Key_Return)
            compare(wizard.window.voice_creation_open, false)
            compare(wizard.window.calls, [])
        }

        function test_busy_and_translating_data() {
            return [
                {tag: "busy", props: {voice_creation_running: true}, status: true, submit: false, library: false, read_only: true},
                {tag: "translating", props: {translating: true}, status: false, submit: false, library: true, read_only: true},
                {tag: "idle", props: {}, status: false, submit: true, library: true, read_only: false}
            ]
        }
        function test_busy_and_translating(data) {
            const wizard = make_wizard(Object.assign({voice_creation_state: 2}, data.props))
            compare(child(wizard, "VoiceServiceContactStatus").active, data.status)
            compare(child(wizard, "TrainingStateLine").active, !data.status)
            compare(child(wizard, "submit_button").enabled, data.submit)
            compare(child(wizard, "library_button").enabled, data.library)
            compare(child(wizard, "name_field").read_only, data.read_only)
            compare(child(wizard, "id_field").read_only, data.read_only)
            compare(findChild(child(wizard, "ReferenceTextField"), "reference_text_field").read_only, data.read_only)
            if (data.status || data.props.translating) {
                tab(false)
                verify(child(wizard, "close_button").activeFocus)
                tab(true)
                verify(child(wizard, "close_button").activeFocus)
            }
        }

        function test_tab_from_stops_data() {
            return [
                {tag: "from 4", from: 4, back: false, to: 8},
                {tag: "from 8", from: 8, back: false, to: 10},
                {tag: "back from 10", from: 10, back: true, to: 8}
            ]
        }
        function test_tab_from_stops(data) {
            const wizard = make_wizard()
            wizard.focus_stop(data.from)
            compare(wizard.focus_index, data.from)
            tab(data.back)
            compare(wizard.focus_index, data.to)
        }

        function test_messages_under_fields_data() {
            return [
                {tag: "13", code: 13, field: "name_field"},
                {tag: "14", code: 14, field: "id_field"},
                {tag: "15", code: 15, field: "id_field"},
                {tag: "16", code: 16, field: "reference_text_field"}
            ]
        }
        function test_messages_under_fields(data) {
            Tr.index = 1
            const wizard = make_wizard({voice_creation_step: data.code})
            for (const name of ["name_field", "id_field", "reference_text_field"]) {
                const field = findChild(wizard, name)
                compare(field.error_text !== "", name === data.field, name)
                compare(field.height, (name === "reference_text_field" ? 96 : 38) + (name === data.field ? 20 : 0), name)
            }
            verify(child(wizard, "SubmitErrorLine").active)
        }

        function test_edits_reset_the_preview_only_for_the_id() {
            const wizard = make_wizard()
            child(wizard, "id_field").set_text("Mine01")
            compare(wizard.window.voice_creation_id, "Mine01")
            child(wizard, "name_field").set_text("Mine")
            findChild(wizard, "reference_text_field").set_text("hello")
            compare(wizard.window.calls, ["reset_voice_preview_text()"])
            compare([wizard.window.voice_creation_name, wizard.window.voice_reference_text], ["Mine", "hello"])
        }

        // A keyboard change of the audio language refreshes the preview like the pointer does.
        function test_language_by_keyboard_and_pointer() {
            const wizard = make_wizard()
            wizard.focus_stop(3)
            keyClick(Qt.Key_Right)
            compare(wizard.window.voice_language_english, true)
            compare(wizard.window.calls, ["reset_voice_preview_text()"])
            mouseClick(findChild(wizard, "language_toggle"), 10, 18)
            compare(wizard.window.voice_language_english, false)
            compare(wizard.window.calls.length, 2)
        }

        function test_submit_and_error_detail() {
            Tr.index = 1
            const wizard = make_wizard({voice_creation_step: 10, voice_creation_status_text: "HTTP 500"})
            compare(child(wizard, "SubmitErrorLine").item.text,
                    "Service request failed. Check account permissions and settings. · HTTP 500")
            mouseClick(child(wizard, "submit_button"))
            compare(wizard.window.calls, ["create_voice()"])
        }

        function test_retry_saving_and_blocked_submits_data() {
            return [
                {tag: "code 4 without audio", props: {voice_creation_step: 4, reference_audio_present: false},
                 label: "Retry saving", enabled: true},
                {tag: "code 9", props: {voice_creation_step: 9}, label: "Upload and create voice", enabled: false},
                {tag: "training", props: {voice_creation_state: 3}, label: "Upload and create voice", enabled: false}
            ]
        }
        function test_retry_saving_and_blocked_submits(data) {
            Tr.index = 1
            const wizard = make_wizard(data.props)
            compare(child(wizard, "submit_button").text, data.label)
            compare(child(wizard, "submit_button").enabled, data.enabled)
        }

        // With Doubao the button passed the service flag, which the callback reads as "close":
        // the wizard went and no library opened.
        function test_view_voice_library_closes_the_page_and_opens_the_manager_data() {
            return [{tag: "qwen", props: {}}, {tag: "doubao", props: {voice_provider_doubao: true}}]
        }
        function test_view_voice_library_closes_the_page_and_opens_the_manager(data) {
            const wizard = make_wizard(data.props)
            const window = wizard.window
            mouseClick(child(wizard, "library_button"))
            compare(window.reference_page_open, false)
            compare(window.calls, ["toggle_voice_manager(false)"])
        }

        function test_doubao_sections_with_the_gate_forced_open() {
            Tr.index = 1
            const wizard = make_wizard({voice_provider_doubao: true, doubao_slot_postpaid: false})
            compare(child(wizard, "title").text, "Doubao · Create voice")
            compare(child(wizard, "service_note").text, "Reference audio will be uploaded to Doubao. Prepaid requires an existing slot; postpaid uses a separate custom name. Training and previews may incur charges. The voice is fixed after first formal use.")
            for (const name of ["DoubaoPreviewTextField", "DoubaoPreviewTextInput", "PreviewTextHint", "VoiceSlotChoiceRows",
                                "VoiceSlotSection", "TrainingStatusRow"])
                verify(child(wizard, name).active, name)
            compare(child(wizard, "id_label").text, "Doubao slot ID")
            compare(child(wizard, "id_field").placeholder, "S_…")
            child(wizard, "VoiceSlotSection").item.activate()
            compare(wizard.window.voice_retrain_confirmed, true)
            compare(child(wizard, "VoiceSlotSection").item.text, "Training attempt confirmed")
            wizard.window.voice_provider_doubao = false
            verify(!child(wizard, "VoiceSlotSection").active)
        }

        // A change of service while the wizard stays open starts the new form at its top, with
        // the close button focused, in either direction.
        function test_a_change_of_service_returns_to_the_top_and_the_close_button_data() {
            return [
                {tag: "Doubao to Qwen", doubao: true, stop: 7},
                {tag: "Qwen to Doubao", doubao: false, stop: 4}
            ]
        }
        function test_a_change_of_service_returns_to_the_top_and_the_close_button(data) {
            scene.height = 500
            const wizard = make_wizard({voice_provider_doubao: data.doubao})
            wizard.focus_stop(data.stop)
            tryCompare(wizard, "focus_index", data.stop)
            verify(wizard.form_scroll_offset < 0, "the focused field scrolled the form")
            wizard.window.voice_provider_doubao = !data.doubao
            compare(wizard.focus_index, 0)
            compare(wizard.form_scroll_offset, 0)
            compare(child(wizard, "form_view").contentY, 0)
            verify(child(wizard, "close_button").activeFocus)
        }

        // A focused field is scrolled just into view by the wizard's own rule: its top to the
        // body's top, or its bottom to the body's bottom, and a field already in view, even
        // one within a few pixels of an edge, moves nothing. (A second, general rule that kept
        // 6 px more around the field ran after it and moved the form again.)
        function test_a_focused_field_scrolls_just_into_view_data() {
            return [
                {tag: "name from above", stop: 1, field: "name_field", from: "above", expect: "top"},
                {tag: "name 3 px under the top", stop: 1, field: "name_field", from: "near_top", expect: "same"},
                {tag: "id from below", stop: 2, field: "id_field", from: "below", expect: "bottom"},
                {tag: "id 3 px over the bottom", stop: 2, field: "id_field", from: "near_bottom", expect: "same"}
            ]
        }
        function test_a_focused_field_scrolls_just_into_view(data) {
            scene.height = 340
            const wizard = make_wizard()
            verify(wizard.content_overflows)
            const field = child(wizard, data.field)
            const y = field.mapToItem(child(wizard, "form"), 0, 0).y
            const h = field.height
            const visible = wizard.form_visible_height
            verify(wizard.content_height - visible > y + 30, "the form scrolls past the field")
            const start = {above: -(y + 30), near_top: -(y - 3), below: 0,
                           near_bottom: Math.min(visible - y - h - 3, 0)}[data.from]
            if (data.from === "below")
                verify(y + h > visible - start, "the field starts below the body")
            wizard.form_scroll_offset = start
            compare(child(wizard, "form_view").contentY, -start)
            wizard.focus_stop(data.stop)
            tryCompare(wizard, "focus_index", data.stop)
            verify(field.has_focus)
            const expected = {top: -y, bottom: Math.min(visible - y - h, 0), same: start}[data.expect]
            compare(wizard.form_scroll_offset, expected)
            compare(child(wizard, "form_view").contentY, -expected)
        }

        function test_backdrop_closes() {
            const wizard = make_wizard()
            mouseClick(wizard, 300 + 300, 110 + 300)
            compare(wizard.window.voice_creation_open, true)
            mouseClick(wizard, 10, 10)
            compare(wizard.window.voice_creation_open, false)
        }
    }
}

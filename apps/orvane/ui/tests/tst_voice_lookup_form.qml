import QtQuick
import QtTest
import Orvane.Ui

// The Doubao variant of the voice manager, with its gate forced open.
Item {
    id: scene
    width: 1280
    height: 800

    TestCase {
        name: "VoiceLookupForm"
        when: windowShown

        Component {
            id: window_component
            VoiceFakeWindow {
                voice_provider_doubao: true
            }
        }
        Component {
            id: dialog_component
            VoiceManagerDialog {
                width: scene.width
                height: scene.height
            }
        }

        function make_form(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const dialog = createTemporaryObject(dialog_component, scene, {window: window})
            dialog.user_init()
            const form = findChild(dialog, "VoiceLookupForm").item
            verify(form !== null)
            return form
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_texts_data() {
            return [
                {tag: "postpaid zh", lang: 0, postpaid: true, first: "已有预付费槽位", second: "后付费自定义名称",
                 label: "豆包自定义名称", placeholder: "OrvaneVoice01", button: "查询音色",
                 note: "这里只查询已有音色，不会上传音频或启用槽位。"},
                {tag: "prepaid en", lang: 1, postpaid: false, first: "Existing prepaid slot", second: "Postpaid custom name",
                 label: "Doubao slot ID", placeholder: "S_…", button: "Query voice",
                 note: "This queries an existing voice without uploading audio or activating a slot."},
                {tag: "postpaid en", lang: 1, postpaid: true, first: "Existing prepaid slot", second: "Postpaid custom name",
                 label: "Doubao custom name", placeholder: "OrvaneVoice01", button: "Query voice",
                 note: "This queries an existing voice without uploading audio or activating a slot."}
            ]
        }
        function test_texts(data) {
            Tr.index = data.lang
            const form = make_form({voice_lookup_slot_kind: data.postpaid})
            const toggle = findChild(form, "slot_toggle")
            compare([toggle.first_label, toggle.second_label, toggle.value], [data.first, data.second, data.postpaid])
            const field = findChild(form, "voice_id_field")
            compare(field.accessible_label, data.label)
            compare(field.placeholder, data.placeholder)
            compare(findChild(form, "query_button").text, data.button)
            compare(findChild(form, "note").text, data.note)
        }

        function test_layout() {
            const form = make_form()
            compare(form.width, 632)
            compare(findChild(form, "slot_choice").height, 36)
            compare(findChild(form, "field_row").y, 44)
            compare(findChild(form, "voice_id_field").height, 38)
            const button = findChild(form, "query_button")
            compare([button.x, button.y, button.width, button.height], [520, 0, 112, 36])
            compare(form.height, 90 + findChild(form, "note").height)
        }

        function test_query_button_readiness_data() {
            return [
                {tag: "empty id", id: "", key: true, querying: false, ready: false},
                {tag: "one space", id: " ", key: true, querying: false, ready: true},
                {tag: "no key", id: "myvoice01", key: false, querying: false, ready: false},
                {tag: "querying", id: "myvoice01", key: true, querying: true, ready: false},
                {tag: "ready", id: "myvoice01", key: true, querying: false, ready: true}
            ]
        }
        function test_query_button_readiness(data) {
            const form = make_form({voice_lookup_voice_id: data.id, voice_manager_key_configured: data.key,
                                    voice_query_running: data.querying})
            const button = findChild(form, "query_button")
            compare(button.enabled, data.ready)
            compare(button.children[0].opacity, data.ready ? 1 : 0.45)
            mouseClick(button)
            button.Accessible.pressAction()
            compare(form.dialog.window.calls, data.ready ? ["voice_manager_notify()", "voice_manager_notify()"] : [])
        }

        function test_slot_choice_by_pointer_and_keys_data() {
            return [
                {tag: "click first", querying: false, start: true, act: "click first", result: false},
                {tag: "click first while querying", querying: true, start: true, act: "click first", result: true},
                {tag: "space toggles", querying: false, start: true, act: "space", result: false},
                {tag: "space twice", querying: false, start: true, act: "space space", result: true},
                {tag: "right keeps postpaid", querying: false, start: true, act: "right", result: true},
                {tag: "left chooses prepaid", querying: false, start: true, act: "left", result: false},
                {tag: "left while querying", querying: true, start: true, act: "left", result: true}
            ]
        }
        function test_slot_choice_by_pointer_and_keys(data) {
            const form = make_form({voice_lookup_slot_kind: data.start, voice_query_running: data.querying})
            const dialog = form.dialog
            if (data.act === "click first") {
                mouseClick(findChild(form, "first"))
            } else {
                dialog.focus_section(1)
                verify(findChild(form, "slot_choice").activeFocus)
                for (const key of data.act.split(" "))
                    keyClick(key === "space" ? Qt.Key_Space : key === "left" ? Qt.Key_Left : Qt.Key_Right)
            }
            compare(dialog.window.voice_lookup_slot_kind, data.result)
            compare(dialog.focus_zone, 1)
        }

        function test_typing_keeps_the_id_in_the_window() {
            const form = make_form()
            const field = findChild(form, "voice_id_field")
            form.dialog.focus_section(2)
            verify(field.has_focus)
            compare(form.dialog.focus_zone, 2)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(form.dialog.window.voice_lookup_voice_id, "ab")
            // Changing the slot kind keeps the typed id.
            form.dialog.window.voice_lookup_slot_kind = false
            compare(field.text, "ab")
            compare(field.placeholder, "S_…")
        }

        function test_tab_cycle_in_doubao_mode_data() {
            return [
                {tag: "empty id skips stop 3", id: "", rows: 1, keys: [false, false, false], zones: [1, 2, 4]},
                {tag: "ready id reaches stop 3", id: "abc", rows: 1, keys: [false, false, false, false], zones: [1, 2, 3, 4]},
                {tag: "back from row 0 to stop 2", id: "", rows: 1, keys: [false, false, false, true], zones: [1, 2, 4, 2]}
            ]
        }
        function test_tab_cycle_in_doubao_mode(data) {
            const form = make_form({voice_lookup_voice_id: data.id})
            form.dialog.window.rows = [form.dialog.window.voice(1)]
            const zones = []
            for (const back of data.keys) {
                keyClick(back ? Qt.Key_Backtab : Qt.Key_Tab, back ? Qt.ShiftModifier : Qt.NoModifier)
                zones.push(form.dialog.focus_zone)
            }
            compare(zones, data.zones)
        }

        function test_panel_requests_leave_the_form_alone() {
            const form = make_form()
            form.dialog.focus_section(2)
            verify(findChild(form, "voice_id_field").has_focus)
            form.dialog.section_focus_target = 99
            form.dialog.section_focus_request += 1
            verify(findChild(form, "voice_id_field").has_focus)
        }

        function test_values_survive_reopening() {
            let form = make_form()
            const window = form.dialog.window
            window.voice_lookup_slot_kind = false
            findChild(form, "voice_id_field").set_text("S_abc")
            compare(window.voice_lookup_voice_id, "S_abc")
            const dialog = createTemporaryObject(dialog_component, scene, {window: window})
            form = findChild(dialog, "VoiceLookupForm").item
            compare(findChild(form, "voice_id_field").text, "S_abc")
            compare(findChild(form, "slot_toggle").value, false)
        }

        // The creation form's id and slot kind are its own: the lookup starts empty, with the
        // placeholder and a disabled button, and typing leaves the creation form alone.
        function test_the_creation_form_keeps_its_own_id() {
            const form = make_form({voice_creation_id: "OrvaneVoice01", doubao_slot_postpaid: false})
            const field = findChild(form, "voice_id_field")
            compare(field.text, "")
            compare(field.placeholder, "OrvaneVoice01")
            compare(findChild(form, "slot_toggle").value, true)
            compare(findChild(form, "query_button").enabled, false)
            form.dialog.focus_section(2)
            keyClick(Qt.Key_A)
            compare(form.dialog.window.voice_lookup_voice_id, "a")
            compare(form.dialog.window.voice_creation_id, "OrvaneVoice01")
            mouseClick(findChild(form, "first"))
            compare(form.dialog.window.voice_lookup_slot_kind, false)
            compare(form.dialog.window.doubao_slot_postpaid, false)
        }

        // A click on an option gives the slot choice the keyboard focus (its ring shows), also
        // while a query refuses the change.
        function test_a_click_focuses_the_slot_choice_data() {
            return [{tag: "idle", querying: false, result: false}, {tag: "querying", querying: true, result: true}]
        }
        function test_a_click_focuses_the_slot_choice(data) {
            const form = make_form({voice_query_running: data.querying})
            const choice = findChild(form, "slot_choice")
            verify(!choice.activeFocus)
            mouseClick(findChild(form, "first"))
            verify(choice.activeFocus)
            compare(findChild(form, "slot_focus_ring").border.width, 3)
            compare(form.dialog.window.voice_lookup_slot_kind, data.result)
            compare(form.dialog.focus_zone, 1)
        }

        function test_focus_ring_of_the_slot_choice() {
            const form = make_form()
            const ring = findChild(form, "slot_focus_ring")
            compare(ring.border.width, 0)
            form.dialog.focus_section(1)
            compare(ring.border.width, 3)
            compare([ring.x, ring.y, ring.width, ring.height], [-3, -3, 638, 42])
            compare(ring.border.color, Qt.color("#4D2F6FEB"))
        }
    }
}

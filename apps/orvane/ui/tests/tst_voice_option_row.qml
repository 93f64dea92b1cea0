import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 800
    height: 400

    TestCase {
        name: "VoiceOptionRow"
        when: windowShown

        Component {
            id: row_component
            VoiceOptionRow {}
        }

        function voice(fields) {
            return Object.assign({detail: "v1 · ws-a", voice_id: "v1", name: "Anna", needs_postpaid_confirmation: false,
                                  usable: true, selected: false}, fields || {})
        }
        function make_row(props) {
            const row = createTemporaryObject(row_component, scene, Object.assign({width: 632}, props))
            return row
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_frame_data() {
            return [
                {tag: "wide window", width: 632, button_x: 504, text_width: 480},
                {tag: "600 px window", width: 504, button_x: 376, text_width: 352}
            ]
        }
        function test_frame(data) {
            const row = make_row({width: data.width, record: voice()})
            const button = findChild(row, "use_button")
            compare([button.x, button.y, button.width, button.height], [data.button_x, 12, 112, 36])
            const column = findChild(row, "text_column")
            compare([column.x, column.y, column.width], [12, 12, data.text_width])
            compare(row.height, 72)
            const divider = findChild(row, "divider")
            compare([divider.y, divider.width, divider.height], [71, data.width, 1])
            const ring = findChild(row, "row_focus_ring")
            compare([ring.x, ring.y, ring.width, ring.height], [1, 2, data.width - 6, 68])
            compare(button.label_size, 14)
        }

        // The focus outline frames the row: its texts (as drawn, a long name elided) and its
        // button lie inside the 2 px line with room to spare, in every width a window gives.
        function test_focus_outline_frames_the_texts_and_the_button_data() {
            return [
                {tag: "wide window", width: 632, name: "Anna"},
                {tag: "600 px window", width: 504, name: "Anna"},
                {tag: "long name", width: 504, name: "W".repeat(80)},
                {tag: "with a scroll bar", width: 617, name: "Old studio voice"}
            ]
        }
        function test_focus_outline_frames_the_texts_and_the_button(data) {
            const row = make_row({width: data.width, record: voice({name: data.name})})
            mouseClick(findChild(row, "row_focus"), 200, 66)
            const ring = findChild(row, "row_focus_ring")
            compare(ring.border.width, 2)
            const line = ring.border.width
            const inside = Qt.rect(ring.x + line, ring.y + line, ring.width - 2 * line, ring.height - 2 * line)
            const boxes = [["voice_title", true], ["voice_note", true], ["use_button", false]]
            for (const [name, is_text] of boxes) {
                const item = findChild(row, name)
                const at = item.mapToItem(row, 0, 0)
                const width = is_text ? Math.min(item.contentWidth, item.width) : item.width
                const height = is_text ? item.contentHeight : item.height
                verify(at.x >= inside.x + 4 && at.x + width <= inside.x + inside.width - 4, name + " x " + at.x + "+" + width)
                verify(at.y >= inside.y + 4 && at.y + height <= inside.y + inside.height - 4, name + " y " + at.y + "+" + height)
            }
        }

        function test_states_data() {
            return [
                {tag: "usable", fields: {}, lang: 1, note: "v1 · ws-a", note_light: "#6B6B6B", button: "Use this voice", enabled: true},
                {tag: "in use", fields: {selected: true}, lang: 1, note: "v1 · ws-a", note_light: "#6B6B6B", button: "In use", enabled: false},
                {tag: "in use zh", fields: {selected: true}, lang: 0, note: "v1 · ws-a", note_light: "#6B6B6B", button: "使用中", enabled: false},
                {tag: "incompatible", fields: {usable: false}, lang: 1, note: "Incompatible with the current service settings",
                 note_light: "#7F6423", button: "Use this voice", enabled: false},
                {tag: "incompatible in use", fields: {usable: false, selected: true}, lang: 0, note: "与当前服务配置不兼容",
                 note_light: "#7F6423", button: "使用中", enabled: false},
                {tag: "index 2 reads Chinese", fields: {}, lang: 2, note: "v1 · ws-a", note_light: "#6B6B6B", button: "使用此音色", enabled: true},
                {tag: "empty detail", fields: {detail: ""}, lang: 1, note: "", note_light: "#6B6B6B", button: "Use this voice", enabled: true}
            ]
        }
        function test_states(data) {
            Tr.index = data.lang
            const row = make_row({record: voice(data.fields)})
            compare(findChild(row, "voice_title").text, "Anna")
            compare(findChild(row, "voice_note").text, data.note)
            compare(findChild(row, "voice_note").color, Qt.color(data.note_light))
            const button = findChild(row, "use_button")
            compare(button.text, data.button)
            compare(button.Accessible.name, data.button)
            compare(button.enabled, data.enabled)
            compare(button.children[0].opacity, data.enabled ? 1 : 0.45)
            compare(row.height, 72)
        }

        function test_dark_colours() {
            Theme.dark = true
            const row = make_row({record: voice({usable: false})})
            compare(findChild(row, "voice_title").color, Qt.color("#ECECEC"))
            compare(findChild(row, "voice_note").color, Qt.color("#E8C14A"))
            compare(findChild(row, "divider").color, Qt.color("#363636"))
            compare(findChild(row, "row_focus_ring").border.color, Qt.color("#4D5A8CF0"))
        }

        function test_activation_paths_data() {
            return [
                {tag: "usable", fields: {}, allowed: true, activations: 1},
                {tag: "busy", fields: {}, allowed: false, activations: 0},
                {tag: "in use", fields: {selected: true}, allowed: true, activations: 0},
                {tag: "incompatible", fields: {usable: false}, allowed: true, activations: 0}
            ]
        }
        function test_activation_paths(data) {
            const row = make_row({record: voice(data.fields), actions_allowed: data.allowed})
            const spy = createTemporaryObject(spy_component, scene, {target: row, signalName: "activated"})
            const button = findChild(row, "use_button")
            mouseClick(button)
            compare(spy.count, data.activations)
            button.Accessible.pressAction()
            compare(spy.count, 2 * data.activations)
            // Space and Return on the focused row act only as the button would, and are consumed.
            const row_focus = findChild(row, "row_focus")
            mouseClick(row_focus, 10, 10)
            verify(row_focus.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(spy.count, 4 * data.activations)
            // A letter goes on.
            verify(row_focus.activeFocus)
        }

        function test_row_focus_shows_the_outline_and_reports() {
            const row = make_row({record: voice()})
            const spy = createTemporaryObject(spy_component, scene, {target: row, signalName: "focus_gained"})
            const ring = findChild(row, "row_focus_ring")
            compare(ring.border.width, 0)
            mouseClick(findChild(row, "row_focus"), 10, 10)
            compare(ring.border.width, 2)
            compare(spy.count, 1)
            // The button's own focus is reported too, and the row outline goes.
            findChild(row, "use_button").forceActiveFocus()
            compare(spy.count, 2)
            compare(ring.border.width, 0)
            verify(findChild(findChild(row, "use_button"), "focus_ring") !== null)
        }

        function test_focus_requests() {
            const row = make_row({record: voice(), focus_target: false})
            row.focus_request = 1
            verify(!findChild(row, "row_focus").activeFocus)
            row.focus_target = true
            row.focus_request = 2
            verify(findChild(row, "row_focus").activeFocus)
            // A row created after a request takes the focus when it is the target.
            const late = make_row({record: voice(), focus_target: true, focus_request: 3})
            verify(findChild(late, "row_focus").activeFocus)
        }

        // A request naming the button focuses the button while it can act, else the row.
        function test_focus_requests_for_the_button_data() {
            return [
                {tag: "usable", fields: {}, allowed: true, holder: "use_button"},
                {tag: "busy", fields: {}, allowed: false, holder: "row_focus"},
                {tag: "in use", fields: {selected: true}, allowed: true, holder: "row_focus"},
                {tag: "incompatible", fields: {usable: false}, allowed: true, holder: "row_focus"}
            ]
        }
        function test_focus_requests_for_the_button(data) {
            const row = make_row({record: voice(data.fields), actions_allowed: data.allowed, focus_target: true,
                                  focus_button: true})
            const spy = createTemporaryObject(spy_component, scene, {target: row, signalName: "focus_gained"})
            row.focus_request = 1
            verify(findChild(row, data.holder).activeFocus)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], data.holder === "use_button")
        }

        // A click on "Use this voice" gives it the focus and its ring (and uses the voice); on a
        // disabled button the click is the row's: the row takes the focus.
        function test_a_click_focuses_the_button_data() {
            return [
                {tag: "usable", fields: {}, focused: true, activations: 1},
                {tag: "incompatible", fields: {usable: false}, focused: false, activations: 0}
            ]
        }
        function test_a_click_focuses_the_button(data) {
            const row = make_row({record: voice(data.fields)})
            const gained = createTemporaryObject(spy_component, scene, {target: row, signalName: "focus_gained"})
            const activated = createTemporaryObject(spy_component, scene, {target: row, signalName: "activated"})
            const button = findChild(row, "use_button")
            mouseClick(button)
            compare(button.activeFocus, data.focused)
            compare(findChild(button, "focus_ring") !== null, data.focused)
            verify(data.focused || findChild(row, "row_focus").activeFocus)
            compare(gained.count, 1)
            compare(gained.signalArguments[0][0], data.focused)
            compare(activated.count, data.activations)
            if (data.focused) {
                keyClick(Qt.Key_Return)
                keyClick(Qt.Key_Space)
                compare(activated.count, 3)
            }
        }

        // The row is a list item for assistive technology: the voice's name, its note as the
        // description, focusable, and read focused while the row itself holds the focus.
        function test_row_is_an_accessible_list_item_data() {
            return [
                {tag: "usable", fields: {}, lang: 1, description: "v1 · ws-a"},
                {tag: "incompatible en", fields: {usable: false}, lang: 1,
                 description: "Incompatible with the current service settings"},
                {tag: "incompatible zh", fields: {usable: false}, lang: 0, description: "与当前服务配置不兼容"}
            ]
        }
        function test_row_is_an_accessible_list_item(data) {
            Tr.index = data.lang
            const row = make_row({record: voice(data.fields)})
            const node = findChild(row, "row_focus")
            compare(node.role, Accessible.ListItem)
            compare(node.name, "Anna")
            compare(node.description, data.description)
            compare(node.focus_item, node)
        }

        function test_long_texts_elide_on_one_line() {
            const row = make_row({record: voice({name: "Name ".repeat(60), detail: "detail ".repeat(60)})})
            compare(findChild(row, "voice_title").elide, Text.ElideRight)
            compare(findChild(row, "voice_note").elide, Text.ElideRight)
            verify(findChild(row, "voice_title").truncated)
            compare(row.height, 72)
        }

        function test_disabled_button_has_no_hover_fill() {
            const row = make_row({record: voice({usable: false})})
            const button = findChild(row, "use_button")
            mouseMove(button, 20, 20)
            compare(button.fill_color, Qt.color("#FFFFFF"))
        }

        Component {
            id: spy_component
            SignalSpy {}
        }
    }
}

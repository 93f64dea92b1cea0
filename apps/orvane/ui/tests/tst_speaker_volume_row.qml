import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1000
    height: 800

    TestCase {
        name: "SpeakerVolumeRow"
        when: windowShown

        Component {
            id: window_component
            SettingsFakeWindow {
                windows_platform: true
                settings_tab: 1
            }
        }
        Component {
            id: row_component
            // The row inside a 900 px page: 28 px margins on each side.
            SpeakerVolumeRow {
                x: 28
                width: 844
            }
        }
        Component {
            id: page_component
            AudioSettingsPage {
                width: 700
                height: 760
            }
        }

        function make(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            return createTemporaryObject(row_component, scene, {window: window})
        }
        function node(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function volume_calls(row) {
            return row.window.calls.filter(call => call.startsWith("set_speaker_volume"))
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_value_label_data() {
            return [{tag: "muted en", volume: 0, english: true, text: "Muted"},
                    {tag: "muted zh", volume: 0, english: false, text: "静音"},
                    {tag: "one", volume: 1, english: true, text: "1%"},
                    {tag: "full zh", volume: 100, english: false, text: "100%"},
                    {tag: "75 en", volume: 75, english: true, text: "75%"}]
        }
        function test_value_label(data) {
            const row = make({speaker_volume: data.volume, english_ui: data.english})
            compare(node(row, "value_label").text, data.text)
            compare(row.slider.value, data.volume)
        }

        function test_texts_follow_the_language_flag_not_the_translation() {
            Tr.index = 1
            const row = make({speaker_volume: 0, english_ui: false})
            compare(node(row, "title").text, "扬声器音量")
            compare(node(row, "note").text, "0% 仅静音 Orvane，翻译与文本继续输出")
            row.window.english_ui = true
            compare(node(row, "title").text, "Speaker volume")
            compare(node(row, "note").text, "0% mutes Orvane; translation and text continue")
            compare(node(row, "value_label").text, "Muted")
        }

        // W = 900: text column 588, row 844, control box at 604 with the slider 182 wide and the
        // label at 194, 46 wide.
        function test_geometry_in_a_900_page() {
            const row = make({english_ui: true})
            const note = node(row, "note")
            compare(node(row, "title").width, 588)
            compare(note.width, 588)
            compare(note.y, 35)
            const box = node(row, "control_box")
            compare([box.x, box.width, box.height], [604, 240, 28])
            compare(box.y, (row.height - 28) / 2)
            compare(row.slider.width, 182)
            compare([node(row, "value_label").x, node(row, "value_label").width], [194, 46])
            compare(row.height, Math.max(21 + 2 + note.implicitHeight, 28) + 25)
            const separator = node(row, "separator")
            compare([separator.y, separator.width, separator.height], [row.height - 1, 844, 1])
        }

        function test_a_wrapping_note_grows_the_row() {
            const row = make({english_ui: true})
            const one_line = row.height
            row.width = 320
            const note = node(row, "note")
            verify(note.line_count > 1)
            compare(row.height, 21 + 2 + note.implicitHeight + 25)
            verify(row.height > one_line)
        }

        function test_values_store_rounded_halves_away_from_zero_data() {
            return [{tag: "49.5", value: 49.5, stored: 50}, {tag: "49.49", value: 49.49, stored: 49},
                    {tag: "0.5", value: 0.5, stored: 1}, {tag: "above the range", value: 150, stored: 100},
                    {tag: "below the range", value: -3, stored: 0}]
        }
        function test_values_store_rounded_halves_away_from_zero(data) {
            const row = make({speaker_volume: 20})
            row.slider.move_to(data.value)
            compare(row.window.speaker_volume, data.stored)
            compare(volume_calls(row), ["set_speaker_volume(" + data.stored + ")"])
        }

        function test_steps_data() {
            return [{tag: "increment at 40", volume: 40, key: Qt.Key_Right, calls: ["set_speaker_volume(41)"]},
                    {tag: "decrement at 40", volume: 40, key: Qt.Key_Left, calls: ["set_speaker_volume(39)"]},
                    {tag: "increment at 100", volume: 100, key: Qt.Key_Up, calls: []},
                    {tag: "decrement at 0", volume: 0, key: Qt.Key_Down, calls: []}]
        }
        function test_steps(data) {
            const row = make({speaker_volume: data.volume})
            row.slider.forceActiveFocus()
            keyClick(data.key)
            compare(volume_calls(row), data.calls)
        }

        function test_accessible_steps_act_like_keys() {
            const row = make({speaker_volume: 40})
            row.slider.step_by(1)
            compare(volume_calls(row), ["set_speaker_volume(41)"])
            row.window.calls = []
            // A value the application writes after the user's move still moves the slider.
            row.window.speaker_volume = 100
            compare(row.slider.value, 100)
            row.slider.step_by(1)
            compare(volume_calls(row), [])
        }

        function test_the_slider_keeps_its_own_fraction_until_the_window_disagrees() {
            const row = make({speaker_volume: 20})
            row.slider.move_to(49.4)
            compare(row.window.speaker_volume, 49)
            compare(row.slider.value, 49.4)
            row.window.speaker_volume = 0
            compare(row.slider.value, 0)
            compare(node(row, "value_label").text, "静音")
        }

        function test_typed_values_data() {
            return [{tag: "fraction", text: "37.5", calls: ["set_speaker_volume(38)"]},
                    {tag: "too large", text: "150", calls: ["set_speaker_volume(100)"]},
                    {tag: "not a number", text: "abc", calls: []},
                    {tag: "empty", text: " ", calls: []},
                    {tag: "unchanged", text: "20", calls: []}]
        }
        function test_typed_values(data) {
            const row = make({speaker_volume: 20})
            row.slider.request_value(data.text)
            compare(volume_calls(row), data.calls)
        }

        // One call per pointer movement that moves the slider, none for a movement that does not.
        function test_a_drag_reports_every_change() {
            const row = make({speaker_volume: 0})
            const slider = row.slider
            const span = slider.width - 20
            mousePress(slider, 10, 10)
            compare(volume_calls(row).length, 0)
            // The slider is 182 wide: its thumb travels 162 px for 0-100.
            compare(span, 162)
            for (const offset of [40, 81, 81, 120, 162])
                mouseMove(slider, 10 + offset, 10)
            mouseRelease(slider, 10 + span, 10)
            compare(volume_calls(row), ["set_speaker_volume(25)", "set_speaker_volume(50)", "set_speaker_volume(74)",
                                        "set_speaker_volume(100)"])
            compare(row.window.speaker_volume, 100)
        }

        function test_the_page_shows_the_row_after_the_speakers_on_windows_only_data() {
            return [{tag: "windows", windows: true}, {tag: "other", windows: false}]
        }
        function test_the_page_shows_the_row_after_the_speakers_on_windows_only(data) {
            const window = createTemporaryObject(window_component, scene, {windows_platform: data.windows})
            const page = createTemporaryObject(page_component, scene, {window: window})
            const loader = node(page, "SpeakerVolumeRow")
            compare(loader.active, data.windows)
            const speakers = node(page, "speakers_row")
            const other_side = node(page, "other_side_row")
            if (data.windows) {
                compare(loader.y, speakers.y + speakers.height)
                compare(other_side.y, loader.y + loader.height)
                compare(loader.item.width, page.row_width)
            } else {
                compare(other_side.y, speakers.y + speakers.height)
            }
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui
import "../voices/voice_rules.js" as Rules

Item {
    id: scene
    width: 900
    height: 700

    TestCase {
        name: "ReferenceFileDialog"
        when: windowShown

        // One WAV file and one other file. The other sorts after the WAV file: Qt 6.4's own dialog
        // picks the chosen row from the unfiltered folder list, so a hidden file sorting first
        // would be handed back instead (the page's WAV checks then reject it with a message).
        readonly property url fixture_folder: Qt.resolvedUrl("fixtures/reference_dialog")

        Component {
            id: window_component
            VoiceFakeWindow {
                reference_page_open: true
            }
        }
        Component {
            id: dialog_component
            ReferenceFileDialog {}
        }
        Component {
            id: spy_component
            SignalSpy {
                signalName: "answered"
            }
        }

        function make(props) {
            const window = createTemporaryObject(window_component, scene)
            const settings = Object.assign({window: window, parentWindow: scene.Window.window,
                                            currentFolder: fixture_folder}, props || {})
            const dialog = createTemporaryObject(dialog_component, scene, settings)
            const spy = createTemporaryObject(spy_component, scene, {target: dialog})
            return {window: window, dialog: dialog, spy: spy}
        }
        // The dialog's own list of files, once it shows the fixture folder's content.
        function file_list() {
            let list = null
            tryVerify(() => {
                list = findChild(scene.Window.contentItem, "fileDialogListView")
                return list !== null && list.visible && list.count > 0
            }, 5000, "the dialog lists the folder")
            return list
        }
        // Opens the dialog and waits, as a user waits to see the file, until its list shows the
        // fixture folder's one WAV file: the folder model lists the folder it starts in first and
        // applies the filter after its first listing, so row 0 can briefly be another file.
        function open_with_list(d) {
            d.dialog.open_once()
            tryCompare(d.dialog, "visible", true)
            const list = file_list()
            tryCompare(list, "count", 1)
            shown_row(list)
            return list
        }
        // The list's row of the fixture folder's WAV file as it stands in the window now. The
        // list can make its rows anew while a click is handled (its row chosen before is then no
        // longer in the window, and Qt's test events refuse it), so each action takes the row
        // afresh.
        function shown_row(list) {
            const wanted = String(fixture_folder) + "/ref.wav"
            let row = null
            tryVerify(() => {
                row = list.itemAtIndex(0)
                return row !== null && row.Window.window !== null && String(row.file) === wanted
            }, 5000, "the list shows " + wanted)
            return row
        }
        function answers(spy) {
            const result = []
            for (let i = 0; i < spy.count; ++i)
                result.push([spy.signalArguments[i][0], spy.signalArguments[i][1]])
            return result
        }

        function test_local_file_path_data() {
            return [
                {tag: "plain", url: "file:///tmp/ref.wav", path: "/tmp/ref.wav"},
                {tag: "escaped", url: "file:///tmp/my%20voice%23.wav", path: "/tmp/my voice#.wav"},
                {tag: "localhost", url: "file://localhost/tmp/ref.wav", path: "/tmp/ref.wav"},
                {tag: "one slash", url: "file:/tmp/ref.wav", path: "/tmp/ref.wav"},
                {tag: "remote host", url: "file://server/share/ref.wav", path: ""},
                {tag: "http", url: "https://example.com/ref.wav", path: ""},
                {tag: "empty", url: "", path: ""},
                {tag: "bad escape", url: "file:///tmp/%E0%A4%A.wav", path: ""}
            ]
        }
        function test_local_file_path(data) {
            compare(Rules.local_file_path(data.url), data.path)
        }

        function test_one_wav_filter_and_only_wav_files_listed() {
            const d = make()
            compare(d.dialog.nameFilters, ["PCM16 mono WAV (*.wav)"])
            compare(d.dialog.fileMode, 0)  // one existing file
            const list = open_with_list(d)
            // The folder model applies the filter after its first listing.
            tryCompare(list, "count", 1)
            compare(String(list.itemAtIndex(0).file), String(fixture_folder) + "/ref.wav")
            d.dialog.reject()
        }

        function test_accepting_a_chosen_file_answers_its_path_once() {
            const d = make()
            const list = open_with_list(d)
            mouseClick(shown_row(list))
            compare(d.spy.count, 0)  // choosing is not yet accepting
            mouseDoubleClickSequence(shown_row(list))
            tryCompare(d.dialog, "visible", false)
            compare(answers(d.spy), [[true, Rules.local_file_path(String(fixture_folder) + "/ref.wav")]])
            verify(answers(d.spy)[0][1].endsWith("/tests/fixtures/reference_dialog/ref.wav"))
            d.dialog.reject()
            d.window.reference_page_open = false
            compare(d.spy.count, 1)
        }

        function test_rejecting_answers_a_cancel_once() {
            const d = make()
            open_with_list(d)
            keyClick(Qt.Key_Escape)
            tryCompare(d.dialog, "visible", false)
            compare(answers(d.spy), [[false, ""]])
            d.dialog.accept()
            compare(d.spy.count, 1)
        }

        function test_accepting_without_a_local_file_is_a_cancel() {
            const d = make()
            d.dialog.open_once()
            tryCompare(d.dialog, "visible", true)
            d.dialog.accept()
            compare(answers(d.spy), [[false, ""]])
        }

        function test_closing_the_page_closes_the_dialog_with_one_cancel() {
            const d = make()
            open_with_list(d)
            d.window.reference_page_open = false
            tryCompare(d.dialog, "visible", false)
            compare(answers(d.spy), [[false, ""]])
            d.window.reference_page_open = true
            compare(d.spy.count, 1)
        }
    }
}

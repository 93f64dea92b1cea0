import QtQuick
import QtQuick.Controls as Controls
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 1280
    height: 800

    TestCase {
        name: "ReferenceAudioPage"
        when: windowShown

        Component {
            id: window_component
            VoiceFakeWindow {
                reference_page_open: true
            }
        }
        Component {
            id: page_component
            ReferenceAudioPage {
                width: scene.width
                height: scene.height
            }
        }

        function make_page(props) {
            const window = createTemporaryObject(window_component, scene, props || {})
            const page = createTemporaryObject(page_component, scene, {window: window})
            page.user_init()
            settle(page)
            return page
        }
        // The page's body scrolls over the card: a press on its text is a press on the card,
        // which takes the focus from the close button (the press gave it back to the button).
        function test_a_press_on_the_body_text_takes_the_focus_to_the_card() {
            const page = make_page()
            child(page, "close_button").forceActiveFocus(Qt.TabFocusReason)
            verify(child(page, "close_button").activeFocus)
            mouseClick(child(page, "paragraph_1"), 10, 5)
            compare(page.Window.activeFocusItem, child(page, "card_scope"))
        }
        function settle(page) {
            waitForItemPolished(findChild(page, "entries"))
            waitForItemPolished(findChild(page, "body_column"))
        }
        function child(page, name) {
            return findChild(page, name)
        }
        function tab(back) {
            keyClick(back ? Qt.Key_Backtab : Qt.Key_Tab, back ? Qt.ShiftModifier : Qt.NoModifier)
        }
        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            Platform.windows = true
            scene.width = 1280
            scene.height = 800
        }

        function test_geometry_data() {
            return [
                {tag: "1280 x 800", w: 1280, h: 800, card: [300, 110, 680, 580], body: [72, 388], action: 472, cont: 520,
                 cells: [0, 213.33, 426.67], cell: 205.33, cont_w: 632},
                {tag: "700 x 600", w: 700, h: 600, card: [24, 24, 652, 552], body: [72, 360], action: 444, cont: 492,
                 cells: [0, 204, 408], cell: 196, cont_w: 604},
                {tag: "card 400 wide", w: 448, h: 628, card: [24, 24, 400, 580], body: [72, 388], action: 472, cont: 520,
                 cells: [0, 120, 240], cell: 112, cont_w: 352}
            ]
        }
        function test_geometry(data) {
            scene.width = data.w
            scene.height = data.h
            const page = make_page()
            const card = child(page, "card")
            compare([card.x, card.y, card.width, card.height], data.card)
            const body = child(page, "body")
            compare([body.y, body.height], data.body)
            compare(child(page, "action_row").y, data.action)
            compare(child(page, "continue_button").y, data.cont)
            compare(child(page, "continue_button").width, data.cont_w)
            const xs = ["choose_button", "record_button", "preview_button"].map(n => Math.round(child(page, n).x * 100) / 100)
            compare(xs, data.cells)
            fuzzyCompare(child(page, "choose_button").width, data.cell, 0.01)
        }

        function test_entries_take_room_from_the_body() {
            const page = make_page({microphone_ready: false, reference_audio_state: 9})
            const body = child(page, "body")
            const hint = child(page, "MicrophoneUnavailableNotice")
            const message = child(page, "ReferenceAudioErrorNotice")
            compare(body.height, 388 - hint.height - 12 - message.height - 12)
            verify(hint.y < message.y)
            compare(child(page, "action_row").y, 472)
        }

        function test_body_keeps_fifty_pixels() {
            scene.height = 360
            const page = make_page({microphone_ready: false, reference_audio_state: 9, reference_busy: true,
                                    reference_recording: true, reference_audio_present: true})
            compare(child(page, "body").height, 50)
        }

        function test_buttons_by_state_data() {
            return [
                {tag: "no audio", props: {}, enabled: [true, true, false, true],
                 labels: ["Choose WAV file", "Start recording", "Preview original", "Creation and training status"]},
                {tag: "no microphone", props: {microphone_ready: false}, enabled: [true, false, false, true],
                 labels: ["Choose WAV file", "Start recording", "Preview original", "Creation and training status"]},
                {tag: "recording without microphone", props: {reference_recording: true, microphone_ready: false},
                 enabled: [false, true, false, false],
                 labels: ["Choose WAV file", "Stop recording", "Preview original", "Creation and training status"]},
                {tag: "processing", props: {reference_busy: true}, enabled: [false, false, false, false],
                 labels: ["Choose WAV file", "Start recording", "Preview original", "Creation and training status"]},
                {tag: "ready", props: {reference_audio_present: true}, enabled: [true, true, true, true],
                 labels: ["Choose WAV file", "Record again", "Preview original", "Continue to create voice"]},
                {tag: "previewing", props: {reference_audio_present: true, reference_preview_active: true},
                 enabled: [false, false, true, false],
                 labels: ["Choose WAV file", "Record again", "Stop preview", "Continue to create voice"]},
                {tag: "translating", props: {reference_audio_present: true, translating: true}, enabled: [false, false, false, false],
                 labels: ["Choose WAV file", "Record again", "Preview original", "Continue to create voice"]},
                {tag: "creating", props: {voice_creation_running: true}, enabled: [true, true, false, false],
                 labels: ["Choose WAV file", "Start recording", "Preview original", "Creation and training status"]}
            ]
        }
        function test_buttons_by_state(data) {
            Tr.index = 1
            const page = make_page(data.props)
            const names = ["choose_button", "record_button", "preview_button", "continue_button"]
            compare(names.map(n => child(page, n).enabled), data.enabled)
            compare(names.map(n => child(page, n).text), data.labels)
            compare(names.map(n => child(page, n).children[0].opacity), data.enabled.map(e => e ? 1 : 0.45))
            compare(child(page, "close_button").enabled, true)
            compare(child(page, "copy_button").enabled, true)
        }

        // The copy button's glyph and label fit inside its border in both languages, 12 px
        // from each side at least, and the button ends at the body column's right edge, before
        // the scroll bar's strip, whether or not the body overflows.
        function test_copy_button_holds_its_label_data() {
            return [
                {tag: "zh", lang: 0, height: 800, width: 150},
                {tag: "en", lang: 1, height: 800},
                {tag: "en, body overflowing", lang: 1, height: 600}
            ]
        }
        function test_copy_button_holds_its_label(data) {
            Tr.index = data.lang
            scene.height = data.height
            const page = make_page({reference_audio_state: 9})
            const button = child(page, "copy_button")
            const label = findChild(button, "glyph_label")
            const glyph = findChild(button, "glyph")
            waitForItemPolished(button)
            const column = child(page, "body_column")
            if (data.width !== undefined)
                compare(button.width, data.width)
            verify(button.width >= 150)
            const left = glyph.mapToItem(button, 0, 0).x
            const right = label.mapToItem(button, label.implicitWidth, 0).x
            verify(left >= 12 - 0.5, "glyph at " + left)
            verify(right <= button.width - 12 + 0.5, "label ends at " + right + " of " + button.width)
            compare(button.mapToItem(column, button.width, 0).x, column.width)
            const heading = child(page, "reading_example_heading")
            verify(heading.width + button.width <= column.width + 0.5)
        }

        function test_actions() {
            const page = make_page({reference_audio_present: true})
            for (const name of ["copy_button", "choose_button", "record_button", "preview_button", "continue_button"])
                mouseClick(child(page, name))
            compare(page.window.calls, ["copy_text(\"R\")", "import_reference_audio()", "start_reference_recording()",
                                        "preview_reference_audio()"])
            compare(page.window.voice_creation_open, true)
            compare(page.window.reference_page_open, true)
            mouseClick(child(page, "close_button"))
            compare(page.window.reference_page_open, false)
        }

        function test_disabled_buttons_do_nothing() {
            const page = make_page({translating: true})
            for (const name of ["choose_button", "record_button", "preview_button", "continue_button"])
                mouseClick(child(page, name))
            compare(page.window.calls, [])
            compare(page.window.voice_creation_open, false)
        }

        function test_backdrop_closes_and_the_card_does_not() {
            const page = make_page()
            mouseClick(page, 300, 110)
            compare(page.window.reference_page_open, true)
            mouseClick(page, 299, 300)
            compare(page.window.reference_page_open, false)
        }

        function test_tab_cycle_data() {
            return [
                {tag: "tab after opening", props: {}, keys: [false, false], indexes: [5, 1]},
                {tag: "shift tab after opening", props: {}, keys: [true], indexes: [4]},
                {tag: "all enabled", props: {reference_audio_present: true}, keys: [false, false, false, false, false, false],
                 indexes: [5, 1, 2, 3, 4, 0]},
                {tag: "recording", props: {reference_recording: true}, keys: [false, false, true, false], indexes: [5, 0, 2, 0]},
                {tag: "translating", props: {translating: true}, keys: [false, false, true, false, true], indexes: [5, 0, 0, 5, 0]}
            ]
        }
        function test_tab_cycle(data) {
            const page = make_page(data.props)
            verify(child(page, "close_button").activeFocus)
            const indexes = []
            for (const back of data.keys) {
                tab(back)
                indexes.push(page.focused_button_index)
            }
            compare(indexes, data.indexes)
            verify(page.button_at(page.focused_button_index).activeFocus)
        }

        function test_space_and_return_act_on_the_focused_button() {
            const page = make_page()
            tab(false)
            keyClick(Qt.Key_Space)
            compare(page.window.calls, ["copy_text(\"R\")"])
            tab(true)
            keyClick(Qt.Key_Return)
            compare(page.window.reference_page_open, false)
        }

        function test_returning_from_the_wizard_focuses_continue() {
            const page = make_page()
            mouseClick(child(page, "continue_button"))
            compare(page.window.voice_creation_open, true)
            page.window.voice_creation_open = false
            verify(child(page, "continue_button").activeFocus)
            compare(page.focused_button_index, 4)
        }

        // The button that opened the file dialog is disabled until the dialog has answered and
        // the file is read, and the dialog's close gave the focus to the window: the focus comes
        // back to the button then, for a file taken or none, unless a control of the page took
        // it meanwhile. A refused press and another job (a recording's) move nothing.
        Item {
            id: elsewhere
            objectName: "elsewhere"
        }
        function test_the_focus_comes_back_to_choose_wav_file_data() {
            return [
                {tag: "file taken", busy_on_import: true, meanwhile: "", audio: true, focused: "choose_button"},
                {tag: "cancelled", busy_on_import: true, meanwhile: "", audio: false, focused: "choose_button"},
                {tag: "a page control took it", busy_on_import: true, meanwhile: "close_button", audio: true,
                 focused: "close_button"},
                {tag: "press refused", busy_on_import: false, meanwhile: "", audio: false, focused: "elsewhere"}
            ]
        }
        function test_the_focus_comes_back_to_choose_wav_file(data) {
            const page = make_page({busy_on_import: data.busy_on_import})
            tab(false)
            tab(false)
            verify(child(page, "choose_button").activeFocus)
            keyClick(Qt.Key_Space)
            compare(page.window.calls, ["import_reference_audio()"])
            compare(child(page, "choose_button").enabled, !data.busy_on_import)
            // The dialog holds the focus, and gives it to the window as it closes.
            elsewhere.forceActiveFocus()
            if (data.meanwhile !== "")
                child(page, data.meanwhile).forceActiveFocus(Qt.TabFocusReason)
            page.window.reference_audio_present = data.audio
            page.window.reference_busy = false
            // Another job later (a recording's stop) moves nothing.
            page.window.reference_busy = true
            page.window.reference_busy = false
            // The focus moves once the events of the change are handled (Qt.callLater).
            wait(0)
            const focused = data.focused === "elsewhere" ? elsewhere : child(page, data.focused)
            verify(focused.activeFocus)
        }

        function test_texts_data() {
            return [
                {tag: "qwen zh", doubao: false, lang: 0, title: "千问 · 参考音频", p1: "推荐录制 10–20 秒",
                 p2: "请选择单声道、16 位 PCM WAV，采样率至少 24 kHz，编码后的 Data URI 小于 10 MB。应用内录制为 24 kHz。"},
                {tag: "qwen en", doubao: false, lang: 1, title: "Qwen · Reference audio", p1: "Record 10–20 seconds",
                 p2: "Choose a mono, 16-bit PCM WAV with a sample rate of at least 24 kHz and an encoded Data URI smaller than 10 MB. In-app recording uses 24 kHz."},
                {tag: "doubao en", doubao: true, lang: 1, title: "Doubao · Reference audio", p1: "Record 14–30 seconds",
                 p2: "This app accepts mono, 16-bit PCM WAV files smaller than 10 MB. In-app recording uses 24 kHz and lasts up to 60 seconds."},
                {tag: "doubao zh", doubao: true, lang: 0, title: "豆包 · 参考音频", p1: "推荐录制 14–30 秒",
                 p2: "本应用选择单声道、16 位 PCM WAV，文件小于 10 MB；应用内录制为 24 kHz，最长 60 秒。"}
            ]
        }
        function test_texts(data) {
            Tr.index = data.lang
            const page = make_page({voice_provider_doubao: data.doubao})
            compare(child(page, "title").text, data.title)
            verify(child(page, "paragraph_1").text.startsWith(data.p1))
            compare(child(page, "paragraph_2").text, data.p2)
            compare(child(page, "paragraph_3").text, "R")
            compare(child(page, "close_button").Accessible.name, data.lang === 1 ? "Return to voice library" : "返回音色库")
        }

        function test_check_message_data() {
            return [
                {tag: "0", code: 0, shown: false, text: ""},
                {tag: "-1", code: -1, shown: false, text: ""},
                {tag: "6", code: 6, shown: true, text: "Qwen reference audio requires a sample rate of at least 24 kHz"},
                {tag: "15 keeps an empty entry", code: 15, shown: true, text: ""}
            ]
        }
        function test_check_message(data) {
            Tr.index = 1
            const page = make_page({reference_audio_state: data.code})
            const loader = child(page, "ReferenceAudioErrorNotice")
            compare(loader.active, data.shown)
            if (data.shown) {
                compare(loader.item.text, data.text)
                compare(loader.item.color, Qt.color("#DC2626"))
            }
        }

        function test_scroll_bar_follows_the_overflow() {
            scene.height = 520
            const page = make_page({reference_reading_text: "A long reading text. ".repeat(40)})
            verify(page.body_overflows)
            const bar = child(page, "page_scroll_bar").item
            verify(bar !== null)
            compare(bar.x, 617)
            compare(bar.height, child(page, "body").height)
            mouseClick(bar, 7, bar.height - 7)
            compare(page.scroll_offset, -40)
            compare(child(page, "body_view").contentY, 40)
            page.window.reference_reading_text = "R"
            scene.height = 800
            settle(page)
            verify(!page.body_overflows)
            compare(child(page, "page_scroll_bar").item, null)
        }

        // Before start-up turns the program's own bar on, the toolkit's bar serves an
        // overflowing body; once it is on, the toolkit's bar stays off.
        function test_the_toolkit_bar_serves_until_the_own_bar_is_on_data() {
            return [{tag: "own bar", windows: true, own: true, standard: false},
                    {tag: "toolkit bar", windows: false, own: false, standard: true}]
        }
        function test_the_toolkit_bar_serves_until_the_own_bar_is_on(data) {
            Platform.windows = data.windows
            scene.height = 520
            const page = make_page({reference_reading_text: "A long reading text. ".repeat(40)})
            verify(page.body_overflows)
            compare(child(page, "page_scroll_bar").item !== null, data.own)
            const standard = child(page, "standard_scroll_bar")
            verify(standard !== null)
            compare(standard.policy, data.standard ? Controls.ScrollBar.AsNeeded : Controls.ScrollBar.AlwaysOff)
            compare(standard.visible, data.standard)
            if (!data.standard)
                return
            verify(standard.size < 1)
            compare(child(page, "body_column").width, child(page, "body_view").width - 16)
            // Once the body fits, the toolkit's bar has nothing left to show.
            page.window.reference_reading_text = "R"
            scene.height = 800
            settle(page)
            tryCompare(standard, "size", 1)
        }

        function test_indicator_and_row_stand_together() {
            const page = make_page({reference_recording: true, reference_level: 0.6, reference_duration_text: "00:07",
                                    reference_audio_present: true, reference_source_text: "take.wav",
                                    reference_error_text: "7.20 s · 24000 Hz · PCM16 mono"})
            const indicator = child(page, "RecordingIndicator")
            const row = child(page, "RecordedAudioRow")
            verify(indicator.y < row.y)
            compare(indicator.item.fill_width, 72)
            compare(findChild(row.item, "name").text, "take.wav")
        }
    }
}

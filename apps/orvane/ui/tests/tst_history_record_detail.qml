import QtQuick
import QtTest
import Orvane.Ui

// The opened record's header: the summary height and divider, the title column, Export and
// Delete (widths by language, places, actions, focus rings, fills and glyph colours), plain
// text, and the caption list below the header.
Item {
    id: scene
    width: 728
    height: 827

    Component {
        id: fake_component
        HistoryFakeWindow {
            history_session_id: "s1"
            history_session_title: "Q3 planning review"
            history_session_summary: "Today 09:00 · 5 min · Doubao Interpreter"
        }
    }
    Component {
        id: captions_component
        ListModel {}
    }
    Component {
        id: host_component
        FocusScope {
            property alias detail: detail
            property alias before: before
            width: scene.width
            height: scene.height
            focus: true
            Item {
                id: before
                activeFocusOnTab: true
                focus: true
            }
            HistoryRecordDetail {
                id: detail
                width: parent.width
                height: parent.height
            }
        }
    }

    TestCase {
        name: "HistoryRecordDetail"
        when: windowShown

        function make(settings) {
            const fake = createTemporaryObject(fake_component, scene)
            for (const key in settings)
                fake[key] = settings[key]
            const host = createTemporaryObject(host_component, scene)
            host.detail.window = fake
            return {fake: fake, host: host, detail: host.detail}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_the_header_follows_the_summary_data() {
            return [
                {tag: "empty summary", summary: "", lines: 0},
                {tag: "one line", summary: "Today 09:00 · 5 min", lines: 1},
                {tag: "three lines", summary: "word ".repeat(60), lines: 3}
            ]
        }
        function test_the_header_follows_the_summary(data) {
            const made = make({history_session_summary: data.summary})
            const summary = findChild(made.detail, "summary")
            const header = findChild(made.detail, "header")
            const divider = findChild(made.detail, "divider")
            if (data.lines === 0) {
                compare(header.height, 65)
                compare(divider.y, 64)
            } else {
                verify(summary.line_count >= data.lines)
                compare(header.height, summary.height + 65)
                compare(divider.y, summary.height + 64)
                compare([summary.x, summary.y], [32, 48])
            }
            compare(divider.height, 1)
            compare(divider.width, 728)
            compare(findChild(made.detail, "caption_list").y, header.height)
            compare(findChild(made.detail, "export_button").y, 20)
        }

        function test_buttons_are_measured_by_language_and_end_at_the_right_data() {
            return [{tag: "zh", index: 0, export: "导出", del: "删除"}, {tag: "en", index: 1, export: "Export", del: "Delete"}]
        }
        function test_buttons_are_measured_by_language_and_end_at_the_right(data) {
            Tr.index = data.index
            const made = make({})
            const export_button = findChild(made.detail, "export_button")
            const delete_button = findChild(made.detail, "delete_button")
            compare(export_button.text, data.export)
            compare(delete_button.text, data.del)
            compare(export_button.Accessible.name, data.export)
            compare(delete_button.x + delete_button.width, 728 - 32)
            compare(export_button.x + export_button.width + 12, delete_button.x)
            compare(export_button.height, 30)
            const title = findChild(made.detail, "title")
            compare([title.x, title.y, title.height], [32, 20, 24])
            compare(title.x + title.width + 12, export_button.x)
            compare(title.font_size, 20)
            compare(title.overflow, Text.ElideRight)
        }

        function test_export_twice_and_delete_only_opens_the_question() {
            const made = make({})
            mouseClick(findChild(made.detail, "export_button"))
            mouseClick(findChild(made.detail, "export_button"))
            compare(made.fake.calls, ['export_history_session("s1")', 'export_history_session("s1")'])
            mouseClick(findChild(made.detail, "delete_button"))
            verify(made.fake.delete_record_dialog_open)
            compare(made.fake.calls.length, 2)
        }

        function test_tab_rings_each_button_alone_and_keys_activate() {
            const made = make({})
            const export_button = findChild(made.detail, "export_button")
            const delete_button = findChild(made.detail, "delete_button")
            made.host.before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(export_button.activeFocus)
            verify(findChild(export_button, "focus_ring"))
            compare(findChild(delete_button, "focus_ring"), null)
            keyClick(Qt.Key_Space)
            compare(made.fake.calls, ['export_history_session("s1")'])
            keyClick(Qt.Key_Tab)
            verify(delete_button.activeFocus)
            tryCompare(export_button, "activeFocus", false)
            keyClick(Qt.Key_Return)
            verify(made.fake.delete_record_dialog_open)
        }

        function test_a_click_gives_no_focus() {
            const made = make({})
            const export_button = findChild(made.detail, "export_button")
            mouseClick(export_button)
            verify(!export_button.activeFocus)
        }

        function test_colours_follow_the_theme_data() {
            return [
                {tag: "light", dark: false, title: "#111111", summary: "#6b6b6b", header: "#fafafa", divider: "#e5e5e5",
                 export_fill: "#ffffff", export_hover: "#f4f4f4", export_glyph: "#111111", delete_glyph: "#dc2626",
                 delete_hover: "#0d111111", delete_pressed: "#17111111"},
                {tag: "dark", dark: true, title: "#ececec", summary: "#a1a1a1", header: "#1f1f1f", divider: "#363636",
                 export_fill: "#2a2a2a", export_hover: "#313131", export_glyph: "#ececec", delete_glyph: "#f06363",
                 delete_hover: "#0dececec", delete_pressed: "#17ececec"}
            ]
        }
        function test_colours_follow_the_theme(data) {
            Theme.dark = data.dark
            const made = make({})
            const export_button = findChild(made.detail, "export_button")
            const delete_button = findChild(made.detail, "delete_button")
            compare(String(findChild(made.detail, "title").color), data.title)
            compare(String(findChild(made.detail, "summary").color), data.summary)
            compare(String(findChild(made.detail, "header").color), data.header)
            compare(String(findChild(made.detail, "divider").color), data.divider)
            compare(String(export_button.fill_color), data.export_fill)
            compare(String(findChild(export_button, "glyph").color), data.export_glyph)
            compare(String(findChild(delete_button, "glyph").color), data.delete_glyph)
            compare(String(delete_button.fill_color), "#00000000")
            mouseMove(export_button, 5, 5)
            compare(String(export_button.fill_color), data.export_hover)
            mouseMove(delete_button, 5, 5)
            compare(String(delete_button.fill_color), data.delete_hover)
            mousePress(delete_button, 5, 5)
            compare(String(delete_button.fill_color), data.delete_pressed)
            mouseRelease(delete_button, 5, 5)
        }

        function test_session_texts_are_plain_text() {
            const made = make({history_session_title: "<i>Q3</i>", history_session_summary: "<b>x</b>"})
            for (const name of ["title", "summary"]) {
                const text = findChild(made.detail, name)
                compare(text.text_format, Text.PlainText, name)
            }
            compare(findChild(made.detail, "title").text, "<i>Q3</i>")
        }

        // ---- The transcript by keys ----

        function captions(count) {
            const model = createTemporaryObject(captions_component, scene)
            for (let i = 0; i < count; ++i) {
                model.append({original: "Caption " + i + " says what was said in the meeting at some length",
                              source_code: "", target_code: "", time: "10:00:0" + (i % 10),
                              translation: "字幕 " + i, mine: i % 2 === 0, venue: false})
            }
            return model
        }
        function caption_list(made) {
            return findChild(made.detail, "caption_list")
        }

        // A keyboard-only reader saw only the first screen of a long record: the keys a desktop
        // reader scrolls by do nothing. Once the focus is in the record (a click in its text,
        // or Tab onto Export or Delete) they scroll it, within its ends.
        function test_the_reading_keys_scroll_the_transcript_data() {
            return [
                {tag: "after a click in the captions", way: "click"},
                {tag: "after a click on the title", way: "title"},
                {tag: "from Export", way: "export"},
                {tag: "from Delete", way: "delete"}
            ]
        }
        function test_the_reading_keys_scroll_the_transcript(data) {
            const made = make({history_session_captions: captions(40)})
            const list = caption_list(made)
            verify(list.overflowing)
            const view = list.list
            const page = view.height - 40
            made.host.before.forceActiveFocus()
            if (data.way === "click") {
                mouseClick(list, list.width / 2, list.height / 2)
            } else if (data.way === "title") {
                mouseClick(findChild(made.detail, "title"), 10, 10)
            } else {
                keyClick(Qt.Key_Tab)
                if (data.way === "delete")
                    keyClick(Qt.Key_Tab)
                verify(findChild(made.detail, data.way + "_button").activeFocus)
            }
            verify(!made.host.before.activeFocus, "the focus is in the record")
            verify(view.atYBeginning)
            // Each key moves the content by its step: the list's content height and origin
            // are its estimate of the rows not made yet, so the moves are read off contentY.
            const steps = [[Qt.Key_PageDown, page], [Qt.Key_Down, 40], [Qt.Key_Up, -40], [Qt.Key_PageDown, page],
                           [Qt.Key_PageUp, -page]]
            for (const step of steps) {
                const before = view.contentY
                keyClick(step[0])
                fuzzyCompare(view.contentY - before, step[1], 0.5, "key " + step[0])
            }
            keyClick(Qt.Key_PageUp)
            verify(view.atYBeginning, "Page Up goes back to the first caption")
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_PageUp)
            verify(view.atYBeginning, "Up and Page Up stop at the first caption")
            keyClick(Qt.Key_End)
            tryVerify(() => view.atYEnd, 5000, "End reaches the last caption")
            verify(findChild(view, "caption_row_39") !== null)
            const bottom = view.contentY
            keyClick(Qt.Key_PageDown)
            keyClick(Qt.Key_Down)
            verify(view.atYEnd, "Page Down and Down stop at the last caption")
            fuzzyCompare(view.contentY, bottom, 0.5)
            keyClick(Qt.Key_Home)
            tryVerify(() => view.atYBeginning, 5000, "Home reaches the first caption")
            compare(made.fake.calls, [])
            compare(made.fake.delete_record_dialog_open, false)
        }

        // A click in the record gives the focus to the record itself, not to a button (no ring),
        // and Tab goes on from there to Export; keys with Control go on unhandled.
        function test_a_click_in_the_record_takes_the_focus_without_a_stop() {
            const made = make({history_session_captions: captions(40)})
            const list = caption_list(made)
            const export_button = findChild(made.detail, "export_button")
            made.host.before.forceActiveFocus()
            mouseClick(list, list.width / 2, list.height / 2)
            compare(made.detail.Window.activeFocusItem, findChild(made.detail, "reading_focus"))
            compare(findChild(export_button, "focus_ring"), null)
            keyClick(Qt.Key_End, Qt.ControlModifier)
            verify(list.list.atYBeginning)
            keyClick(Qt.Key_Tab)
            verify(export_button.activeFocus)
        }

        // Dragging the captions still scrolls them under the record's press.
        function test_a_drag_still_scrolls_the_captions() {
            const made = make({history_session_captions: captions(40)})
            const list = caption_list(made)
            mouseDrag(list, list.width / 2, list.height - 40, 0, -200, Qt.LeftButton, Qt.NoModifier, 20)
            tryVerify(() => list.value < 0, 5000, "the drag scrolled the captions")
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

// The delete confirmation: texts with the record's title, the card's size and centring in any
// window, Tab order and keys, what each button raises, the scrim taking every press, and the
// colours of both themes.
Item {
    id: scene
    width: 1000
    height: 700

    Component {
        id: fake_component
        HistoryFakeWindow {
            history_session_id: "s1"
            history_session_title: "Q3"
            delete_record_dialog_open: true
        }
    }
    Component {
        id: host_component
        FocusScope {
            id: host
            property alias dialog: dialog
            property var window: null
            property var beneath_clicks: 0
            width: scene.width
            height: scene.height
            focus: true
            // Stands for the page under the dialog.
            MouseArea {
                objectName: "beneath"
                anchors.fill: parent
                onClicked: host.beneath_clicks += 1
            }
            DeleteRecordDialog {
                id: dialog
                width: parent.width
                height: parent.height
                window: host.window
            }
        }
    }

    TestCase {
        name: "DeleteRecordDialog"
        when: windowShown

        function make(settings) {
            const fake = createTemporaryObject(fake_component, scene)
            for (const key in settings)
                fake[key] = settings[key]
            const host = createTemporaryObject(host_component, scene)
            host.window = fake
            host.dialog.take_focus()
            return {fake: fake, host: host, dialog: host.dialog}
        }

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
        }

        function test_texts_name_the_record_data() {
            return [
                {tag: "en", index: 1, title: "Q3", body: "All captions from “Q3” will be removed from this device. This can't be undone.",
                 cancel: "Cancel", del: "Delete", heading: "Delete this record?"},
                {tag: "zh", index: 0, title: "Q3", body: "“Q3”的全部字幕会从本机删除，无法恢复。", cancel: "取消", del: "删除",
                 heading: "删除这条记录？"},
                {tag: "empty title", index: 1, title: "", body: "All captions from “” will be removed from this device. This can't be undone.",
                 cancel: "Cancel", del: "Delete", heading: "Delete this record?"},
                {tag: "title with patterns and markup", index: 1, title: "$& <b>“x”</b>",
                 body: "All captions from “$& <b>“x”</b>” will be removed from this device. This can't be undone.",
                 cancel: "Cancel", del: "Delete", heading: "Delete this record?"}
            ]
        }
        function test_texts_name_the_record(data) {
            Tr.index = data.index
            const made = make({history_session_title: data.title})
            compare(findChild(made.dialog, "title").text, data.heading)
            const body = findChild(made.dialog, "body")
            compare(body.text, data.body)
            compare(body.text_format, Text.PlainText)
            compare(findChild(made.dialog, "cancel_button").text, data.cancel)
            compare(findChild(made.dialog, "delete_button").text, data.del)
        }

        function test_no_focus_shows_at_first_and_tab_goes_cancel_then_delete() {
            const made = make({})
            const cancel = findChild(made.dialog, "cancel_button")
            const del = findChild(made.dialog, "delete_button")
            verify(made.dialog.activeFocus)
            verify(!cancel.activeFocus && !del.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(cancel.activeFocus)
            verify(findChild(cancel, "focus_ring"))
            keyClick(Qt.Key_Tab)
            verify(del.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(cancel.activeFocus, "Tab stays in the card")
            keyClick(Qt.Key_Backtab)
            verify(del.activeFocus)
        }

        function test_tab_and_return_on_cancel_closes_without_a_call() {
            const made = make({})
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            compare(made.fake.calls, [])
            verify(!made.fake.delete_record_dialog_open)
        }

        function test_tab_tab_return_on_delete_deletes_the_open_record() {
            const made = make({})
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            compare(made.fake.calls, ['delete_history_session("s1")'])
            verify(!made.fake.delete_record_dialog_open)
        }

        function test_delete_passes_the_id_open_at_the_press() {
            const made = make({})
            made.fake.history_session_id = "s2"
            mouseClick(findChild(made.dialog, "delete_button"))
            compare(made.fake.calls, ['delete_history_session("s2")'])
            verify(!made.fake.delete_record_dialog_open)
        }

        function test_an_empty_id_is_passed_on() {
            const made = make({history_session_id: ""})
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)
            compare(made.fake.calls, ['delete_history_session("")'])
        }

        function test_a_click_shows_no_focus_ring() {
            const made = make({})
            const cancel = findChild(made.dialog, "cancel_button")
            mouseClick(cancel)
            verify(!cancel.activeFocus)
            verify(!made.fake.delete_record_dialog_open)
            compare(made.fake.calls, [])
        }

        // The scrim and the card take every press: nothing beneath can be picked meanwhile.
        function test_clicks_outside_the_buttons_do_nothing_and_reach_nothing_beneath() {
            const made = make({})
            mouseClick(made.host, 20, 20)
            mouseClick(made.dialog.card, 30, 30)
            mouseWheel(made.host, 20, 20, 0, -120)
            verify(made.fake.delete_record_dialog_open)
            compare(made.fake.calls, [])
            compare(made.host.beneath_clicks, 0)
        }

        function test_other_keys_at_a_button_are_not_taken() {
            const made = make({})
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Escape)
            verify(made.fake.delete_record_dialog_open)
            compare(made.fake.calls, [])
        }

        function test_the_card_is_centred_and_grows_with_the_body_data() {
            return [
                {tag: "1000 × 700", width: 1000, height: 700, title: "Q3", x: 280},
                {tag: "narrower than the card", width: 400, height: 700, title: "Q3", x: -20},
                {tag: "long title", width: 1000, height: 700, title: "A very long record title ".repeat(8), x: 280}
            ]
        }
        function test_the_card_is_centred_and_grows_with_the_body(data) {
            Tr.index = 1
            const made = make({history_session_title: data.title})
            made.host.width = data.width
            made.host.height = data.height
            const card = made.dialog.card
            const body = findChild(made.dialog, "body")
            compare(card.width, 440)
            compare(card.x, data.x)
            compare(card.height, body.height + 147)
            compare(card.y, (data.height - card.height) / 2)
            compare([body.x, body.y, body.width], [25, 63, 390])
            const row = findChild(made.dialog, "button_row")
            compare(row.y, body.height + 83)
            const cancel = findChild(made.dialog, "cancel_button")
            const del = findChild(made.dialog, "delete_button")
            compare(del.x + del.width, 390)
            compare(cancel.x + cancel.width + 8, del.x)
            compare(del.width, findChild(del, "label").implicitWidth + 34)
            compare(del.height, 39)
            if (data.title.length > 20)
                verify(body.line_count > 2)
        }

        function test_colours_follow_the_theme_data() {
            return [
                {tag: "light", dark: false, scrim: "#61111111", card: "#ffffff", border: "#e5e5e5", title: "#111111",
                 body: "#6b6b6b", cancel: "#ffffff", cancel_hover: "#f4f4f4", del: "#dc2626", del_hover: "#c12825",
                 del_label: "#fafafa"},
                {tag: "dark", dark: true, scrim: "#99000000", card: "#2a2a2a", border: "#363636", title: "#ececec",
                 body: "#a1a1a1", cancel: "#2a2a2a", cancel_hover: "#313131", del: "#f06363", del_hover: "#f27673",
                 del_label: "#1f1f1f"}
            ]
        }
        function test_colours_follow_the_theme(data) {
            Theme.dark = data.dark
            const made = make({})
            const cancel = findChild(made.dialog, "cancel_button")
            const del = findChild(made.dialog, "delete_button")
            compare(String(findChild(made.dialog, "scrim").color), data.scrim)
            compare(String(made.dialog.card.color), data.card)
            compare(String(made.dialog.card.border.color), data.border)
            compare(made.dialog.card.radius, 16)
            compare(String(findChild(made.dialog, "title").color), data.title)
            compare(String(findChild(made.dialog, "body").color), data.body)
            compare(String(cancel.fill_color), data.cancel)
            compare(String(del.fill_color), data.del)
            compare(String(del.label_color), data.del_label)
            mouseMove(cancel, 5, 5)
            compare(String(cancel.fill_color), data.cancel_hover)
            mouseMove(del, 5, 5)
            compare(String(del.fill_color), data.del_hover)
        }
    }
}

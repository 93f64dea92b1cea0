import QtQuick
import QtTest
import Orvane.Ui

// The close question: its texts with the cause, Tab order and keys, what each answer does, and
// the scrim taking every press.
Item {
    id: scene
    width: 1000
    height: 700

    Component {
        id: fake_component
        QtObject {
            property var calls: []
            property bool unsaved_close_dialog_open: true
            property string unsaved_close_reason_text: "磁盘空间不足"
            function call_window(name, args) {
                calls = calls.concat([name])
                unsaved_close_dialog_open = false
            }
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
            MouseArea {
                anchors.fill: parent
                onClicked: host.beneath_clicks += 1
            }
            UnsavedCloseDialog {
                id: dialog
                width: parent.width
                height: parent.height
                window: host.window
            }
        }
    }

    TestCase {
        name: "UnsavedCloseDialog"
        when: windowShown

        function make() {
            const fake = createTemporaryObject(fake_component, scene)
            const host = createTemporaryObject(host_component, scene)
            host.window = fake
            host.dialog.take_focus()
            return {fake: fake, host: host, dialog: host.dialog}
        }

        function cleanup() {
            Tr.index = 0
        }

        function test_texts_data() {
            return [
                {tag: "zh", index: 0, title: "关闭并丢弃未保存的会话记录？",
                 body: "会话记录暂未保存：磁盘空间不足。现在关闭，这次会话的字幕会丢失。保持窗口打开，可以写入后记录会自动保存。",
                 keep: "保持打开", close: "仍然关闭"},
                {tag: "en", index: 1, title: "Close and lose the unsaved session record?", keep: "Keep open",
                 close: "Close anyway"}
            ]
        }
        function test_texts(data) {
            Tr.index = data.index
            const made = make()
            compare(findChild(made.dialog, "title").text, data.title)
            compare(made.dialog.Accessible.name, data.title)
            if (data.body)
                compare(findChild(made.dialog, "body").text, data.body)
            compare(findChild(made.dialog, "keep_button").text, data.keep)
            compare(findChild(made.dialog, "close_button").text, data.close)
        }

        function test_tab_goes_keep_then_close_and_stays_in_the_card() {
            const made = make()
            const keep = findChild(made.dialog, "keep_button")
            const close = findChild(made.dialog, "close_button")
            verify(made.dialog.activeFocus)
            verify(!keep.activeFocus && !close.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(keep.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(close.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(keep.activeFocus, "Tab stays in the card")
            keyClick(Qt.Key_Backtab)
            verify(close.activeFocus)
        }

        function test_keep_open_only_ends_the_question() {
            const made = make()
            mouseClick(findChild(made.dialog, "keep_button"))
            compare(made.fake.calls, [])
            verify(!made.fake.unsaved_close_dialog_open)
        }

        function test_close_anyway_closes_through_the_window() {
            const made = make()
            keyClick(Qt.Key_Backtab)
            keyClick(Qt.Key_Return)
            compare(made.fake.calls, ["close_without_saving"])
        }

        function test_the_scrim_takes_every_press() {
            const made = make()
            mouseClick(made.host, 10, 10)
            compare(made.host.beneath_clicks, 0)
            verify(made.fake.unsaved_close_dialog_open)
        }
    }
}

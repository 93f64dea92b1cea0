import QtQuick
import QtTest
import Orvane.Ui
import "../private/focus_reveal.js" as FocusRevealRules

Item {
    id: scene
    width: 600
    height: 400

    // Twelve buttons, 30 px high every 60 px, in a host 200 px high: a 720 px page.
    Component {
        id: host_component
        ScrollHost {
            id: host
            property alias buttons: buttons
            width: 300
            height: 200
            content_height: column.height
            Column {
                id: column
                width: host.content_width
                topPadding: 10
                spacing: 30
                Repeater {
                    id: buttons
                    model: 12
                    delegate: Button {
                        required property int index
                        objectName: "button_" + index
                        text: "Button " + index
                        focus_on_click: true
                        width: 120
                        height: 30
                        x: 10
                    }
                }
            }
        }
    }

    // The same rows in a plain Flickable, one of them holding a short nested host.
    Component {
        id: nested_component
        Item {
            id: page
            property alias flick: flick
            property alias inner: inner
            width: 300
            height: 200
            FocusReveal {
                flickable: flick
            }
            Flickable {
                id: flick
                anchors.fill: parent
                clip: true
                contentHeight: column.height
                Column {
                    id: column
                    width: flick.width
                    spacing: 20
                    Repeater {
                        model: 4
                        delegate: Button {
                            required property int index
                            objectName: "outer_" + index
                            text: "Outer " + index
                            width: 120
                            height: 30
                        }
                    }
                    ScrollHost {
                        id: inner
                        width: 280
                        height: 100
                        content_height: inner_column.height
                        Column {
                            id: inner_column
                            spacing: 40
                            Repeater {
                                model: 6
                                delegate: Button {
                                    required property int index
                                    objectName: "inner_" + index
                                    text: "Inner " + index
                                    width: 120
                                    height: 30
                                }
                            }
                        }
                    }
                    Repeater {
                        model: 4
                        delegate: Button {
                            required property int index
                            objectName: "tail_" + index
                            text: "Tail " + index
                            width: 120
                            height: 30
                        }
                    }
                }
            }
        }
    }

    Component {
        id: settings_window_component
        SettingsFakeWindow {}
    }
    Component {
        id: placeholder_component
        Item {}
    }
    Component {
        id: settings_component
        SettingsDialog {
            width: scene.width
            height: scene.height
        }
    }

    TestCase {
        name: "ScrollFocus"
        when: windowShown

        readonly property real ring: Theme.focus_ring_gap + Theme.focus_ring_width

        function test_reveal_offset_data() {
            // Offsets of a 100 px view over 400 px of content starting at `origin`.
            return [
                {tag: "in view stays", offset: 50, origin: 0, top: 60, span: 30, result: 50},
                {tag: "below moves down just enough", offset: 0, origin: 0, top: 150, span: 30, result: 80},
                {tag: "above moves up just enough", offset: 200, origin: 0, top: 150, span: 30, result: 150},
                {tag: "taller than the view shows its top", offset: 0, origin: 0, top: 120, span: 250, result: 120},
                {tag: "cut to the content's end", offset: 0, origin: 0, top: 380, span: 40, result: 300},
                {tag: "cut to the content's start", offset: 100, origin: 0, top: -6, span: 40, result: 0},
                {tag: "out of bounds is clamped", offset: 350, origin: 0, top: 320, span: 30, result: 300},
                {tag: "a list's origin", offset: -50, origin: -50, top: 120, span: 30, result: 50},
                {tag: "nothing of the span in the content", offset: 40, origin: 0, top: 500, span: 30, result: 40}
            ]
        }

        function test_reveal_offset(data) {
            compare(FocusRevealRules.reveal_offset(data.offset, 100, data.origin, 400, data.top, data.span),
                    data.result)
        }

        // Every scroll area around `item` shows it whole, the innermost its ring too where the
        // content has room for it (an outer area sees the ring cut by the inner one), and none is
        // scrolled past its ends.
        function verify_in_view(item, what) {
            let areas = 0
            for (let p = item.parent; p && p.parent; p = p.parent) {
                const area = p.parent
                if (area.contentItem !== p || area.contentY === undefined)
                    continue
                ++areas
                const lowest = area.originY
                const highest = area.originY + Math.max(area.contentHeight - area.height, 0)
                verify(area.contentY >= lowest - 0.5 && area.contentY <= highest + 0.5,
                       what + ": offset " + area.contentY + " outside [" + lowest + ", " + highest + "]")
                const box = item.mapToItem(area, 0, 0, item.width, item.height)
                const content = item.mapToItem(area.contentItem, 0, 0, item.width, item.height)
                const ring_room = areas === 1 ? ring : 0
                const room_above = Math.min(ring_room, Math.max(content.y - area.originY, 0))
                const room_below = Math.min(ring_room, Math.max(area.originY + area.contentHeight
                                                           - content.y - content.height, 0))
                verify(box.y - room_above >= -0.5 && box.y + box.height + room_below <= area.height + 0.5,
                       what + ": " + box.y + ".." + (box.y + box.height) + " outside a view of "
                       + area.height)
            }
            return areas
        }

        function test_tab_down_and_back_up_a_long_page() {
            const host = createTemporaryObject(host_component, scene)
            const flick = findChild(host, "flickable")
            waitForRendering(host)
            host.buttons.itemAt(0).forceActiveFocus()
            for (let i = 1; i < 12; ++i) {
                keyClick(Qt.Key_Tab)
                const button = host.buttons.itemAt(i)
                tryVerify(() => button.activeFocus, 1000, "Tab to " + i)
                verify_in_view(button, "Tab to " + i)
            }
            compare(flick.contentY, flick.contentHeight - flick.height)
            compare(host.value, -flick.contentY)
            for (let i = 10; i >= 0; --i) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                const button = host.buttons.itemAt(i)
                tryVerify(() => button.activeFocus, 1000, "Shift+Tab to " + i)
                verify_in_view(button, "Shift+Tab to " + i)
            }
            // Button 0 at 10 shows with its ring: the least move stops short of the top.
            compare(flick.contentY, 10 - ring)
        }

        function test_least_movement() {
            const host = createTemporaryObject(host_component, scene)
            const flick = findChild(host, "flickable")
            waitForRendering(host)
            // Button 3 spans 190..220: its ring's bottom at 226 ends the view.
            host.buttons.itemAt(3).forceActiveFocus()
            compare(flick.contentY, 220 + ring - 200)
            // Button 2 (130..160) is in view: nothing moves.
            host.buttons.itemAt(2).forceActiveFocus()
            compare(flick.contentY, 220 + ring - 200)
            // Button 0 (10..40) above: its ring's top starts the view.
            host.buttons.itemAt(0).forceActiveFocus()
            compare(flick.contentY, 10 - ring)
        }

        function test_click_focus_on_a_shown_control_does_not_scroll() {
            const host = createTemporaryObject(host_component, scene)
            const flick = findChild(host, "flickable")
            waitForRendering(host)
            host.scroll_to(-100)
            const button = host.buttons.itemAt(2)
            mouseClick(button)
            verify(button.activeFocus)
            compare(flick.contentY, 100)
        }

        function test_focus_returned_to_a_control_out_of_view() {
            const host = createTemporaryObject(host_component, scene)
            const flick = findChild(host, "flickable")
            waitForRendering(host)
            const opener = host.buttons.itemAt(9)
            opener.forceActiveFocus()
            // The user scrolls back up with the wheel while a dialog holds the focus.
            const elsewhere = createTemporaryObject(host_component, scene, {x: 300})
            elsewhere.buttons.itemAt(0).forceActiveFocus()
            host.scroll_to(0)
            compare(flick.contentY, 0)
            opener.forceActiveFocus()
            verify_in_view(opener, "returned")
            verify(flick.contentY > 0)
        }

        function test_nested_areas_both_follow() {
            const page = createTemporaryObject(nested_component, scene)
            waitForRendering(page)
            findChild(page, "outer_0").forceActiveFocus()
            const names = ["outer_1", "outer_2", "outer_3", "inner_0", "inner_1", "inner_2", "inner_3",
                           "inner_4", "inner_5", "tail_0", "tail_1", "tail_2", "tail_3"]
            for (const name of names) {
                keyClick(Qt.Key_Tab)
                const button = findChild(page, name)
                tryVerify(() => button.activeFocus, 1000, "Tab to " + name)
                verify(verify_in_view(button, "Tab to " + name) >= 1)
            }
            for (let i = names.length - 2; i >= 0; --i) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                const button = findChild(page, names[i])
                tryVerify(() => button.activeFocus, 1000, "Shift+Tab to " + names[i])
                verify_in_view(button, "Shift+Tab to " + names[i])
            }
            compare(verify_in_view(findChild(page, "inner_0"), "inner"), 2)
        }

        // Each settings page in a small window: Tab walks it from the close button until the
        // focus wraps, and every control it stops on is in view; Shift+Tab walks it back.
        function test_settings_pages_data() {
            return [0, 1, 2, 3, 4].map((tab) => ({tag: "page " + tab, tab: tab}))
        }

        function test_settings_pages(data) {
            const window = createTemporaryObject(settings_window_component, scene,
                                                 {settings_tab: data.tab, english_ui: true})
            const dialog = createTemporaryObject(settings_component, scene,
                                                 {window: window, placeholder: placeholder_component})
            dialog.take_focus()
            keyClick(Qt.Key_Tab)
            tryVerify(() => dialog.close_button.activeFocus)
            const stops = []
            let scrolled = 0
            for (let step = 0; step < 80; ++step) {
                keyClick(Qt.Key_Tab)
                const item = scene.Window.activeFocusItem
                verify(item, "a focused item after Tab " + step)
                if (item === dialog.close_button)
                    break
                stops.push(item)
                scrolled += verify_in_view(item, "Tab " + step + " (" + item.objectName + ")")
            }
            verify(stops.length > 0)
            for (let i = stops.length - 1; i >= 0; --i) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                const item = scene.Window.activeFocusItem
                verify(item, "a focused item after Shift+Tab " + i)
                verify_in_view(item, "Shift+Tab " + i + " (" + item.objectName + ")")
            }
            verify(scrolled > 0, "some stop lies in a scroll area")
        }
    }
}

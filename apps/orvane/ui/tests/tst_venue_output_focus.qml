import QtQuick
import QtTest
import Orvane.Ui

// Where the keyboard focus stays when venue outputs are added and removed by keys alone, in the
// signed-in shell at the preferred and the smallest window size: on a control in the visible
// part of the page, told to assistive technology, and with Tab going on from it.
Item {
    id: scene
    width: 1280
    height: 880

    Component {
        id: rows_component
        RowList {}
    }
    // The application's rules for the venue output edits, as far as the page sees them: Add
    // appends a row, Remove takes one out and turns multiple outputs off with the last, turning
    // them on adds a row to an empty list. Each edit shows a new row list.
    Component {
        id: fake_component
        ShellFakeWindow {
            id: fake
            active_mode: 2
            property int extra_outputs: 0
            property var venue_output_rows: null
            // An application at its limit of outputs, one that keeps the mode on without rows.
            property bool refuses_add: false
            property bool keeps_mode_without_rows: false
            venue_target_languages: RowList { values: ["English", "日本語", "Français", "Deutsch"] }

            function show_rows() {
                const records = []
                for (let i = 0; i < extra_outputs; ++i)
                    records.push({speakers: ["Speaker A", "Speaker B"], speaker_index: 0, target_index: i % 4})
                venue_output_rows = rows_component.createObject(fake, {values: records})
            }
            function add_venue_output() {
                record("add_venue_output", [])
                if (refuses_add)
                    return
                venue_multi_output = true
                extra_outputs += 1
                show_rows()
            }
            function remove_venue_output(row) {
                record("remove_venue_output", [row])
                if (row < 0 || row >= extra_outputs)
                    return
                extra_outputs -= 1
                if (extra_outputs === 0 && !keeps_mode_without_rows)
                    venue_multi_output = false
                show_rows()
            }
            function set_venue_multi_output(on) {
                record("set_venue_multi_output", [on])
                venue_multi_output = on
                if (on && extra_outputs === 0)
                    extra_outputs = 1
                show_rows()
            }
            function set_venue_output_choice(row, choice, field) {
                record("set_venue_output_choice", [row, choice, field])
            }
        }
    }
    Component {
        id: shell_component
        AppShell {
            width: scene.width
            height: scene.height
        }
    }

    TestCase {
        id: test_case
        name: "VenueOutputFocus"
        when: windowShown

        readonly property real ring: Theme.focus_ring_gap + Theme.focus_ring_width

        function cleanup() {
            Theme.dark = false
            Tr.index = 0
            scene.width = 1280
            scene.height = 880
        }

        // A venue page with `outputs` outputs in multiple-output mode (one output: the mode on
        // with no extra row yet, as settings saved that way give it).
        function make_page(data) {
            scene.width = data.width
            scene.height = data.height
            Tr.index = data.english ? 1 : 0
            const fake = createTemporaryObject(fake_component, scene)
            fake.venue_multi_output = true
            fake.extra_outputs = data.outputs - 1
            fake.show_rows()
            const shell = createTemporaryObject(shell_component, scene, {window: fake})
            const card = findChild(shell, "VenueOutputModeCard")
            verify(card && card.item, "the venue page's output card")
            waitForRendering(shell)
            return {fake: fake, shell: shell, card: card.item, scroll: findChild(shell, "scroll_area")}
        }
        function focused() {
            return scene.Window.activeFocusItem
        }
        // Tab from the card's mode buttons until `target` holds the focus.
        function tab_to(made, target) {
            made.card.single_button.forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < 60 && focused() !== target; ++i)
                keyClick(Qt.Key_Tab)
            verify(focused() === target, "Tab reaches " + target.objectName)
        }
        // The focused control with its ring lies inside the page's scroll area, which ends at the
        // toolbar, and inside the window.
        function verify_shown(made, what) {
            const item = focused()
            verify(item, what + ": a control holds the focus")
            const r = item.mapToItem(made.scroll, -ring, -ring, item.width + 2 * ring, item.height + 2 * ring)
            verify(r.y >= -0.5 && r.y + r.height <= made.scroll.height + 0.5,
                   what + ": " + item.objectName + " spans " + r.y + " to " + (r.y + r.height)
                   + " of a page " + made.scroll.height + " high")
            const w = item.mapToItem(made.shell, 0, 0)
            verify(w.x >= 0 && w.x + item.width <= made.shell.width + 0.5 && w.y + item.height <= made.shell.height + 0.5,
                   what + ": inside the window")
        }
        // The node a screen reader announces for the focused control, and its name.
        function verify_told(item, node, name) {
            verify(node.focus_item === item, "the node " + node.name + " stands for the focused control")
            compare(node.name, name)
        }
        function row(made, i) {
            const found = made.card.output_list.row_at(i)
            verify(found, "row " + i)
            return found
        }

        function test_add_and_remove_keep_the_focus_data() {
            const cases = []
            // The Chinese texts in the preferred window, the English ones (the longer) in the
            // smallest.
            for (const size of [{w: 1280, h: 880, english: false}, {w: 980, h: 760, english: true}]) {
                for (const outputs of [1, 2, 4])
                    cases.push({tag: size.w + "x" + size.h + ", " + outputs + " outputs" + (size.english ? ", English" : ""),
                                width: size.w, height: size.h, outputs: outputs, english: size.english})
            }
            return cases
        }
        function test_add_and_remove_keep_the_focus(data) {
            const made = make_page(data)
            const list = made.card.output_list
            verify(list, "the list of extra outputs")

            // Add by Return: the new row's language list takes the focus, in view.
            tab_to(made, list.add_button)
            compare(list.add_button.text, Tr.t("添加语言与扬声器", "Add language and speaker"))
            keyClick(Qt.Key_Return)
            compare(made.fake.extra_outputs, data.outputs)
            compare(list.row_count, data.outputs)
            const added = row(made, data.outputs - 1)
            compare(focused(), added.language_picker.combo)
            verify_shown(made, "after Add")
            verify_told(focused(), findChild(added.language_picker, "accessible"),
                        added.title_text + " · " + Tr.t("目标语言", "Target language"))
            keyClick(Qt.Key_Tab)
            compare(focused(), added.speaker_picker.combo, "Tab goes on to the new row's speaker list")
            verify_shown(made, "Tab after Add")
            keyClick(Qt.Key_Tab)
            compare(focused(), list.add_button, "then to Add")
            verify_shown(made, "Tab to Add")

            // Remove by Space: the first row's, then the last row's, then on down to none. The
            // focus goes to the Remove of the row that took the removed one's place, else of the
            // row before it; Tab goes on from there.
            let rows = list.row_count
            if (rows > 1) {
                tab_to(made, row(made, 0).remove_button)
                keyClick(Qt.Key_Space)
                rows -= 1
                compare(list.row_count, rows)
                compare(focused(), row(made, 0).remove_button, "the next row's Remove")
                verify_shown(made, "after Remove of the first row")
                verify_told(focused(), focused(), Tr.t("移除", "Remove"))
                keyClick(Qt.Key_Tab)
                compare(focused(), row(made, 0).language_picker.combo, "Tab goes on in that row")
                verify_shown(made, "Tab after Remove")
            }
            if (rows > 1) {
                tab_to(made, row(made, rows - 1).remove_button)
                keyClick(Qt.Key_Space)
                rows -= 1
                compare(list.row_count, rows)
                compare(focused(), row(made, rows - 1).remove_button, "the Remove of the row before")
                verify_shown(made, "after Remove of the last row")
            }
            while (rows > 1) {
                keyClick(Qt.Key_Space)
                rows -= 1
                compare(focused(), row(made, rows - 1).remove_button)
                verify_shown(made, "after Remove, " + rows + " left")
            }
            // The last row: the list goes with it, and the "Multiple outputs" button that brings
            // it back holds the focus.
            if (focused() !== row(made, 0).remove_button)
                tab_to(made, row(made, 0).remove_button)
            keyClick(Qt.Key_Space)
            compare(made.fake.venue_multi_output, false)
            compare(made.card.output_list, null)
            compare(focused(), made.card.multiple_button, "the multiple-outputs button")
            verify_shown(made, "after the last Remove")
            verify_told(focused(), focused(), Tr.t("一路输入 · 多路输出", "One input · Multiple outputs"))
            keyClick(Qt.Key_Tab)
            verify(focused() && focused() !== made.card.multiple_button, "Tab goes on from it")
            verify(!is_inside(findChild(made.shell, "rail_column"), focused()), "not back at the side bar")
        }

        // With no row left but the mode still on (settings saved that way), Remove of the last
        // row is impossible and Add is the list's one control: removing down to none keeps the
        // focus on Add.
        function test_remove_down_to_an_empty_list_keeps_add() {
            const made = make_page({width: 980, height: 760, outputs: 2, english: false})
            made.fake.keeps_mode_without_rows = true
            const list = made.card.output_list
            tab_to(made, row(made, 0).remove_button)
            keyClick(Qt.Key_Space)
            compare(list.row_count, 0)
            compare(focused(), list.add_button)
            verify_shown(made, "after the only row went")
        }

        // A refused Add (at the limit of outputs) leaves the focus on Add.
        function test_a_refused_edit_leaves_the_focus() {
            const made = make_page({width: 1280, height: 880, outputs: 2, english: false})
            made.fake.refuses_add = true
            const list = made.card.output_list
            tab_to(made, list.add_button)
            keyClick(Qt.Key_Return)
            compare(list.row_count, 1)
            compare(focused(), list.add_button)
        }

        function is_inside(parent_item, item) {
            for (let p = item; p; p = p.parent) {
                if (p === parent_item)
                    return true
            }
            return false
        }
    }
}

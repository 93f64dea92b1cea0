import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 500
    height: 400

    TestCase {
        name: "VenueOutputPicker"
        when: windowShown

        Component {
            id: picker_component
            VenueOutputPicker {
                x: 20
                y: 20
                width: 240
                height: 34
                entries: ["中文", "English", "日本語"]
                current_index: 1
                accessible_label: "Output 2 · Target language"
            }
        }

        function cleanup() {
            Tr.index = 0
        }

        // The open list of a toolkit combo box read as "dialog" to a screen reader (the toolkit
        // makes a dialog of every popup), and its entry in force did not say it was the chosen
        // one. The list reads as a list named as its picker, and the entry in force ends in
        // " · Selected" as the rows of the window's own lists do, in either language.
        function test_the_open_list_is_a_named_list_and_says_which_entry_is_in_force_data() {
            return [
                {tag: "Chinese", index: 0, selected: " · 已选择"},
                {tag: "English", index: 1, selected: " · Selected"}
            ]
        }
        function test_the_open_list_is_a_named_list_and_says_which_entry_is_in_force(data) {
            Tr.index = data.index
            const picker = createTemporaryObject(picker_component, scene)
            const combo = picker.combo
            combo.popup.open()
            tryCompare(combo.popup, "opened", true)
            // The picker's node owns the frame the list is shown in: assistive clients meet the
            // frame as a list named as the picker (the program's screen-reader test hears it).
            const frame = combo.popup.contentItem.parent
            compare(findChild(picker, "accessible").list_frame, frame)
            const list = combo.popup.contentItem
            tryVerify(() => list.itemAtIndex(2) !== null)
            const names = []
            for (let i = 0; i < 3; ++i)
                names.push(findChild(list.itemAtIndex(i), "accessible").name)
            compare(names, ["中文", "English" + data.selected, "日本語"])
            // A new choice moves the words with it.
            picker.current_index = 2
            compare(findChild(list.itemAtIndex(1), "accessible").name, "English")
            compare(findChild(list.itemAtIndex(2), "accessible").name, "日本語" + data.selected)
            combo.popup.close()
        }
    }
}

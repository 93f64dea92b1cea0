// The shared text input: a rounded box with a placeholder, an optional leading search glyph,
// an optional clear button, an optional error line under the box and a focus ring; single-line,
// multi-line or masked. The box sits at the top of the field, the error line 5 px under it.
import QtQuick
import Orvane.Ui
import "../private/text_offsets.js" as TextOffsets

Item {
    id: root

    // The edited text; hosts bind it both ways. Writing it does not fire `edited`.
    property string text: ""
    property string placeholder: ""
    property string accessible_label: ""
    // Non-empty: red border, the message under the box, 20 px more height.
    property string error_text: ""
    // Reserve 40 px at the right and show the clear button while there is text.
    property bool clearable: false
    property bool show_search_icon: false
    property bool multiline: false
    property bool password: false
    property bool read_only: false
    // Tab is taken by the field and reported through tab_pressed.
    property bool handle_tab: false

    readonly property bool masked: password && !multiline
    readonly property bool has_focus: input ? input.activeFocus : false
    readonly property real box_height: height - (error_text !== "" ? 20 : 0)
    readonly property real left_padding: show_search_icon ? 34 : 12
    readonly property real right_padding: clearable ? 40 : 12
    readonly property real vertical_padding: multiline ? 8 : 0
    // The input element (TextInput, or TextEdit while multiline).
    readonly property Item input: masked ? masked_loader.item : input_loader.item

    // Enter in a single-line field.
    signal accepted(string text)
    // The text changed by typing, pasting, the clear button or set_text.
    signal edited(string text)
    signal tab_pressed(bool shift)

    // Gives the input keyboard focus.
    function focus_input() {
        if (input)
            input.forceActiveFocus(Qt.OtherFocusReason)
    }

    function set_text(value) {
        root.text = value
        root.edited(value)
    }

    // Selects between two UTF-8 byte offsets of the text, each moved forward to a character
    // boundary and clamped; the cursor ends at `end`.
    function set_selection_offsets(start, end) {
        if (!input)
            return
        const from = TextOffsets.position_of_byte_offset(root.text, start)
        const to = TextOffsets.position_of_byte_offset(root.text, end)
        // select() leaves the cursor at its second argument.
        input.select(from, to)
    }

    function clear() {
        root.text = ""
        root.edited("")
        root.focus_input()
    }

    implicitWidth: 200
    implicitHeight: (multiline ? 96 : 38) + (error_text !== "" ? 20 : 0)

    FocusRing {
        objectName: "focus_ring"
        anchors.fill: undefined
        anchors.margins: 0
        x: -3
        y: -3
        width: root.width + 6
        height: root.box_height + 6
        visible: root.has_focus
    }

    Rectangle {
        id: box
        objectName: "box"
        width: root.width
        height: root.box_height
        radius: Theme.length_8
        color: Theme.surface_color
        border.width: 1
        border.color: root.error_text !== "" ? Theme.danger_color
                    : root.has_focus ? Theme.accent_color : Theme.border_color

        Text {
            objectName: "placeholder"
            x: root.left_padding
            y: root.vertical_padding
            width: Math.max(root.width - root.left_padding - root.right_padding, 0)
            height: Math.max(root.box_height - 2 * root.vertical_padding, 0)
            text: root.text === "" ? root.placeholder : ""
            color: Theme.muted_color
            font.pixelSize: Theme.length_14
            verticalAlignment: root.multiline ? Text.AlignTop : Text.AlignVCenter
            wrapMode: root.multiline ? Text.WordWrap : Text.NoWrap
            clip: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // The accessible node of a masked input: a named password field whose text is the
        // masked text the input shows, never the text itself (screen readers then leave typed
        // keys unspoken); it reads focused while the input holds the focus. The input inside it
        // takes no part in accessibility, so the toolkit's own focus notice names this node: one
        // notice as the input takes the focus. Its attached object carries the name alone: with
        // the text role there, Orca echoed some of the keys typed fast into the field once Tab
        // had moved the focus on. Draws nothing of its own.
        AccessibleItem {
            objectName: "masked_node"
            x: root.left_padding
            y: root.vertical_padding
            width: Math.max(root.width - root.left_padding - root.right_padding, 0)
            height: Math.max(root.box_height - 2 * root.vertical_padding, 0)
            visible: root.masked
            role: Accessible.EditableText
            name: root.accessible_label
            Accessible.name: name
            masked: true
            value: root.masked && root.input ? root.input.displayText : ""
            focus_item: root.masked ? root.input : null

            Loader {
                id: masked_loader
                anchors.fill: parent
                active: root.masked
                sourceComponent: masked_line
            }
        }

        Loader {
            id: input_loader
            x: root.left_padding
            y: root.vertical_padding
            width: Math.max(root.width - root.left_padding - root.right_padding, 0)
            height: Math.max(root.box_height - 2 * root.vertical_padding, 0)
            active: !root.masked
            sourceComponent: root.multiline ? multi_line : single_line
        }

        Loader {
            active: root.show_search_icon
            x: 12
            y: (root.box_height - 16) / 2
            sourceComponent: IconButton {
                objectName: "search_glyph"
                width: 16
                height: 16
                name: "search"
                color: Theme.muted_color
            }
        }

        Loader {
            active: root.clearable && root.text !== ""
            x: root.width - 34
            y: 4
            sourceComponent: Button {
                objectName: "clear_button"
                width: 30
                height: 30
                kind: "ghost"
                icon: "close"
                accessible_label: Tr.t("清除搜索", "Clear search")
                onClicked: root.clear()
            }
        }
    }

    Loader {
        active: root.error_text !== ""
        y: root.box_height + 5
        x: item ? (root.width - item.width) / 2 : 0
        sourceComponent: Text {
            objectName: "error_line"
            height: 15
            width: implicitWidth
            text: root.error_text
            color: Theme.danger_color
            font.pixelSize: Theme.length_12
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Copies edits into `text`; a change that came from `text` itself is not an edit.
    QtObject {
        id: sync
        property bool from_root: false
    }

    onTextChanged: {
        if (input && input.text !== root.text) {
            sync.from_root = true
            input.text = root.text
            sync.from_root = false
        }
    }

    Component {
        id: single_line
        TextInput {
            text: root.text
            color: Theme.text_color
            font.pixelSize: Theme.length_14
            verticalAlignment: TextInput.AlignVCenter
            readOnly: root.read_only
            selectByMouse: true
            clip: true
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: root.accessible_label
            Accessible.readOnly: root.read_only
            onTextChanged: root.take_edit(text)
            onAccepted: root.accepted(text)
            Keys.onPressed: (event) => root.take_tab(event)
        }
    }

    // The masked input, with no accessible properties: the toolkit would hand its clear text to
    // accessibility clients as the value, and name it in its focus notice beside the node above.
    Component {
        id: masked_line
        TextInput {
            text: root.text
            color: Theme.text_color
            font.pixelSize: Theme.length_14
            verticalAlignment: TextInput.AlignVCenter
            echoMode: TextInput.Password
            readOnly: root.read_only
            selectByMouse: true
            clip: true
            activeFocusOnTab: true
            onTextChanged: root.take_edit(text)
            onAccepted: root.accepted(text)
            Keys.onPressed: (event) => root.take_tab(event)
        }
    }

    Component {
        id: multi_line
        TextEdit {
            text: root.text
            color: Theme.text_color
            font.pixelSize: Theme.length_14
            verticalAlignment: TextEdit.AlignTop
            wrapMode: TextEdit.WordWrap
            readOnly: root.read_only
            selectByMouse: true
            clip: true
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: root.accessible_label
            Accessible.readOnly: root.read_only
            onTextChanged: root.take_edit(text)
            Keys.onPressed: (event) => root.take_tab(event)
        }
    }

    // An edit of the input's text, copied into `text` (not one that came from `text` itself).
    function take_edit(value) {
        if (!sync.from_root && value !== root.text) {
            root.text = value
            root.edited(value)
        }
    }

    function take_tab(event) {
        if (root.handle_tab && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)) {
            event.accepted = true
            root.tab_pressed(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0)
        } else {
            event.accepted = false
        }
    }
}

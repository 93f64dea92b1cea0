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

    readonly property bool has_focus: input_loader.item ? input_loader.item.activeFocus : false
    readonly property real box_height: height - (error_text !== "" ? 20 : 0)
    readonly property real left_padding: show_search_icon ? 34 : 12
    readonly property real right_padding: clearable ? 40 : 12
    readonly property real vertical_padding: multiline ? 8 : 0
    // The input element (TextInput, or TextEdit while multiline).
    readonly property Item input: input_loader.item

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
        // keys unspoken); it reads focused while the input holds the focus. Below the input,
        // drawing nothing.
        AccessibleItem {
            objectName: "masked_node"
            x: input_loader.x
            y: input_loader.y
            width: input_loader.width
            height: input_loader.height
            visible: root.password && !root.multiline
            role: Accessible.EditableText
            Accessible.role: role
            name: root.accessible_label
            masked: true
            value: root.input && root.password ? root.input.displayText : ""
            focus_item: root.password && !root.multiline ? root.input : null
        }

        Loader {
            id: input_loader
            x: root.left_padding
            y: root.vertical_padding
            width: Math.max(root.width - root.left_padding - root.right_padding, 0)
            height: Math.max(root.box_height - 2 * root.vertical_padding, 0)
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
            echoMode: root.password ? TextInput.Password : TextInput.Normal
            readOnly: root.read_only
            selectByMouse: true
            clip: true
            activeFocusOnTab: true
            // A masked input is reported through the node above: the toolkit would hand
            // its clear text to accessibility clients as the value.
            Accessible.role: Accessible.EditableText
            Accessible.name: root.accessible_label
            Accessible.readOnly: root.read_only
            Accessible.ignored: root.password
            onTextChanged: {
                if (!sync.from_root && text !== root.text) {
                    root.text = text
                    root.edited(text)
                }
            }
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
            onTextChanged: {
                if (!sync.from_root && text !== root.text) {
                    root.text = text
                    root.edited(text)
                }
            }
            Keys.onPressed: (event) => root.take_tab(event)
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

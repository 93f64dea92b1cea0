// One language box of a Qwen route: a caption over a toolkit combo box listing the input or
// the spoken-output languages. A pick that differs from the route's current entry is reported
// to the editor; afterwards the box shows the current entry again, which is the new one once
// the application has accepted the pick.
import QtQuick
import QtQuick.Controls as Controls
import Orvane.Ui
import "service_page_rules.js" as Rules

Item {
    id: root

    property int route: 0
    // 0 input language, 1 spoken output.
    property int side: 0
    property var editor: null

    readonly property int slot: 2 * route + side
    readonly property int selected_index: {
        const value = editor ? Rules.entry(editor.route_language_indices, slot) : undefined
        return value === undefined ? 0 : Math.trunc(Number(value))
    }
    readonly property var names: !editor ? [] : side === 0 ? editor.route_input_language_names
                                                          : editor.route_output_language_names
    readonly property string picker_label: (route === 0 ? (side === 0 ? Tr.t("我说", "I speak") : Tr.t("对方听", "They hear"))
                                                       : (side === 0 ? Tr.t("对方说", "They speak") : Tr.t("我听", "I hear")))
                                           + " · " + (side === 0 ? Tr.t("输入语言", "Input language") : Tr.t("译声语言", "Spoken output"))
    readonly property alias combo_box: combo

    function pick(index) {
        if (index !== root.selected_index && root.editor)
            root.editor.route_language_picked(root.slot, index)
        combo.currentIndex = root.selected_index
    }

    implicitHeight: caption.implicitHeight + 6 + combo.height
    height: implicitHeight

    function show_selected() {
        combo.currentIndex = root.selected_index
    }
    // A new list of entries resets the box, so the route's entry is shown again right after.
    function show_names() {
        combo.model = root.names
        show_selected()
    }

    onSelected_indexChanged: show_selected()
    onNamesChanged: show_names()

    BodyText {
        id: caption
        objectName: "caption"
        width: root.width
        height: implicitHeight
        text: root.side === 0 ? Tr.t("输入语言（60种）", "Input language (60)") : Tr.t("译声语言（29种）", "Spoken output (29)")
        font_size: Theme.length_12
        color: Theme.muted_color
    }

    Controls.ComboBox {
        id: combo
        objectName: "route_combo_" + root.slot
        y: caption.implicitHeight + 6
        width: Math.max(root.width, 0)
        height: Math.max(32, implicitHeight)
        enabled: !root.editor || root.editor.route_pickers_enabled
        font.pixelSize: 13
        Accessible.ignored: true
        // The toolkit's box in the program's theme, here only.
        palette.button: Theme.surface_color
        palette.buttonText: Theme.text_color
        palette.window: Theme.surface_color
        palette.windowText: Theme.text_color
        palette.base: Theme.surface_color
        palette.text: Theme.text_color
        palette.light: Theme.surface_hover_color
        palette.midlight: Theme.surface_hover_color
        palette.mid: Theme.border_color
        palette.dark: Theme.border_color
        palette.highlight: Theme.accent_color
        palette.highlightedText: Theme.on_accent_color
        onActivated: (index) => root.pick(index)
        Component.onCompleted: root.show_names()
        delegate: ComboListRow {
            combo_box: combo
            picker: picker_node
        }
    }

    AccessibleItem {
        id: picker_node
        objectName: "accessible"
        x: combo.x
        y: combo.y
        width: combo.width
        height: combo.height
        role: Accessible.ComboBox
        Accessible.role: role
        enabled: combo.enabled
        name: root.picker_label
        value: combo.currentText
        expandable: true
        expanded: combo.popup.visible
        expand_action: true
        // The combo box holds the keyboard focus; this node is the one told as it arrives.
        focus_item: combo
        // The open list reads as this picker's list, not as a dialog.
        list_frame: combo.popup.contentItem ? combo.popup.contentItem.parent : null
        onExpand_requested: combo.popup.open()
    }
}

// The one push-button: a rounded box with a one-line label, or a glyph with an optional label.
// `kind` picks the look: "primary", "secondary", "ghost", "dark", "danger", "danger-ghost" or
// "link"; any other value looks like "ghost". Fires `clicked` on a click, on Space or Return
// while focused and on the accessible default action, each only while enabled.
import QtQuick
import Orvane.Ui
import "../private" as Private
import "../private/keys.js" as KeyRules

// The root is the Button's accessible node, so assistive clients read its enabled state.
AccessibleItem {
    id: root

    property string text: ""
    property string kind: ""
    // A glyph name of IconButton; empty for a text-only Button.
    property string icon: ""
    // The accessible name where the host gives one; otherwise `text`.
    property string accessible_label: ""
    // A press moves keyboard focus to the Button (off: focus comes by Tab only).
    property bool focus_on_click: false
    // The label's pixel size and weight, and the glyph row's side padding and gap: a plain
    // label is 13 px; beside a glyph both follow the Button's height: 14 px with 16 px at each
    // end of the row from 36 px up, 13 px with 12 px at 30 px, 12 px with 12 px below (no
    // padding around a glyph alone), and 8 px between glyph and label.
    property real label_size: icon === "" ? 13 : height >= 36 ? 14 : height >= 30 ? 13 : 12
    property int label_weight: Font.Medium
    property real glyph_padding: height >= 36 ? 16 : 12
    property real glyph_spacing: 8
    property real corner_radius: Theme.length_8
    // Drawn at full opacity while disabled, on the hover tint with muted content (a start
    // control that is shown but cannot act yet).
    property bool forced_opaque: false
    // A right-pointing arrow 34 px before the right edge; the text-only label then starts 16 px
    // from the left and leaves the last 44 px to the arrow.
    property bool trailing_arrow: false
    // A text-only label that starts 10 px from the left instead of being centred.
    property bool label_left: false

    signal clicked()

    readonly property bool pressed: touch.pressed
    readonly property bool hovered: touch.containsMouse
    // The fill by kind and pointer state, and the label and glyph colour (the dimming alone
    // marks a disabled Button). Each binding sits on the element it colours, so a theme switch
    // evaluates it once.
    readonly property alias fill_color: background.color
    readonly property alias label_color: label.color
    // Space and Return activate the focused Button (off: only the pointer and accessibility do).
    property bool key_activation: true

    function activate() {
        if (root.enabled)
            root.clicked()
    }

    // A glyph with a label fills exactly at padding + 18 + gap + label + padding.
    implicitWidth: icon === "" ? label.implicitWidth + 24
                 : text === "" ? 18 : label.implicitWidth + 18 + glyph_spacing + 2 * glyph_padding
    implicitHeight: 30
    activeFocusOnTab: true

    role: Accessible.Button
    name: root.accessible_label !== "" ? root.accessible_label : root.text
    press_action: true
    focus_item: root
    onPress_requested: root.activate()
    Accessible.role: role
    Accessible.name: name
    Accessible.onPressAction: root.activate()

    Keys.onPressed: (event) => {
        if (root.key_activation && KeyRules.is_activation(event)) {
            event.accepted = true
            root.activate()
        } else {
            event.accepted = false
        }
    }

    // The dimming layer: everything of the Button is drawn at 45 % while disabled.
    Item {
        anchors.fill: parent
        opacity: root.enabled || root.forced_opaque ? 1 : 0.45

        Loader {
            anchors.fill: parent
            active: root.kind === "primary"
            sourceComponent: Private.Shadow {
                corner_radius: root.corner_radius
                blur: 8
                offset_y: 2
            }
        }

        Rectangle {
            id: background
            objectName: "background"
            anchors.fill: parent
            radius: root.corner_radius
            color: {
                if (!root.enabled && root.forced_opaque)
                    return Theme.hover_overlay_color
                // The kinds without a pressed colour light up under the pointer alone: while
                // pressed it is over them, and a press dragged off shows the resting fill.
                const light_up = root.enabled && root.hovered
                switch (root.kind) {
                case "primary":
                    return !root.enabled ? Theme.accent_color
                         : root.pressed ? Theme.accent_pressed_color
                         : root.hovered ? Theme.accent_hover_color : Theme.accent_color
                case "dark":
                    return light_up ? Theme.inverse_hover_color : Theme.text_color
                case "danger":
                    return light_up ? Theme.danger_hover_color : Theme.danger_color
                case "secondary":
                    return light_up ? Theme.surface_hover_color : Theme.surface_color
                case "link":
                    return light_up ? Theme.link_hover_color : Theme.transparent_color
                default:
                    return !root.enabled ? Theme.transparent_color
                         : root.pressed ? Theme.pressed_overlay_color
                         : root.hovered ? Theme.hover_overlay_color : Theme.transparent_color
                }
            }
            border.width: root.kind === "secondary" ? 1 : 0
            // Only outlined Buttons read the border colour, so a theme switch skips the others.
            border.color: root.kind === "secondary" ? Theme.border_color : Theme.transparent_color

            Loader {
                anchors.fill: parent
                active: root.activeFocus
                sourceComponent: FocusRing {
                    objectName: "focus_ring"
                }
            }

            Text {
                id: label
                objectName: "label"
                visible: root.icon === ""
                x: root.trailing_arrow ? 16 : root.label_left ? 10 : 0
                y: (parent.height - height) / 2
                width: parent.width - (root.trailing_arrow ? 60 : root.label_left ? 10 : 0)
                text: root.text
                color: {
                    if (!root.enabled && root.forced_opaque)
                        return Theme.muted_color
                    switch (root.kind) {
                    case "primary":
                        return Theme.on_accent_color
                    case "danger":
                    case "dark":
                        return Theme.on_strong_color
                    case "danger-ghost":
                        return Theme.danger_color
                    case "link":
                        return Theme.accent_color
                    default:
                        return Theme.text_color
                    }
                }
                font.pixelSize: root.label_size
                font.weight: root.label_weight
                horizontalAlignment: root.label_left ? Text.AlignLeft : Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Loader {
                active: root.trailing_arrow
                x: parent.width - 34
                y: (parent.height - 18) / 2
                width: 18
                height: 18
                sourceComponent: Private.Glyph {
                    objectName: "trailing_arrow"
                    path_data: "M5 12H19M13 6L19 12L13 18"
                    stroke_width: 1.5
                    color: root.label_color
                }
            }

            Loader {
                id: glyph_row
                active: root.icon !== ""
                anchors.fill: parent
                sourceComponent: Item {
                    id: glyph_box
                    // The label's width is its text's, rounded up to a whole pixel, so glyph and
                    // label are centred on the pixel grid's half steps at worst.
                    readonly property real label_width: root.text === "" ? 0 : Math.ceil(glyph_label.implicitWidth)
                    readonly property real padding: root.text === "" ? 0 : root.glyph_padding
                    readonly property real content_width: root.text === "" ? 18 : 18 + root.glyph_spacing + label_width
                    // Glyph and label are centred while they fit between the paddings. A narrower
                    // Button squeezes them: the glyph keeps its 18 px after the left padding and
                    // the label gets what is left (nothing spills past the left edge).
                    readonly property bool fits: width - 2 * padding >= content_width

                    Row {
                        id: row
                        x: glyph_box.fits ? (glyph_box.width - glyph_box.content_width) / 2 : glyph_box.padding
                        height: parent.height
                        spacing: root.glyph_spacing
                        Item {
                            width: 18
                            height: row.height
                            IconButton {
                                objectName: "glyph"
                                y: (parent.height - height) / 2
                                name: root.icon
                                color: root.label_color
                            }
                        }
                        // The label beside the glyph, read out as a text of its own like the
                        // plain label.
                        Text {
                            id: glyph_label
                            objectName: "glyph_label"
                            visible: root.text !== ""
                            width: glyph_box.fits ? glyph_box.label_width
                                                  : Math.max(glyph_box.width - 2 * glyph_box.padding - 18 - root.glyph_spacing, 0)
                            height: row.height
                            text: root.text
                            color: root.label_color
                            font.pixelSize: root.label_size
                            font.weight: root.label_weight
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            MouseArea {
                id: touch
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                onPressed: {
                    if (root.focus_on_click)
                        root.forceActiveFocus(Qt.MouseFocusReason)
                }
                onClicked: root.activate()
            }
        }
    }
}

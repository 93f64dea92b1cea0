// A button of the signed-out landing page: a rounded face in the landing's fixed light palette
// holding one centred row of optional cells (a leading glyph, a leading letter, the label, a
// trailing glyph), a 3 px ring 7 px outside the face while it has keyboard focus, and the
// whole button drawn at 0.55 while disabled. A click focuses the face, then acts; Space, Return
// and keypad Enter act while it is focused and enabled, as on every other clickable widget; the
// accessible press acts only while enabled.
import QtQuick
import Orvane.Ui
import "../private/keys.js" as KeyRules

Item {
    id: root

    // Cells of the content row; an empty one takes no cell and no spacing.
    property string icon: ""
    property string mark: ""
    property string label: ""
    property string trailing_icon: ""
    property real spacing: 8
    property real label_size: 16
    property bool label_strong: false
    property color label_color: Theme.landing_text_color
    property color icon_color: Theme.landing_text_color
    // The accessible name; the label unless the host gives another.
    property string accessible_label: label
    // The face by pointer state, and its border.
    property color idle_color: Theme.transparent_color
    property color hover_color: Theme.landing_hover_color
    property int border_width: 0
    property color border_color: Theme.landing_field_border_color
    readonly property bool hovered: pointer.containsMouse
    readonly property alias face: face

    signal activated()

    // The guarded action: assistive tools and callers that bypass the pointer come here.
    function activate() {
        if (root.enabled)
            root.activated()
    }

    opacity: enabled ? 1 : 0.55

    Rectangle {
        id: face
        objectName: "face"
        width: root.width
        height: root.height
        radius: 8
        color: root.hovered ? root.hover_color : root.idle_color
        border.width: root.border_width
        border.color: root.border_color
        activeFocusOnTab: true

        Accessible.role: Accessible.Button
        Accessible.name: root.accessible_label
        Accessible.onPressAction: root.activate()

        Keys.onPressed: (event) => {
            if (root.enabled && KeyRules.is_activation(event)) {
                event.accepted = true
                root.activated()
            } else {
                event.accepted = false
            }
        }

        Row {
            objectName: "content_row"
            anchors.horizontalCenter: parent.horizontalCenter
            height: parent.height
            spacing: root.spacing

            Loader {
                active: root.icon !== ""
                visible: active
                sourceComponent: icon_cell
                property string glyph: root.icon
            }
            Loader {
                active: root.mark !== ""
                visible: active
                sourceComponent: ConversationText {
                    objectName: "mark"
                    height: face.height
                    text: root.mark
                    font_size: 20
                    strong: true
                    vertical_alignment: Text.AlignVCenter
                }
            }
            Loader {
                active: root.label !== ""
                visible: active
                sourceComponent: ConversationText {
                    objectName: "label"
                    height: face.height
                    text: root.label
                    font_size: root.label_size
                    strong: root.label_strong
                    color: root.label_color
                    vertical_alignment: Text.AlignVCenter
                }
            }
            Loader {
                active: root.trailing_icon !== ""
                visible: active
                sourceComponent: icon_cell
                property string glyph: root.trailing_icon
            }
        }

        Component {
            id: icon_cell
            Item {
                id: cell
                // The glyph name of the slot (the Loader) holding this cell.
                readonly property string glyph: parent ? parent.glyph : ""
                width: 20
                height: face.height
                LandingIcon {
                    objectName: "icon"
                    y: (cell.height - 20) / 2
                    icon: cell.glyph
                    color: root.icon_color
                }
            }
        }

        Rectangle {
            objectName: "focus_ring"
            x: -7
            y: -7
            width: face.width + 14
            height: face.height + 14
            radius: 12
            visible: face.activeFocus
            color: Theme.transparent_color
            border.width: 3
            border.color: Theme.landing_accent_color
        }

        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                face.forceActiveFocus()
                root.activated()
            }
        }
    }
}

// The horizontal volume slider: a track, the filled part up to the thumb and a 20 × 20 thumb
// (a ring with a dot). A drag or an arrow key moves `value` within minimum..maximum and reports
// each new value through `changed`, then the final one through `released` when the drag or the
// key press ends. Pointer and keys are taken only while enabled. Assistive technology sees a
// slider with its value, range and step, can step it, can set a value (taken as a drag there),
// and can ask for a typed value, which is passed on unchecked as `set_value_requested` (the host
// decides what the text means).
import QtQuick
import Orvane.Ui

Item {
    id: root

    property real minimum: 0
    property real maximum: 100
    property real step: 1
    property real value: 0
    property string accessible_label: ""

    signal changed(real value)
    signal released(real value)
    signal set_value_requested(string text)

    // The toolkit's accessible value interface reads these names.
    readonly property real minimumValue: minimum
    readonly property real maximumValue: maximum
    readonly property real stepSize: step

    readonly property real thumb_size: 20
    readonly property real fraction: maximum > minimum ? (Math.min(Math.max(value, minimum), maximum) - minimum)
                                                         / (maximum - minimum) : 0
    readonly property real thumb_x: fraction * Math.max(width - thumb_size, 0)
    readonly property bool dragging: touch.pressed

    // Sets the value the user chose (clamped); true when it moved by more than a rounding step.
    function set_value(new_value) {
        const clamped = Math.min(Math.max(new_value, root.minimum), root.maximum)
        if (Math.abs(clamped - root.value) < 0.000001)
            return false
        root.value = clamped
        return true
    }
    function move_to(new_value) {
        if (root.set_value(new_value))
            root.changed(root.value)
    }
    function value_at(pointer_x) {
        const span = Math.max(root.width - root.thumb_size, 1)
        const fraction = Math.min(Math.max((pointer_x - root.thumb_size / 2) / span, 0), 1)
        return root.minimum + fraction * (root.maximum - root.minimum)
    }
    // Assistive technology set the value through the slider's value interface: taken as a drag
    // to there and its release.
    function take_accessible_value(new_value) {
        if (!root.enabled)
            return
        root.move_to(Number(new_value))
        root.released(root.value)
    }
    // Assistive technology typed a value.
    function request_value(text) {
        root.set_value_requested(String(text))
    }
    function step_by(direction) {
        if (!root.enabled)
            return
        root.move_to(root.value + direction * root.step)
        root.released(root.value)
    }

    implicitWidth: 160
    implicitHeight: 20
    height: 20
    activeFocusOnTab: true

    // Reported with the slider's role.
    readonly property int orientation: Qt.Horizontal
    Accessible.role: Accessible.Slider
    Accessible.name: root.accessible_label
    Accessible.onIncreaseAction: root.step_by(1)
    Accessible.onDecreaseAction: root.step_by(-1)

    Keys.onPressed: (event) => {
        const up = event.key === Qt.Key_Right || event.key === Qt.Key_Up
        const down = event.key === Qt.Key_Left || event.key === Qt.Key_Down
        if (!up && !down) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (root.enabled)
            root.move_to(root.value + (up ? root.step : -root.step))
    }
    Keys.onReleased: (event) => {
        const arrow = event.key === Qt.Key_Right || event.key === Qt.Key_Up || event.key === Qt.Key_Left
                      || event.key === Qt.Key_Down
        if (!arrow || event.isAutoRepeat) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (root.enabled)
            root.released(root.value)
    }

    Rectangle {
        objectName: "track"
        x: root.thumb_size / 2
        y: (root.height - height) / 2
        width: Math.max(root.width - root.thumb_size, 0)
        height: 4
        radius: 2
        color: Theme.border_color
    }
    Rectangle {
        objectName: "fill"
        x: root.thumb_size / 2
        y: (root.height - height) / 2
        width: root.thumb_x
        height: 4
        radius: 2
        color: root.enabled ? Theme.accent_color : Theme.muted_color
    }

    Item {
        id: thumb
        objectName: "thumb"
        x: root.thumb_x
        width: root.thumb_size
        height: root.thumb_size

        Loader {
            anchors.fill: parent
            active: root.activeFocus
            sourceComponent: FocusRing {}
        }
        Rectangle {
            objectName: "ring"
            x: -0.5
            y: -0.5
            width: 21
            height: 21
            radius: 10.5
            color: Theme.surface_color
            border.width: 1
            border.color: Theme.border_color
        }
        Rectangle {
            objectName: "dot"
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: root.enabled ? Theme.accent_color : Theme.muted_color
        }
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        onPressed: (mouse) => root.move_to(root.value_at(mouse.x))
        onPositionChanged: (mouse) => {
            if (pressed)
                root.move_to(root.value_at(mouse.x))
        }
        onReleased: root.released(root.value)
    }
}

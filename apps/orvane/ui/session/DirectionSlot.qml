// One field of the direction selector: slot 0 "I speak", 1 "They hear", 2 "They speak", 3 "I
// hear", with an arrow before the odd slots and a divider before slot 2. Even slots name a
// spoken language, odd slots a heard one, each the row of the Qwen name list that the window's
// route indices give. Reports its field's centre x, top + 18 and width whenever the field moves
// or resizes.
import QtQuick
import Orvane.Ui
import "../private/anchors.js" as Anchors

Item {
    id: root

    property var window: null
    property int slot: 0
    property bool fields_enabled: true
    property bool expanded: false

    signal clicked()
    signal anchor_changed(real x, real y, real width)

    readonly property var captions: [Tr.t("我说", "I speak"), Tr.t("对方听", "They hear"),
                                     Tr.t("对方说", "They speak"), Tr.t("我听", "I hear")]
    readonly property string caption: slot >= 0 && slot < 4 ? captions[slot] : ""
    readonly property string value: {
        const w = root.window
        if (!w)
            return ""
        const indices = w.qwen_route_indices ? w.qwen_route_indices.values : []
        const row = root.slot < indices.length ? Math.trunc(Number(indices[root.slot])) : 0
        const list = root.slot % 2 === 0 ? w.qwen_source_language_names : w.qwen_target_language_names
        const names = list ? list.values : []
        return row >= 0 && row < names.length ? String(names[row]) : ""
    }
    readonly property point field_origin: Anchors.window_origin(field)
    readonly property var anchor: ({x: field_origin.x + field.width / 2, y: field_origin.y + 18, width: field.width})

    implicitWidth: cells.implicitWidth
    implicitHeight: 36
    width: implicitWidth
    height: 36

    onAnchorChanged: root.anchor_changed(anchor.x, anchor.y, anchor.width)
    Component.onCompleted: root.anchor_changed(anchor.x, anchor.y, anchor.width)

    Row {
        id: cells
        height: 36
        spacing: 2

        Item {
            objectName: "DirectionGroupDivider"
            visible: root.slot === 2
            width: 13
            height: 36
            Rectangle {
                x: 6
                y: 10
                width: 1
                height: 16
                color: Theme.border_color
            }
        }

        Text {
            objectName: "DirectionArrow"
            visible: root.slot % 2 === 1
            width: 20
            height: 36
            text: "→"
            color: Theme.muted_color
            font.pixelSize: Theme.length_16
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }

        DirectionLabel {
            id: field
            objectName: "field"
            width: preferred_width
            enabled: root.fields_enabled
            caption: root.caption
            value: root.value
            expanded: root.expanded && root.fields_enabled
            spacing: 4
            horizontal_padding: 2
            align_start: true
            onClicked: root.clicked()
        }
    }
}

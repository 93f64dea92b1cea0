// The two voice rows of the Audio settings page, Qwen above Doubao. Each box shows the saved
// voice and asks for the shared voice list (`toggle_list`); while `enabled` is false (a
// translation runs) neither box reacts. Tab runs Qwen box → Doubao box → out of the block
// forward; Shift+Tab runs back and leaves the block from the Qwen box (`focus_out`).
import QtQuick
import Orvane.Ui

Item {
    id: root

    property string qwen_value: ""
    property string doubao_value: ""
    property bool qwen_live_clone: false
    property bool doubao_live_clone: false
    // The voice list is open for one of the boxes (1 Qwen, 2 Doubao; 0 none).
    property int open_for: 0

    // Opening or closing the list from a box: `doubao` tells which.
    signal toggle_list(bool doubao)
    // A box moved, changed its height or was created: its field in window coordinates (x, y,
    // 260, its height).
    signal anchor_reported(var anchor, bool doubao)
    signal focus_out(bool backward)

    readonly property real content_height: qwen.row_height + doubao.row_height
    readonly property alias qwen_field: qwen
    readonly property alias doubao_field: doubao

    function focus_box(doubao_box) {
        (doubao_box ? doubao : qwen).focus_field()
    }

    implicitHeight: content_height
    height: content_height

    function report_anchors() {
        report(qwen, false)
        report(doubao, true)
    }

    // The box as it is drawn: a value that wraps to three lines makes it taller than 38 px,
    // and the list opens below its bottom edge.
    function report(field, doubao_box) {
        // Mapped now: the page may have scrolled since the field's own position last changed.
        const at = field.mapToItem(null, field.width - 260, field.field_y)
        root.anchor_reported({x: at.x, y: at.y, width: 260, height: field.field_height}, doubao_box)
    }

    PickerField {
        id: qwen
        objectName: "qwen_voice"
        width: root.width
        enabled: root.enabled
        label: Tr.t("千问音色", "Qwen voice")
        hint: root.qwen_live_clone ? Tr.t("按每路输入实时克隆说话人音色，无需预先创建", "Clone each input speaker in real time; no pre-created voice is needed")
                                   : Tr.t("切换后请重新开始翻译；两路译声使用同一音色", "Restart translation after switching; both directions share one voice")
        value_text: root.qwen_value
        open: root.open_for === 1
        onOpen_requested: root.toggle_list(false)
        onTab_pressed: (shift) => {
            if (shift)
                root.focus_out(true)
            else
                doubao.focus_field()
        }
        onField_positionChanged: root.report(qwen, false)
        onField_heightChanged: root.report(qwen, false)
        Component.onCompleted: root.report(qwen, false)
    }

    PickerField {
        id: doubao
        objectName: "doubao_voice"
        y: qwen.row_height
        width: root.width
        enabled: root.enabled
        label: Tr.t("豆包音色", "Doubao voice")
        hint: root.doubao_live_clone ? Tr.t("按每路输入实时克隆说话人音色，无需预先创建", "Clone each input speaker in real time; no pre-created voice is needed")
                                     : Tr.t("固定音色用于中文或英语译声；两路译声使用同一音色", "Fixed voices support Chinese or English; both directions use the same voice")
        value_text: root.doubao_value
        open: root.open_for === 2
        onOpen_requested: root.toggle_list(true)
        onTab_pressed: (shift) => {
            if (shift)
                qwen.focus_field()
            else
                root.focus_out(false)
        }
        onField_positionChanged: root.report(doubao, true)
        onField_heightChanged: root.report(doubao, true)
        Component.onCompleted: root.report(doubao, true)
    }
}

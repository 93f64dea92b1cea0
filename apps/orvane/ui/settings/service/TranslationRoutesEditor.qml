// The Qwen routes of the Service page: "I speak → They hear" and "They speak → I hear", each
// with its input language and its spoken-output language, and a note that the two routes are
// set independently. A pick that differs from the current entry goes to the application as
// `select_qwen_meeting_language(slot, index)` (slot = 2 × route + side); the boxes show
// whatever the application then publishes in `qwen_route_indices`.
import QtQuick
import Orvane.Ui

Item {
    id: root

    property var window: null

    readonly property var w: window
    readonly property bool route_pickers_enabled: !w || !w.translating
    readonly property var route_language_indices: w ? w.qwen_route_indices : null
    readonly property var route_input_language_names: w && w.qwen_source_language_names ? w.qwen_source_language_names.values : []
    readonly property var route_output_language_names: w && w.qwen_target_language_names ? w.qwen_target_language_names.values : []
    readonly property real route_title_width: Math.max(first_title.implicitWidth, second_title.implicitWidth, 52)

    function route_language_picked(slot, index) {
        if (w)
            w.select_qwen_meeting_language(slot, index)
    }

    implicitHeight: stack.implicitHeight
    height: implicitHeight

    // Measured for the title column, never shown.
    Text {
        id: first_title
        visible: false
        text: Tr.t("我说 → 对方听", "I speak → They hear")
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    Text {
        id: second_title
        visible: false
        text: Tr.t("对方说 → 我听", "They speak → I hear")
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    Column {
        id: stack
        width: root.width
        spacing: 12

        Repeater {
            model: [0, 1]
            TranslationRouteRow {
                required property int modelData
                width: stack.width
                route: modelData
                editor: root
            }
        }

        BodyText {
            objectName: "routes_note"
            width: stack.width
            height: implicitHeight
            text: Tr.t("两条链路独立配置，互不反转。千问自动识别实际输入语言，所选输入用于链路和字幕标记。",
                       "Configure both routes independently; neither reverses the other. Qwen auto-detects actual input; the selected input labels the route and captions.")
            font_size: Theme.length_12
            wrap: Text.WordWrap
            color: Theme.muted_color
        }
    }
}

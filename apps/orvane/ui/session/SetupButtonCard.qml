// One of the ready content's set-up buttons, by `kind`, each a link-look `Button`:
// "check_audio" (36 high, "Check Windows audio settings", disabled while an audio set-up
// runs), "setup_tips" (30 high, starts the configuration guide), "hifi_suggestion" (36 high,
// opens the Hi-Fi Cable guide at its suggestion step) and "configuration_reference" (24 high,
// "View setup example" until start-up has run, "Configuration reference" after; opens the
// meeting-app set-up example). Each reports where it is for the guides.
import QtQuick
import Orvane.Ui
import "../private/anchors.js" as Anchors
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    property var window: null
    property string kind: ""

    readonly property bool english: window ? window.english_ui : false
    // The element a guide highlights, in window coordinates. It follows every move of the
    // button or of any parent: a scroll, a resize, a language switch that moves the button.
    readonly property point anchor_position: Anchors.window_origin(button)
    readonly property real anchor_height: button.height
    readonly property real anchor_width: button.width
    readonly property alias button: button

    readonly property string text: kind === "check_audio" ? (english ? "Check Windows audio settings" : "检查 Windows 声音设置")
        : kind === "setup_tips" ? (english ? "Setup tips" : "配置说明")
        : kind === "hifi_suggestion" ? (english ? "For a better experience, install Hi-Fi Cable (optional)"
                                                : "为了更好的体验，建议安装 Hi-Fi Cable（可跳过）")
        : kind === "configuration_reference"
          ? (window && window.windows_platform ? Tr.t("配置参考", "Configuration reference")
                                               : Tr.t("查看配置示例", "View setup example"))
          : ""
    // Full-width rows of the column.
    readonly property bool full_width: kind === "check_audio" || kind === "hifi_suggestion"

    implicitHeight: kind === "configuration_reference" ? Rules.tip_button_height : kind === "setup_tips" ? 30 : 36
    height: implicitHeight

    function activate() {
        const w = root.window
        if (!w)
            return
        if (kind === "check_audio")
            w.open_sound_control_panel()
        else if (kind === "setup_tips")
            w.start_configuration_guide()
        else if (kind === "hifi_suggestion")
            w.open_hifi_cable_guide(3)
        else if (kind === "configuration_reference")
            w.meeting_setup_example_open = true
    }

    Button {
        id: button
        objectName: "button"
        kind: "link"
        // The Hi-Fi Cable guide and the set-up example are dialogs of the window, the tour of
        // "Setup tips" a child of its own (it points at the page and leaves the keyboard where
        // it is).
        opens: root.kind !== "check_audio"
        text: root.text
        label_size: root.kind === "configuration_reference" ? 12 : root.full_width ? 14 : 13
        // The two full-width rows read from the left; the compact ones stay centred. The tips
        // button spans the cell the title row leaves it (at least 64), its text centred there.
        label_left: root.full_width
        x: root.kind === "configuration_reference" ? root.width - width : 0
        width: root.full_width ? Math.max(root.width, 80)
             : root.kind === "configuration_reference" ? Rules.tip_button_width(root.english) : root.width
        height: root.height
        enabled: root.kind !== "check_audio" || !(root.window && root.window.audio_setup_busy)
        onClicked: root.activate()
    }
}

// The scrolling content of the Hi-Fi Cable guide for one step: the illustration with its
// caption beside the step title, the instructions, the route note (install step), the step
// action button and the "Windows Sound settings" button (install step with a line-test
// message), then the licensing note. Texts follow `english`; the guide wires the buttons.
import QtQuick
import Orvane.Ui

Column {
    id: root

    // 0: download; any other value: install.
    property int step: 0
    property bool english: false
    property bool busy: false
    property bool detecting: false
    property string test_result_text: ""
    // Width of the content column (the scroll view's content width).
    property real content_width: 0

    signal step_action()
    signal sound_settings()

    readonly property bool install_step: step !== 0
    readonly property real illustration_width: Math.min(content_width * 0.44, 340)
    readonly property real illustration_height: install_step ? 230 : 330
    readonly property bool step_action_enabled: !install_step || !busy
    readonly property bool sound_settings_shown: install_step && test_result_text !== ""
    readonly property alias step_action_button: action_button
    readonly property alias sound_settings_button: sound_button

    function t(chinese, english_text) {
        return root.english ? english_text : chinese
    }

    readonly property string step_title: install_step ? t("安装完成后重启 Windows", "Install, then restart Windows")
                                                      : t("从 VB-Audio 官网下载", "Download from VB-Audio")
    readonly property string instructions: install_step
        ? (english ? "1. Open the extracted folder.\n"
                     + "2. Run HiFiCableAsioBridgeSetup.exe as administrator.\n"
                     + "3. Choose Install. If you see Remove, close it and reuse the installed driver.\n"
                     + "4. Save your work, restart Windows, then reopen Orvane."
                   : "1. 打开解压后的文件夹。\n"
                     + "2. 以管理员身份运行 HiFiCableAsioBridgeSetup.exe。\n"
                     + "3. 首次安装选择 Install；如果显示 Remove，请关闭并复用已有驱动。\n"
                     + "4. 保存工作并重启 Windows，然后重新打开 Orvane。")
        : t("从官网 Hi-Fi Cable & ASIO Bridge 区域下载 Windows ZIP 并解压。Orvane 不会捆绑或自动安装这个可选驱动。",
            "Download and extract the Windows ZIP from the Hi-Fi Cable & ASIO Bridge section. Orvane does not bundle or install this optional driver.")
    readonly property string caption: install_step
        ? t("Remove 表示已经安装，请关闭安装程序，直接复用已有驱动。",
            "Remove means the driver is already installed. Close the installer and reuse it.")
        : t("VB-Audio 官方下载页面", "VB-Audio official download page")
    readonly property string route_note: t(
        "使用 Hi-Fi 线路时，Orvane 会在每次开始翻译前检查并准备音频格式，无需单独点击“自动配置”。你的设备选择和 Windows 默认设备会保持不变。",
        "When you use the Hi-Fi route, Orvane checks and prepares its audio format before translation starts. No separate Auto configure step is needed. Your selected devices and Windows defaults are preserved.")
    readonly property string step_action_label: !install_step
        ? t("打开官方下载页面", "Open official download page")
        : detecting ? t("检测中…", "Detecting…") : t("重新检测已安装设备", "Detect installed devices")

    width: content_width
    spacing: 14

    Row {
        id: columns
        objectName: "columns"
        width: root.content_width - 14
        spacing: 20

        Column {
            id: illustration_column
            objectName: "illustration_column"
            width: root.illustration_width
            spacing: 8

            HifiGuideIllustration {
                objectName: "illustration"
                width: parent.width
                height: root.illustration_height
                step: root.install_step ? 1 : 0
                accessible_name: root.t("Hi-Fi Cable 官方安装示意图", "Official Hi-Fi Cable installation illustration")
            }
            BodyText {
                objectName: "caption"
                width: parent.width
                height: implicitHeight
                font_size: Theme.length_12
                wrap: Text.WordWrap
                color: Theme.muted_color
                text: root.caption
            }
        }
        Column {
            id: instructions_column
            objectName: "instructions_column"
            width: Math.max(columns.width - illustration_column.width - columns.spacing, 0)
            spacing: 12

            Text {
                objectName: "step_title"
                width: parent.width
                text: root.step_title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.text_color
                font.pixelSize: Theme.length_20
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            BodyText {
                objectName: "instructions"
                width: parent.width
                height: implicitHeight
                wrap: Text.WordWrap
                color: Theme.muted_color
                text: root.instructions
            }
            BodyText {
                objectName: "route_note"
                visible: root.install_step
                width: parent.width
                height: visible ? implicitHeight : 0
                wrap: Text.WordWrap
                color: Theme.text_color
                text: visible ? root.route_note : ""
            }
            Button {
                id: action_button
                objectName: "step_action_button"
                width: Math.max(parent.width, 80)
                height: 36
                kind: "secondary"
                label_size: Theme.length_14
                focus_on_click: true
                key_activation: false
                activeFocusOnTab: false
                text: root.step_action_label
                enabled: root.step_action_enabled
                onClicked: root.step_action()
            }
            Button {
                id: sound_button
                objectName: "sound_settings_button"
                visible: root.sound_settings_shown
                width: Math.max(parent.width, 80)
                height: visible ? 36 : 0
                kind: "secondary"
                label_size: Theme.length_14
                focus_on_click: true
                key_activation: false
                activeFocusOnTab: false
                text: root.t("打开 Windows 声音设置", "Windows Sound settings")
                enabled: !root.busy
                onClicked: root.sound_settings()
            }
        }
    }
    BodyText {
        objectName: "licensing_note"
        width: root.content_width - 14
        height: implicitHeight
        font_size: Theme.length_12
        wrap: Text.WordWrap
        color: Theme.muted_color
        text: root.t("Hi-Fi Cable 为 VB-Audio Donationware；专业及企业使用请遵守官方许可要求。",
                     "Hi-Fi Cable is VB-Audio donationware. Follow the official licensing terms for professional and enterprise use.")
    }
}

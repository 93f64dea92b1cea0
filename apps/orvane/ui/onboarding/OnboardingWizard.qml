// The first-run wizard over the whole window: the progress rail at the left, the current
// step's page in a scrolling column (never wider than 600 px, centred) and a footer with Back,
// the Later way out of the device step and the primary button. The main window's
// onboarding_step is the whole state; only the footer buttons change it, and the last step's
// primary button closes the wizard through the window's finish_onboarding_wizard(). The
// window's notice (a settings file reset to the defaults, an unreadable key store, a failed
// install), which the session page's status line would show under the wizard, stands above each
// step's title while it is set.
import QtQuick
import Orvane.Ui
import "onboarding.js" as Onboarding
import "../widgets/layout_rules.js" as Rules

FocusScope {
    id: root

    // The main window: onboarding_step, the device flags, the device names and lists, and the
    // functions the pages call.
    property var window: null

    readonly property real step: window ? window.onboarding_step : 0
    readonly property bool devices_missing: window ? window.virtual_devices_missing : false
    readonly property bool installing: window ? window.virtual_devices_installing : false
    // The page is taller than its scroll area.
    readonly property bool content_overflows: page.overflowing
    // The width given to the page content, and the width of each block in its column.
    readonly property real content_width: page.content_width
    readonly property real block_width: Onboarding.block_width(content_width)
    readonly property bool primary_button_enabled: Onboarding.primary_enabled(step, devices_missing, installing)
    readonly property var primary_label: Onboarding.primary_label(step)
    readonly property string notice: window && window.notice_display_text ? window.notice_display_text : ""

    readonly property var step_names: [Tr.t("欢迎", "Welcome"), Tr.t("系统权限", "Permissions"),
        Platform.windows ? Tr.t("虚拟线缆", "Virtual cables") : Tr.t("虚拟声卡", "Virtual devices"),
        Tr.t("会议软件设置", "Meeting app setup")]

    readonly property string title_text: {
        if (on_step(1))
            return Tr.t("允许 Orvane 听到声音", "Let Orvane hear audio")
        if (on_step(2))
            return Platform.windows ? Tr.t("安装 Windows 音频组件", "Install Windows audio component")
                                    : Tr.t("安装两个虚拟声卡", "Install two virtual audio devices")
        if (on_step(3))
            return Tr.t("在会议软件里选好设备", "Pick devices in your meeting app")
        return Tr.t("欢迎使用 Orvane", "Welcome to Orvane")
    }
    readonly property string body_text: {
        if (on_step(1))
            return Platform.windows
                ? Tr.t("请在 Windows 隐私设置中允许桌面应用访问麦克风，以翻译你说的话。",
                       "Allow desktop apps to access the microphone in Windows privacy settings to translate your speech.")
                : Tr.t("macOS 需要你授权后，Orvane 才能采集麦克风和会议里的声音。",
                       "macOS needs your permission before Orvane can capture your microphone and meeting audio.")
        if (on_step(2))
            return Platform.windows
                ? Tr.t("内置 VB-CABLE 将译声送进会议麦克风；内置进程采集接收对方声音，无需手动填写设备 ID。",
                       "Bundled VB-CABLE sends translated speech to the meeting microphone; built-in process capture receives the call. No manual device IDs.")
                : Tr.t("会议软件通过它们和 Orvane 交换声音：一个当麦克风，把你的译声送进会议；一个当扬声器，把对方的声音交给 Orvane。",
                       "Meeting apps exchange audio with Orvane through them: one acts as a microphone that sends your translated voice into the meeting, the other as a speaker that hands their audio to Orvane.")
        if (on_step(3))
            return Platform.windows
                ? Tr.t("会议麦克风选择 OrvaneVirtualMic，扬声器选择耳机。在 Orvane 中选择会议应用，即可开始双向翻译。",
                       "Use OrvaneVirtualMic as the meeting microphone and your headphones as its speaker. Select the meeting app in Orvane to start two-way translation.")
                : Tr.t("打开 Zoom、腾讯会议或飞书的音频设置，把麦克风和扬声器换成 Orvane 的虚拟音频设备。",
                       "Open audio settings in Zoom, Tencent Meeting or Feishu and switch the microphone and speaker to Orvane's virtual audio devices.")
        return Tr.t("在会议里实时双向翻译：你说的话译成对方的语言送进会议，对方说的话变成你的语言字幕和译声。目前支持中文和英语，接下来完成几步设置。",
                    "Two-way live translation for meetings: what you say reaches the meeting in their language, and what they say comes back as captions and voice in yours. Chinese and English are currently supported. Complete the next few steps to get ready.")
    }

    function on_step(index) {
        return Onboarding.same_step(root.step, index)
    }
    function set_step(value) {
        if (root.window)
            root.window.onboarding_step = value
    }
    // The primary button: the next step, or on the last step closing the wizard.
    function primary_clicked() {
        if (!root.primary_button_enabled || !root.window)
            return
        if (Onboarding.primary_action(root.step) === "finish")
            root.window.finish_onboarding_wizard()
        else
            set_step(root.step + 1)
    }
    function back_clicked() {
        set_step(root.step - 1)
    }
    function later_clicked() {
        if (!root.installing)
            set_step(root.step + 1)
    }

    // Every step starts at the top of its page.
    onStepChanged: page.scroll_to(0)

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: Theme.page_background_color
    }

    // The footer labels in the buttons' font: laid out for their widths, never drawn.
    Item {
        width: 0
        height: 0
        clip: true
        Text {
            id: primary_measure
            text: Tr.t(root.primary_label[0], root.primary_label[1])
            font.pixelSize: Theme.length_14
            font.weight: Font.Medium
            Accessible.ignored: true
        }
        Text {
            id: back_measure
            text: Tr.t("上一步", "Back")
            font.pixelSize: Theme.length_14
            font.weight: Font.Medium
            Accessible.ignored: true
        }
        Text {
            id: later_measure
            text: Platform.windows ? Tr.t("稍后配置", "Configure later") : Tr.t("稍后再装", "Install later")
            font.pixelSize: Theme.length_14
            font.weight: Font.Medium
            Accessible.ignored: true
        }
    }

    // ---- The progress rail ----
    Rectangle {
        objectName: "rail"
        width: 252
        height: root.height
        color: Theme.rail_background_color

        AppLogo {
            objectName: "rail_logo"
            x: 20
            y: 50
            size: 24
        }
        BodyText {
            objectName: "rail_title"
            x: 54
            y: 50
            width: implicitWidth
            height: 24
            text: "Orvane"
            font_size: 15
            font_weight: Font.DemiBold
            vertical_alignment: Text.AlignVCenter
            color: Theme.text_color
        }
        Repeater {
            model: root.step_names
            delegate: Item {
                id: rail_cell
                required property int index
                required property string modelData
                x: 10
                y: 90 + 40 * index
                width: 232
                height: 40
                WizardRailStep {
                    objectName: "rail_step_" + rail_cell.index
                    index: rail_cell.index
                    step_name: rail_cell.modelData
                    step: root.step
                }
            }
        }
    }

    // ---- The content column: page, divider, footer ----
    Item {
        objectName: "content_column"
        x: 252
        width: Math.max(root.width - 252, 50)
        height: root.height

        ScrollHost {
            id: page
            objectName: "page"
            width: parent.width
            height: Math.max(parent.height - 72, 50)
            content_height: page_column.height

            Item {
                id: page_column
                objectName: "page_column"
                x: Onboarding.column_x(page.content_width)
                width: Math.min(page.content_width, 600)
                height: column.implicitHeight

                Column {
                    id: column
                    x: 32
                    width: root.block_width
                    topPadding: 88
                    bottomPadding: 24
                    spacing: 0

                    Loader {
                        objectName: "WizardWindowNotice"
                        active: root.notice !== ""
                        width: root.block_width
                        // A dropped block takes no room (a Loader keeps its last size otherwise).
                        height: item ? item.implicitHeight : 0
                        sourceComponent: Column {
                            OnboardingNotice {
                                objectName: "window_notice"
                                width: root.block_width
                                danger: true
                                text: root.notice
                            }
                            Item {
                                width: root.block_width
                                height: 24
                            }
                        }
                    }
                    Loader {
                        active: root.on_step(0)
                        width: root.block_width

                        // A dropped block takes no room (a Loader keeps its last size otherwise).

                        height: item ? item.implicitHeight : 0
                        sourceComponent: Item {
                            objectName: "welcome_logo_block"
                            implicitHeight: Rules.welcome_logo_size + 30
                            AppLogo {
                                objectName: "welcome_logo"
                                size: Rules.welcome_logo_size
                            }
                        }
                    }
                    BodyText {
                        id: title
                        objectName: "page_title"
                        width: root.block_width
                        height: implicitHeight
                        text: root.title_text
                        font_size: 32
                        font_weight: Font.DemiBold
                        line_height: 38.4
                        wrap: Text.WordWrap
                        color: Theme.text_color
                    }
                    Item {
                        width: root.block_width
                        height: 12
                    }
                    BodyText {
                        objectName: "page_body"
                        width: root.block_width
                        height: implicitHeight
                        text: root.body_text
                        font_size: Theme.length_16
                        wrap: Text.WordWrap
                        color: Theme.muted_color
                    }
                    Item {
                        width: root.block_width
                        height: 28
                    }
                    Loader {
                        active: root.on_step(0)
                        width: root.block_width
                        // A dropped block takes no room (a Loader keeps its last size otherwise).
                        height: item ? item.implicitHeight : 0
                        sourceComponent: welcome_blocks
                    }
                    Loader {
                        active: root.on_step(1)
                        width: root.block_width
                        // A dropped block takes no room (a Loader keeps its last size otherwise).
                        height: item ? item.implicitHeight : 0
                        sourceComponent: permission_blocks
                    }
                    Loader {
                        active: root.on_step(2)
                        width: root.block_width
                        // A dropped block takes no room (a Loader keeps its last size otherwise).
                        height: item ? item.implicitHeight : 0
                        sourceComponent: device_blocks
                    }
                    Loader {
                        active: root.on_step(3)
                        width: root.block_width
                        // A dropped block takes no room (a Loader keeps its last size otherwise).
                        height: item ? item.implicitHeight : 0
                        sourceComponent: meeting_blocks
                    }
                }
            }
        }

        Rectangle {
            objectName: "divider"
            y: page.height
            width: parent.width
            height: 1
            color: Theme.border_color
        }

        Item {
            id: footer
            objectName: "footer"
            y: page.height + 1
            width: parent.width
            height: 71

            Loader {
                active: root.step > 0
                x: 32
                y: 16
                width: Onboarding.secondary_width(back_measure.implicitWidth)
                height: 39
                sourceComponent: Button {
                    objectName: "back_button"
                    kind: "ghost"
                    label_size: Theme.length_14
                    text: back_measure.text
                    onClicked: root.back_clicked()
                }
            }
            Loader {
                active: root.on_step(2) && root.devices_missing
                x: primary_button.x - 8 - width
                y: 16
                width: Onboarding.secondary_width(later_measure.implicitWidth)
                height: 39
                sourceComponent: Button {
                    objectName: "later_button"
                    kind: "ghost"
                    label_size: Theme.length_14
                    enabled: !root.installing
                    text: later_measure.text
                    onClicked: root.later_clicked()
                }
            }
            Button {
                id: primary_button
                objectName: "primary_button"
                x: footer.width - 32 - width
                y: 16
                width: Onboarding.primary_width(primary_measure.implicitWidth, root.step)
                height: 39
                kind: "primary"
                label_size: Theme.length_14
                trailing_arrow: Onboarding.primary_has_arrow(root.step)
                enabled: root.primary_button_enabled
                text: primary_measure.text
                onClicked: root.primary_clicked()
            }
        }
    }

    // ---- The blocks of each step, below the title and the body text ----
    Component {
        id: welcome_blocks
        Column {
            objectName: "welcome_blocks"
            OnboardingNotice {
                objectName: "welcome_notice"
                width: root.block_width
                text: Tr.t("默认使用 Orvane 托管服务，无需填写 API Key。个人 API 接入可在开始使用后于设置中配置。",
                           "Orvane managed service is the default; no API key is required. Personal API access can be configured later in Settings.")
            }
            OnboardingStepRail {
                objectName: "OnboardingStepRail"
                width: root.block_width
                step_names: root.step_names.slice(1)
            }
        }
    }
    Component {
        id: permission_blocks
        Column {
            objectName: "permission_blocks"
            PermissionsStep {
                objectName: "PermissionsStep"
                width: root.block_width
                window: root.window
            }
            Item {
                width: root.block_width
                height: 16
            }
            OnboardingNotice {
                objectName: "permissions_notice"
                width: root.block_width
                text: Tr.t("权限状态请在系统设置中确认；此页面不会自动检测授权结果。",
                           "Confirm permissions in System Settings; this page does not automatically detect authorization.")
            }
        }
    }
    Component {
        id: device_blocks
        Column {
            objectName: "device_blocks"
            VirtualDeviceStep {
                objectName: "VirtualDeviceStep"
                width: root.block_width
                window: root.window
            }
            Loader {
                // Nothing can be installed while the sound server is away.
                active: root.devices_missing && !(root.window && root.window.sound_server_away)
                width: root.block_width
                // A dropped block takes no room (a Loader keeps its last size otherwise).
                height: item ? item.implicitHeight : 0
                sourceComponent: AudioComponentInstallStep {
                    objectName: "AudioComponentInstallStep"
                    window: root.window
                }
            }
            Loader {
                active: Platform.windows
                width: root.block_width
                // A dropped block takes no room (a Loader keeps its last size otherwise).
                height: item ? item.implicitHeight : 0
                sourceComponent: HifiCableOptionalCard {
                    objectName: "HifiCableOptionalCard"
                    window: root.window
                }
            }
            Item {
                width: root.block_width
                height: 16
            }
            OnboardingNotice {
                objectName: "cable_notice"
                width: root.block_width
                text: Platform.windows
                    ? Tr.t("Windows 安装包已包含 VB-CABLE；授权安装后自动配置。会议麦克风选择 OrvaneVirtualMic，对方声音选择会议应用。",
                           "The Windows installer includes VB-CABLE and configures it after authorization. Select OrvaneVirtualMic as the meeting microphone and select the meeting app as the incoming source.")
                    : Tr.t("安装会短暂重启系统音频，正在进行的通话可能中断；不会改动网络或其他音频驱动。",
                           "Installing briefly restarts system audio and may interrupt a call. Network and other audio drivers are untouched.")
            }
        }
    }
    Component {
        id: meeting_blocks
        Column {
            objectName: "meeting_blocks"
            BodyText {
                objectName: "speak_heading"
                width: root.block_width
                height: 18
                text: Tr.t("你说的话", "What you say")
                font_size: Theme.length_12
                color: Theme.muted_color
            }
            Item {
                width: root.block_width
                height: 8
            }
            AudioRouteDiagram {
                objectName: "speak_route"
                width: root.block_width
                source_title: root.window && root.window.microphone_index > 0
                    ? Onboarding.list_name(root.window.microphones ? root.window.microphones.values : [],
                                           root.window.microphone_index)
                    : Tr.t("你的麦克风", "Your microphone")
                source_caption: Tr.t("你的声音", "Your voice")
                target_title: root.window ? root.window.meeting_microphone_label : ""
                target_caption: Tr.t("会议里的麦克风", "Meeting microphone")
                target_highlighted: true
            }
            Item {
                width: root.block_width
                height: 18
            }
            BodyText {
                objectName: "hear_heading"
                width: root.block_width
                height: 18
                text: Tr.t("对方的话", "What they say")
                font_size: Theme.length_12
                color: Theme.muted_color
            }
            Item {
                width: root.block_width
                height: 8
            }
            AudioRouteDiagram {
                objectName: "hear_route"
                width: root.block_width
                source_title: root.window ? root.window.meeting_speaker_label : ""
                source_caption: Tr.t("会议里的扬声器", "Meeting speaker")
                source_highlighted: true
                target_title: root.window
                    ? Onboarding.list_name(root.window.translation_outputs ? root.window.translation_outputs.values : [],
                                           root.window.translation_output_index)
                    : ""
                target_caption: Tr.t("你听到译声", "You hear the translation")
            }
            Item {
                width: root.block_width
                height: 24
            }
            MeetingDeviceMapping {
                objectName: "MeetingDeviceMapping"
                width: root.block_width
                window: root.window
            }
        }
    }
}

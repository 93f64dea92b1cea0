// The permissions page of the onboarding wizard: a card with the microphone row, whose button
// opens the system's microphone privacy settings, and the system audio row, which only
// explains. It shows no live permission state.
import QtQuick
import Orvane.Ui

OnboardingCard {
    id: root

    // The main window: its open_microphone_privacy_settings() is the microphone row's action.
    property var window: null

    DeviceChoice {
        objectName: "microphone_row"
        width: root.row_width
        icon: "mic"
        title: Tr.t("麦克风", "Microphone")
        badge: Tr.t("必需", "Required")
        description: Tr.t("翻译你自己讲话", "Translates what you say")
        action_label: Tr.t("打开麦克风权限设置", "Open microphone settings")
        onAction: {
            if (root.window)
                root.window.open_microphone_privacy_settings()
        }
    }

    DeviceChoice {
        objectName: "system_audio_row"
        width: root.row_width
        icon: "monitor"
        title: Tr.t("系统录音", "System audio recording")
        badge: Platform.windows ? Tr.t("无需授权", "No permission needed") : Tr.t("可选", "Optional")
        description: Platform.windows
            ? Tr.t("Windows 系统或应用音频使用环回采集，不需要麦克风权限。",
                   "Windows system or per-app audio uses loopback capture and does not require microphone permission.")
            : Tr.t("仅系统声音或按应用采集需要；请在系统设置 → 隐私与安全性 → 仅系统音频录制中检查。",
                   "Only needed for system or per-app capture. Check System Settings → Privacy & Security → System Audio Recording Only.")
        show_divider: false
    }
}

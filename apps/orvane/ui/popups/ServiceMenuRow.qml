// One service of the service menu: its name over its model and how it is paid for (the Orvane
// service, or whether a key is stored), or "Coming soon" for a service that cannot be chosen
// yet. The service in force is checked; a click chooses the service through the window.
import QtQuick
import Orvane.Ui

SelectableRow {
    id: root

    // The main window.
    property var window: null
    // The service index: 0 Doubao, 1 Gemini, 2 OpenAI, 3 Qwen.
    property int service: 0

    readonly property bool available: window ? !!window.list_entry(window.provider_selectable, service) : false
    readonly property int current: !window ? -1 : (window.service_menu_for_venue ? window.venue_provider_index
                                                                                : window.provider_index)
    readonly property string model_name: service === 3 ? Tr.t("千问 qwen3.8-livetranslate", "Qwen qwen3.8-livetranslate")
        : service === 0 ? Tr.t("豆包同声传译 2.0", "Doubao Simultaneous Interpretation 2.0")
        : service === 1 ? "Gemini 3.5 Live Translate" : service === 2 ? "OpenAI gpt-realtime-translate" : ""
    readonly property string access_text: window && window.managed_access ? Tr.t("Orvane 服务", "Orvane service")
        : (window && window.list_entry(window.service_rows, service) ? Tr.t("密钥已配置", "Key configured")
                                                                     : Tr.t("未配置密钥", "No key"))

    objectName: "service_row_" + service
    title: service === 3 ? Tr.t("千问 Live", "Qwen Live") : service === 0 ? Tr.t("豆包同声传译", "Doubao Interpreter")
         : service === 1 ? "Gemini Live" : service === 2 ? "OpenAI Realtime" : ""
    subtitle: available ? model_name + " · " + access_text : Tr.t("即将上架", "Coming soon")
    enabled: available
    selected: available && current === service
    highlighted: available && window !== null && window.service_menu_highlight === service
    onClicked: {
        if (root.window)
            root.window.select_service(root.service)
    }
}

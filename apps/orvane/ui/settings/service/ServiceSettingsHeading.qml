// The heading over the selected service's own settings on the Service page, e.g. "Doubao
// Interpreter settings"; empty (keeping its height) for an index outside the four services.
import QtQuick
import Orvane.Ui
import "service_page_rules.js" as Rules

SettingsSection {
    property var window: null

    height: row_height
    title: Rules.settings_heading(window ? window.provider_index : 0, Tr.index === 1)
}

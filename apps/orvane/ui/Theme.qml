// Every colour of the UI, each a light/dark pair chosen by `dark`. QML colours are written
// #AARRGGBB (alpha first).
pragma Singleton
import QtQuick

QtObject {
    property bool dark: false

    readonly property color text_primary: dark ? "#ECECEC" : "#111111"
    readonly property color text_secondary: dark ? "#A1A1A1" : "#6B6B6B"
    readonly property color field_background: dark ? "#2A2A2A" : "#FFFFFF"
    // Hairlines, separators and idle borders.
    readonly property color hairline: dark ? "#363636" : "#E5E5E5"
    readonly property color accent: dark ? "#5A8CF0" : "#2F6FEB"
    readonly property color error: dark ? "#F06363" : "#DC2626"
    // The keyboard focus ring: the accent at alpha 0x4D.
    readonly property color focus_ring: dark ? "#4D5A8CF0" : "#4D2F6FEB"
    // Hover and pressed feedback: the primary text colour at alpha 0x0D and 0x17.
    readonly property color hover_overlay: dark ? "#0DECECEC" : "#0D111111"
    readonly property color pressed_overlay: dark ? "#17ECECEC" : "#17111111"
    readonly property color selection_surface: dark ? "#373737" : "#FFFFFF"
    readonly property color strong_control: dark ? "#D1D1D1" : "#636363"

    readonly property int focus_ring_width: 3
    readonly property int focus_ring_radius: 12
    readonly property int animation_ms: 150
}

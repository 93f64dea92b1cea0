// The design tokens: every colour of the UI (each a light/dark pair chosen by `dark`), the
// shared lengths, radii, durations, font families and the two shared labels. This is the only
// QML file that writes a colour; QML colours are #AARRGGBB (alpha first).
pragma Singleton
import QtQuick

QtObject {
    // True while the dark theme is shown. Written at start-up from the saved setting and by
    // the main window's set_theme; nothing else writes it.
    property bool dark: false

    // ---- Colours ----
    // Primary text; strokes of line glyphs; the label of the neutral Button kinds.
    readonly property color text_color: dark ? "#ECECEC" : "#111111"
    // Secondary text, default icon colour, disabled titles.
    readonly property color muted_color: dark ? "#A1A1A1" : "#6B6B6B"
    // 1 px outlines, dividers and idle borders.
    readonly property color border_color: dark ? "#363636" : "#E5E5E5"
    // The 3 px keyboard focus ring: the accent at alpha 0x4D.
    readonly property color focus_ring_color: dark ? "#4D5A8CF0" : "#4D2F6FEB"
    readonly property color accent_color: dark ? "#5A8CF0" : "#2F6FEB"
    readonly property color accent_hover_color: dark ? "#6A98F3" : "#2963D2"
    readonly property color accent_pressed_color: dark ? "#77A2F4" : "#255AC0"
    // Label and icons on the accent fill.
    readonly property color on_accent_color: dark ? "#0E1A33" : "#FFFFFF"
    readonly property color danger_color: dark ? "#F06363" : "#DC2626"
    readonly property color danger_hover_color: dark ? "#F27673" : "#C12825"
    // Label on the "danger" and "dark" fills.
    readonly property color on_strong_color: dark ? "#1F1F1F" : "#FAFAFA"
    // Fields, cards, panels and "secondary" Buttons.
    readonly property color surface_color: dark ? "#2A2A2A" : "#FFFFFF"
    readonly property color surface_hover_color: dark ? "#313131" : "#F4F4F4"
    // The "dark" Button under the pointer (its resting fill is text_color).
    readonly property color inverse_hover_color: dark ? "#CCCCCC" : "#2B2B2B"
    // text_color at alpha 0x0D and 0x17: quiet elements under the pointer and pressed.
    readonly property color hover_overlay_color: dark ? "#0DECECEC" : "#0D111111"
    readonly property color pressed_overlay_color: dark ? "#17ECECEC" : "#17111111"
    // accent_color at alpha 0x1A: "link" Buttons under the pointer.
    readonly property color link_hover_color: dark ? "#1A5A8CF0" : "#1A2F6FEB"
    // The accent at alpha 0x1A: live session tints, the monitor line while on, signed-in chips.
    readonly property color accent_tint_color: dark ? "#1A5A8CF0" : "#1A2F6FEB"
    // The drop shadow of "primary" Buttons, cards, rows and dialogs. Shadows draw both
    // theme values as constant images and show one, so a switch loads no image.
    readonly property color shadow_light_color: "#14111111"
    readonly property color shadow_dark_color: "#66000000"
    readonly property color shadow_color: dark ? shadow_dark_color : shadow_light_color
    // The chosen segment of a two-option toggle.
    readonly property color segment_fill: dark ? "#373737" : "#FFFFFF"
    // A raised surface (selected rows, chosen segments).
    readonly property color raised_surface_color: dark ? "#373737" : "#FFFFFF"
    // Small muted glyphs, and strong scroll bar parts under the pointer or dragged.
    readonly property color icon_muted_color: dark ? "#D1D1D1" : "#636363"
    readonly property color page_background_color: dark ? "#1F1F1F" : "#FAFAFA"
    readonly property color rail_background_color: dark ? "#101010" : "#F1F1F1"
    readonly property color modal_backdrop_color: dark ? "#99000000" : "#61111111"
    // The scroll bar: its background, and its thumb and arrows at rest.
    readonly property color scroll_bar_color: dark ? "#2C2C2C" : "#FCFCFC"
    readonly property color scroll_thumb_color: dark ? "#9F9F9F" : "#8B8B8B"
    // The voice pick list's scroll arrows: at rest or hovered, and pressed.
    readonly property color list_arrow_color: dark ? "#14FFFFFF" : "#73000000"
    readonly property color list_arrow_pressed_color: dark ? "#C9FFFFFF" : "#99000000"
    // The keyboard ring of list rows: the accent at alpha 0xA6.
    readonly property color row_focus_ring_color: dark ? "#A65A8CF0" : "#A62F6FEB"
    // The ring of an unselected radio choice: the text colour at alpha 0x4D.
    readonly property color choice_ring_color: dark ? "#4DECECEC" : "#4D111111"
    // Text whose host sets no colour: the system palette's foreground (light scheme here).
    // Live and ready states: level meter bars, ready pills and their check marks and dots.
    readonly property color success_color: dark ? "#3EC46D" : "#17A34A"
    readonly property color success_tint_color: dark ? "#1F3EC46D" : "#1F17A34A"
    // Pending states: the amber pill, its dot and its text.
    readonly property color warning_color: dark ? "#E8C14A" : "#EAB308"
    readonly property color warning_text_color: dark ? "#E8C14A" : "#7F6423"
    readonly property color warning_tint_color: dark ? "#29E8C14A" : "#29EAB308"
    // A resting level meter bar: text_color at alpha 0x38.
    readonly property color level_idle_color: dark ? "#38ECECEC" : "#38111111"
    // The failed-connection card: danger_color at alpha 0x1A (fill) and 0x4D (border).
    readonly property color danger_tint_color: dark ? "#1AF06363" : "#1ADC2626"
    readonly property color danger_border_color: dark ? "#4DF06363" : "#4DDC2626"
    // The bubble of the user's own captions.
    readonly property color own_bubble_color: dark ? "#2D2D2D" : "#EDEDED"
    // The signed-out landing's fixed palette (the landing does not follow the theme).
    readonly property color landing_text_color: "#161B22"
    readonly property color landing_icon_color: "#536174"
    // The rest of the landing palette: page, surfaces, muted texts, hints, field borders, the
    // accent with its hover and dark forms, rules, hover and selected faces, the partner's chip,
    // the demo stage, the logo tile's border, the speaker hairlines and the two shadows.
    readonly property color landing_page_color: "#F8FAFC"
    readonly property color landing_surface_color: "#FFFFFF"
    readonly property color landing_muted_color: "#536174"
    readonly property color landing_hint_color: "#647185"
    readonly property color landing_field_border_color: "#7A8799"
    readonly property color landing_accent_color: "#2F6FEB"
    readonly property color landing_accent_hover_color: "#245BC4"
    readonly property color landing_accent_dark_color: "#234E9E"
    readonly property color landing_rule_color: "#DCE3EC"
    readonly property color landing_hover_color: "#E7EEF9"
    readonly property color landing_selected_color: "#EDF3FF"
    readonly property color landing_partner_chip_color: "#E9EDF2"
    readonly property color landing_stage_color: "#F9FBFF"
    readonly property color landing_tile_border_color: "#CCDAF1"
    readonly property color landing_hairline_color: "#C7D8F6"
    readonly property color landing_card_shadow_color: "#081E3E6E"
    readonly property color landing_tile_shadow_color: "#102F6FEB"
    readonly property color default_text_color: "#E6000000"
    readonly property color transparent_color: "#00000000"
    // The meeting app's audio menu drawn in the set-up example: a dark menu (Windows) and a light
    // menu (macOS), whatever the theme, with the app's own tick colour.
    readonly property color picture_dark_menu_color: "#2B2B2B"
    readonly property color picture_dark_text_color: "#F2F2F2"
    readonly property color picture_dark_muted_color: "#8C8C8C"
    readonly property color picture_dark_line_color: "#404040"
    readonly property color picture_light_menu_color: "#F5F5F7"
    readonly property color picture_light_text_color: "#1D1D1F"
    readonly property color picture_light_muted_color: "#8E8E93"
    readonly property color picture_light_line_color: "#D9D9DE"
    readonly property color picture_tick_color: "#2D8CFF"

    // ---- Lengths (logical pixels) ----
    // A shared corner length; stays 0 (its users draw square corners).
    property real radius: 0
    readonly property int length_8: 8
    readonly property int length_12: 12
    readonly property int length_14: 14
    readonly property int length_16: 16
    readonly property int length_20: 20
    readonly property int length_24: 24
    readonly property int radius_large: 16
    readonly property int radius_medium: 12
    readonly property int radius_small: 8
    readonly property int focus_ring_width: 3
    // The ring's distance outside the widget it surrounds.
    readonly property int focus_ring_gap: 3

    // ---- Motion (milliseconds) ----
    property int animation_ms: 150
    readonly property int duration_normal: 200
    readonly property int duration_fast: 150

    // ---- Fonts ----
    // The interface's own face ("Inter" Regular/Medium); texts that name no family use the
    // main window's system_font_family instead.
    readonly property string brand_font_family: "Inter"
    readonly property string mono_font_family: "DejaVu Sans Mono"
    // Chinese text in faces without CJK glyphs falls back to this family.
    readonly property string cjk_font_family: "WenQuanYi Micro Hei"

    // ---- Shared labels ----
    readonly property string copy_label_text: Tr.t("复制", "Copy")
    readonly property string cancel_label_text: Tr.t("取消", "Cancel")
}

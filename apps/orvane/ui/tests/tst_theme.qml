import QtQuick
import QtTest
import Orvane.Ui

TestCase {
    id: test_case
    name: "Theme"

    // #RRGGBB or #RRGGBBAA (alpha last, as the design tables write colours) to a QML colour.
    function table_colour(text) {
        return Qt.color(text.length === 9 ? "#" + text.substring(7, 9) + text.substring(1, 7) : text)
    }

    function compare_pair(token, light, dark) {
        Theme.dark = false
        compare(String(Theme[token]), String(table_colour(light)), token + " light")
        Theme.dark = true
        compare(String(Theme[token]), String(table_colour(dark)), token + " dark")
    }

    function cleanup() {
        Theme.dark = false
        Tr.index = 0
    }

    // The palette, light first.
    function test_palette_data() {
        return [
            {tag: "text_color", light: "#111111", dark: "#ECECEC"},
            {tag: "muted_color", light: "#6B6B6B", dark: "#A1A1A1"},
            {tag: "border_color", light: "#E5E5E5", dark: "#363636"},
            {tag: "focus_ring_color", light: "#2F6FEB4D", dark: "#5A8CF04D"},
            {tag: "accent_color", light: "#2F6FEB", dark: "#5A8CF0"},
            {tag: "accent_hover_color", light: "#2963D2", dark: "#6A98F3"},
            {tag: "accent_pressed_color", light: "#255AC0", dark: "#77A2F4"},
            {tag: "on_accent_color", light: "#FFFFFF", dark: "#0E1A33"},
            {tag: "danger_color", light: "#DC2626", dark: "#F06363"},
            {tag: "danger_hover_color", light: "#C12825", dark: "#F27673"},
            {tag: "on_strong_color", light: "#FAFAFA", dark: "#1F1F1F"},
            {tag: "surface_color", light: "#FFFFFF", dark: "#2A2A2A"},
            {tag: "surface_hover_color", light: "#F4F4F4", dark: "#313131"},
            {tag: "inverse_hover_color", light: "#2B2B2B", dark: "#CCCCCC"},
            {tag: "hover_overlay_color", light: "#1111110D", dark: "#ECECEC0D"},
            {tag: "pressed_overlay_color", light: "#11111117", dark: "#ECECEC17"},
            {tag: "link_hover_color", light: "#2F6FEB1A", dark: "#5A8CF01A"},
            {tag: "shadow_color", light: "#11111114", dark: "#00000066"},
            {tag: "segment_fill", light: "#FFFFFF", dark: "#373737"}
        ]
    }

    function test_palette(data) {
        compare_pair(data.tag, data.light, data.dark)
    }

    // The main window's theme table and the recurring pairs, written dark first.
    function test_window_palette_data() {
        return [
            {tag: "icon_muted_color", dark: "#D1D1D1", light: "#636363"},
            {tag: "raised_surface_color", dark: "#373737", light: "#FFFFFF"},
            {tag: "page_background_color", dark: "#1F1F1F", light: "#FAFAFA"},
            {tag: "rail_background_color", dark: "#101010", light: "#F1F1F1"},
            {tag: "modal_backdrop_color", dark: "#00000099", light: "#11111161"}
        ]
    }

    function test_window_palette(data) {
        compare_pair(data.tag, data.light, data.dark)
    }

    function test_constants_data() {
        return [
            {tag: "radius", value: 0},
            {tag: "animation_ms", value: 150},
            {tag: "length_8", value: 8},
            {tag: "length_12", value: 12},
            {tag: "length_14", value: 14},
            {tag: "length_16", value: 16},
            {tag: "length_20", value: 20},
            {tag: "length_24", value: 24},
            {tag: "radius_large", value: 16},
            {tag: "radius_medium", value: 12},
            {tag: "radius_small", value: 8},
            {tag: "duration_normal", value: 200},
            {tag: "duration_fast", value: 150}
        ]
    }

    function test_constants(data) {
        compare(Theme[data.tag], data.value)
        Theme.dark = true
        compare(Theme[data.tag], data.value)
    }

    function test_font_families() {
        compare(Theme.brand_font_family, "Inter")
        compare(Theme.mono_font_family, "DejaVu Sans Mono")
        compare(Theme.cjk_font_family, "WenQuanYi Micro Hei")
    }

    function test_shared_labels_data() {
        return [
            {tag: "chinese", index: 0, copy: "复制", cancel: "取消"},
            {tag: "english", index: 1, copy: "Copy", cancel: "Cancel"},
            {tag: "other index", index: 2, copy: "复制", cancel: "取消"},
            {tag: "negative index", index: -1, copy: "复制", cancel: "取消"}
        ]
    }

    function test_shared_labels(data) {
        Tr.index = data.index
        compare(Theme.copy_label_text, data.copy)
        compare(Theme.cancel_label_text, data.cancel)
    }

    function test_missing_english_falls_back_to_chinese() {
        Tr.index = 1
        compare(Tr.t("准备就绪", ""), "准备就绪")
        compare(Tr.t("准备就绪"), "准备就绪")
        compare(Tr.t("准备就绪", "Ready"), "Ready")
    }
}

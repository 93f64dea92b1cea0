import QtQuick
import QtTest
import "../popups/popup_placement.js" as Placement

TestCase {
    name: "PopupPlacement"

    function test_device_picker_data() {
        // anchor: the point the window derives from the role's opener box.
        return [
            {tag: "role 4 over the toolbar, three rows", role: 4, ax: 700, ay: 806, rows: 3, hint: 18, w: 1280, h: 880,
             x: 700, y: 600, height: 206},
            {tag: "role 1 with 30 rows stops at 580", role: 1, ax: 300, ay: 100, rows: 30, hint: 18, w: 1280, h: 880,
             x: 300, y: 100, height: 580},
            {tag: "role 2 stops at the room below", role: 2, ax: 300, ay: 600, rows: 30, hint: 18, w: 1280, h: 880,
             x: 300, y: 600, height: 270},
            {tag: "role 5 stops at the room above", role: 5, ax: 300, ay: 300, rows: 30, hint: 36, w: 1280, h: 880,
             x: 300, y: 54, height: 246},
            {tag: "no rows", role: 1, ax: 300, ay: 100, rows: 0, hint: 18, w: 1280, h: 880, x: 300, y: 100, height: 86},
            {tag: "right edge keeps 10 px", role: 1, ax: 1200, ay: 100, rows: 1, hint: 18, w: 1280, h: 880,
             x: 936, y: 100, height: 126},
            {tag: "narrow window keeps x 262", role: 1, ax: 400, ay: 100, rows: 1, hint: 18, w: 590, h: 880,
             x: 262, y: 100, height: 126},
            // The meeting speaker's two rows, the headphones entry on two lines (40 + 58).
            {tag: "role 6 with a two-line row", role: 6, ax: 420, ay: 634, rows_height: 98, hint: 18, w: 1280, h: 880,
             x: 420, y: 450, height: 184}
        ]
    }
    function test_device_picker(data) {
        const card = Placement.device_picker(data.role, data.ax, data.ay, data.rows_height !== undefined ? data.rows_height
                                                                                                     : data.rows * 40,
                                             data.hint, data.w, data.h)
        compare([card.x, card.y, card.width, card.height], [data.x, data.y, 334, data.height])
    }

    function test_voice_panel_data() {
        return [
            {tag: "anchored near the bottom opens above", rows: 7, anchored: true, anchor: {x: 300, y: 800, width: 100, height: 30},
             w: 1280, h: 880, x: 300, y: 502, width: 440, height: 294},
            {tag: "anchored with room opens below", rows: 7, anchored: true, anchor: {x: 300, y: 100, width: 100, height: 30},
             w: 1280, h: 880, x: 300, y: 134, height: 294, width: 440},
            {tag: "above but never within 10 px of the top", rows: 20, anchored: true, anchor: {x: 300, y: 200, width: 100, height: 30},
             w: 1280, h: 500, x: 300, y: 10, height: 420, width: 440},
            {tag: "opener left of 10 keeps 10", rows: 2, anchored: true, anchor: {x: 2, y: 100, width: 30, height: 30},
             w: 1280, h: 880, x: 10, y: 134, height: 94, width: 440},
            {tag: "opener near the right edge keeps 10", rows: 2, anchored: true, anchor: {x: 1200, y: 100, width: 30, height: 30},
             w: 1280, h: 880, x: 830, y: 134, height: 94, width: 440},
            {tag: "centred without an anchor", rows: 10, anchored: false, anchor: {x: 0, y: 0, width: 0, height: 0},
             w: 1280, h: 880, x: 420, y: 233, height: 414, width: 440},
            {tag: "no rows: 14 px", rows: 0, anchored: false, anchor: {x: 0, y: 0, width: 0, height: 0},
             w: 1280, h: 880, x: 420, y: 433, height: 14, width: 440},
            {tag: "11 rows: 420 px", rows: 11, anchored: false, anchor: {x: 0, y: 0, width: 0, height: 0},
             w: 1280, h: 880, x: 420, y: 230, height: 420, width: 440},
            {tag: "a window 300 px high", rows: 20, anchored: false, anchor: {x: 0, y: 0, width: 0, height: 0},
             w: 400, h: 300, x: 20, y: 20, height: 260, width: 360}
        ]
    }
    function test_voice_panel(data) {
        const panel = Placement.voice_panel(data.rows, data.anchored, data.anchor, data.w, data.h)
        compare([panel.x, panel.y, panel.width, panel.height], [data.x, data.y, data.width, data.height])
        compare(panel.list_width, Math.max(data.width - 14, 50))
        compare(panel.list_height, Math.max(data.height - 14, 50))
    }

    function test_node_card_data() {
        return [
            {tag: "under the opener", anchor: {x: 500, y: 300, width: 120, height: 30}, w: 1280, h: 880, x: 500, y: 334},
            {tag: "a 260 px area", anchor: {x: 100, y: 100, width: 120, height: 30}, w: 260, h: 880, x: 10, y: 134},
            {tag: "near the right edge", anchor: {x: 1200, y: 100, width: 60, height: 30}, w: 1280, h: 880, x: 1020, y: 134},
            {tag: "near the bottom ends 12 px above it", anchor: {x: 500, y: 800, width: 120, height: 30}, w: 1280, h: 880,
             x: 500, y: 736},
            {tag: "a window 150 px high", anchor: {x: 500, y: 100, width: 120, height: 30}, w: 1280, h: 150, x: 500, y: 10}
        ]
    }
    function test_node_card(data) {
        const card = Placement.node_card(data.anchor, data.w, data.h)
        compare([card.x, card.y, card.width, card.height], [data.x, data.y, 250, 132])
    }

    function test_service_panel_data() {
        const chip = {x: 600, y: 20, width: 100, height: 36}
        return [
            {tag: "venue mode", venue: true, visible: true, w: 1280, x: 264, y: 48},
            {tag: "no header chip", venue: false, visible: false, w: 1280, x: 264, y: 48},
            {tag: "under the chip", venue: false, visible: true, w: 1280, x: 600, y: 60},
            {tag: "pulled left by the right edge", venue: false, visible: true, w: 800, x: 490, y: 60},
            {tag: "never left of 260", venue: false, visible: true, w: 500, x: 260, y: 60},
            // The alternative placement keeps the rule's y and takes x from the window's width.
            {tag: "alternative, under the chip", venue: false, visible: true, alt: true, w: 1280, x: 970, y: 60},
            {tag: "alternative, venue mode", venue: true, visible: true, alt: true, w: 1280, x: 970, y: 48},
            {tag: "alternative, a window narrower than the panel", venue: false, visible: false, alt: true, w: 250,
             x: 0, y: 48}
        ].map(row => Object.assign(row, {chip: chip}))
    }
    function test_service_panel(data) {
        const panel = Placement.service_panel(data.venue, data.visible, data.chip, 300, data.w, !!data.alt)
        compare([panel.x, panel.y], [data.x, data.y])
    }

    function test_monitor_card_data() {
        return [
            {tag: "a 300 px area", anchor: {x: 200, y: 500, width: 80, height: 24}, h: 200, w: 300, x: 16, y: 288, width: 268},
            {tag: "right-aligned with the anchor", anchor: {x: 900, y: 800, width: 200, height: 24}, h: 200, w: 1280,
             x: 780, y: 588, width: 320},
            {tag: "anchor far left", anchor: {x: 10, y: 800, width: 50, height: 24}, h: 200, w: 1280, x: 16, y: 588, width: 320},
            {tag: "anchor near the top", anchor: {x: 900, y: 50, width: 200, height: 24}, h: 200, w: 1280, x: 780, y: 16,
             width: 320},
            {tag: "anchor at the right edge", anchor: {x: 1200, y: 800, width: 80, height: 24}, h: 200, w: 1280, x: 944,
             y: 588, width: 320}
        ]
    }
    function test_monitor_card(data) {
        const card = Placement.monitor_card(data.anchor, data.h, data.w)
        compare([card.x, card.y, card.width], [data.x, data.y, data.width])
    }

    function test_round_half_away_data() {
        return [
            {tag: "37.5", value: 37.5, rounded: 38},
            {tag: "14.5", value: 14.5, rounded: 15},
            {tag: "14.49", value: 14.49, rounded: 14},
            {tag: "-0.5", value: -0.5, rounded: -1},
            {tag: "-0.4", value: -0.4, rounded: 0},
            {tag: "150", value: 150, rounded: 150}
        ]
    }
    function test_round_half_away(data) {
        const rounded = Placement.round_half_away(data.value)
        compare(rounded, data.rounded)
        verify(!Object.is(rounded, -0), "never -0")
    }
}

import QtQuick
import QtTest
import "../widgets/layout_rules.js" as Rules

TestCase {
    name: "LayoutRules"

    function test_flow_cards_geometry_data() {
        return [
            {tag: "372 px", width: 372, height: 80, cards: [0, 136, 272], card_width: 100, arrows: [108, 244], arrow_y: 33},
            {tag: "72 px", width: 72, height: 14, cards: [0, 36, 72], card_width: 0, arrows: [8, 44], arrow_y: 0},
            {tag: "narrower than 72 px", width: 42, height: 20, cards: [0, 26, 52], card_width: -10, arrows: [-2, 24], arrow_y: 3}
        ]
    }

    function test_flow_cards_geometry(data) {
        const g = Rules.flow_cards_geometry(data.width, data.height)
        compare(g.cards.map(c => c.x), data.cards)
        compare(g.cards.map(c => c.width), [data.card_width, data.card_width, data.card_width])
        compare(g.arrows.map(a => a.x), data.arrows)
        compare(g.arrows.map(a => a.y), [data.arrow_y, data.arrow_y])
        compare(g.arrows.map(a => [a.width, a.height]), [[20, 14], [20, 14]])
    }

    function test_select_voice_row_data() {
        // Rows are 72 px; offsets are ≤ 0.
        return [
            {tag: "fully visible keeps the offset", first_state: false, offset: -72, index: 2, visible: 300, offset_after: -72, section: 3},
            {tag: "above the view scrolls to the top", first_state: true, offset: -300, index: 2, visible: 200, offset_after: -144, section: 4},
            {tag: "row 0 while scrolled down returns to 0", first_state: false, offset: -500, index: 0, visible: 200, offset_after: 0, section: 3},
            {tag: "below the view scrolls to the bottom", first_state: false, offset: 0, index: 5, visible: 200, offset_after: -232, section: 3},
            {tag: "taller than the view shows its bottom", first_state: false, offset: 0, index: 0, visible: 50, offset_after: -22, section: 3},
            {tag: "exactly at the bottom edge is visible", first_state: false, offset: 0, index: 1, visible: 144, offset_after: 0, section: 3}
        ]
    }

    function test_select_voice_row(data) {
        const after = Rules.select_voice_row({first_state: data.first_state, offset_y: data.offset, selection_counter: 7},
                                             data.index, data.visible)
        compare(after.offset_y, data.offset_after)
        compare(after.selected_row, data.index)
        compare(after.section, data.section)
        compare(after.selection_counter, 8)
    }

    function test_phone_row_layout_data() {
        return [
            {tag: "wide row gives the field every extra pixel", width: 400, field_x: 94, field_width: 306},
            {tag: "exact minimum", width: 254, field_x: 94, field_width: 160},
            {tag: "narrow row keeps the minimums and overflows", width: 200, field_x: 94, field_width: 160}
        ]
    }

    function test_phone_row_layout(data) {
        const row = Rules.phone_row_layout(data.width, 38, 40)
        compare(row.picker.x, 0)
        compare(row.picker.width, 86)
        compare(row.field.x, data.field_x)
        compare(row.field.width, data.field_width)
        compare(row.height, 40)
    }

    function test_headphone_hint_box_data() {
        return [
            {tag: "16 px line is 18 high", text: 16, height: 18},
            {tag: "18 px line", text: 18, height: 18},
            {tag: "three 18 px lines", text: 54, height: 54}
        ]
    }

    function test_headphone_hint_box(data) {
        compare(Rules.headphone_hint_box(data.text), data.height)
    }

    function test_language_widths_data() {
        return [
            {tag: "English", english: true, refresh: 148, devices: 144, tip: 156},
            {tag: "Chinese", english: false, refresh: 100, devices: 100, tip: 98}
        ]
    }

    function test_language_widths(data) {
        compare(Rules.device_list_refresh_width(data.english), data.refresh)
        compare(Rules.refresh_devices_row_width(data.english), data.devices)
        compare(Rules.tip_button_width(data.english), data.tip)
    }

    function test_fixed_boxes() {
        compare(Rules.welcome_logo_size, 72)
        compare(Rules.device_list_refresh_height, 30)
        compare(Rules.setup_action_height, 39)
        compare(Rules.setup_action_width(120), 154)
        compare(Rules.divider_rule_height, 1)
        compare(Rules.tip_button_height, 24)
    }

    function test_warning_note_geometry_data() {
        return [
            {tag: "normal", width: 300, height: 40, text_height: 18, text_y: 11, text_width: 278},
            {tag: "narrower than 22 px", width: 10, height: 18, text_height: 18, text_y: 0, text_width: -12}
        ]
    }

    function test_warning_note_geometry(data) {
        const g = Rules.warning_note_geometry(data.width, data.height, data.text_height)
        compare([g.icon.x, g.icon.y, g.icon.width, g.icon.height], [0, 2, 14, 14])
        compare([g.text.x, g.text.y, g.text.width, g.text.height], [22, data.text_y, data.text_width, data.text_height])
    }

    function test_venue_output_row() {
        const row = Rules.venue_output_row_layout(600, [100, 150, 150, 30])
        compare(row.x, [12, 124, 286, 448])
        compare(row.content_width, 576)
        // The lists count with at least 32 px; merged: larger minimum, smaller maximum, larger preferred.
        const v = Rules.venue_output_row_vertical([
            {minimum: 20, preferred: 20, maximum: 1000},
            {minimum: 24, preferred: 30, maximum: 1000},
            {minimum: 24, preferred: 30, maximum: 1000},
            {minimum: 28, preferred: 28, maximum: 40}])
        compare(v.minimum, 32)
        compare(v.maximum, 40)
        compare(v.preferred, 30)
        // One picker line of a further output: a fixed 34 px label and one list, which alone
        // counts with its 32 px floor.
        const line = Rules.venue_output_row_vertical([
            {minimum: 34, preferred: 34, maximum: 34},
            {minimum: 28, preferred: 28, maximum: 1000}], [1])
        compare([line.minimum, line.maximum, line.preferred], [34, 34, 34])
        const low = Rules.venue_output_row_vertical([
            {minimum: 20, preferred: 20, maximum: 1000},
            {minimum: 24, preferred: 24, maximum: 1000}], [0])
        compare(low.minimum, 32)
    }

    // The form in which a name the session header elides still reads as itself.
    function test_readable_name_floor_data() {
        return [
            {tag: "first word", name: "Ada Lovelace", floor: "Ada…"},
            {tag: "first word of six", name: "Doubao Interpreter", floor: "Doubao…"},
            {tag: "long first word cut to six", name: "Bartholomew Smith", floor: "Bartho…"},
            {tag: "one long word", name: "Maximiliane", floor: "Maximi…"},
            {tag: "six characters, whole", name: "豆包同声传译", floor: "豆包同声传译"},
            {tag: "longer Chinese", name: "欧阳娜娜的账号名", floor: "欧阳娜娜的账…"},
            {tag: "short name", name: "Ada", floor: "Ada"},
            {tag: "the floor is no shorter", name: "Gemini Live", floor: "Gemini…"},
            {tag: "leading space", name: " Ada", floor: " Ada"},
            {tag: "empty", name: "", floor: ""}
        ]
    }
    function test_readable_name_floor(data) {
        compare(Rules.readable_name_floor(data.name), data.floor)
    }

    // The trigger (whole 200, floor 120, least 64) and the account chip (whole 100, floor 60,
    // least 56) share a short row's room: alike down to their floors, then alike down to their
    // least.
    function test_share_name_room_data() {
        const trigger = {whole: 200, floor: 120, least: 64}
        const chip = {whole: 100, floor: 60, least: 56}
        return [
            {tag: "room for both", room: 300, trigger: trigger, chip: chip, widths: [200, 100]},
            {tag: "more than enough", room: 400, trigger: trigger, chip: chip, widths: [200, 100]},
            {tag: "both give alike", room: 260, trigger: trigger, chip: chip, widths: [180, 80]},
            {tag: "the chip at its floor, the trigger goes on", room: 220, trigger: trigger, chip: chip,
             widths: [160, 60]},
            {tag: "both at their floors", room: 180, trigger: trigger, chip: chip, widths: [120, 60]},
            {tag: "below the floors alike", room: 176, trigger: trigger, chip: chip, widths: [118, 58]},
            {tag: "the chip at its least, the trigger goes on", room: 150, trigger: trigger, chip: chip,
             widths: [94, 56]},
            {tag: "no room for the leasts", room: 50, trigger: trigger, chip: chip, widths: [64, 56]},
            {tag: "a fixed chip (Sign in)", room: 150, trigger: trigger, chip: {whole: 67, floor: 67, least: 67},
             widths: [83, 67]},
            {tag: "a floor above the whole counts as the whole", room: 250, trigger: {whole: 100, floor: 120, least: 64},
             chip: chip, widths: [100, 100]}
        ]
    }
    function test_share_name_room(data) {
        const shared = Rules.share_name_room(data.room, data.trigger, data.chip)
        compare([shared.trigger, shared.account], data.widths)
    }
}

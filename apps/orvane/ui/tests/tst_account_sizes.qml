import QtQuick
import QtTest
import "../settings/account/account_sizes.js" as Sizes

TestCase {
    name: "AccountSizes"

    function test_card_height_data() {
        return [
            {tag: "title only", description: false, dh: 18, divider: false, height: 54},
            {tag: "title only, divider", description: false, dh: 18, divider: true, height: 55},
            {tag: "one description line", description: true, dh: 18, divider: false, height: 65},
            {tag: "one description line, divider", description: true, dh: 18, divider: true, height: 66},
            {tag: "three description lines, divider", description: true, dh: 54, divider: true, height: 102},
            {tag: "description shorter than the button", description: true, dh: 2, divider: false, height: 54}
        ]
    }
    function test_card_height(data) {
        compare(Sizes.card_height(data.description, data.dh, data.divider), data.height)
    }

    function test_button_centred_above_the_divider_data() {
        return [
            {tag: "54, no divider", height: 54, divider: false, y: 12},
            {tag: "55, divider", height: 55, divider: true, y: 12},
            {tag: "66, divider", height: 66, divider: true, y: 17.5}
        ]
    }
    function test_button_centred_above_the_divider(data) {
        compare(Sizes.button_y(data.height, data.divider), data.y)
    }

    function test_text_width_data() {
        return [
            {tag: "96 px button", card: 500, button: 96, reserve: 0, width: 388},
            {tag: "linked 76 px button is 20 px wider", card: 500, button: 76, reserve: 0, width: 408},
            {tag: "insufficient balance label", card: 500, button: 96, reserve: Sizes.insufficient_label_reserve, width: 250},
            {tag: "service mode", card: 500, button: 126, reserve: 0, width: 358},
            {tag: "sign-in", card: 500, button: 84, reserve: 0, width: 400}
        ]
    }
    function test_text_width(data) {
        compare(Sizes.text_width(data.card, data.button, data.reserve), data.width)
    }

    function test_header_height_data() {
        return [
            {tag: "one hint line", hint: 18, height: 80},
            {tag: "hint of 24 px", hint: 24, height: 80},
            {tag: "three hint lines", hint: 54, height: 110}
        ]
    }
    function test_header_height(data) {
        compare(Sizes.header_height(data.hint), data.height)
    }

    function test_usage_rows_data() {
        return [
            {tag: "collapsed", expanded: false, details: 54, height: 88},
            {tag: "expanded, one line", expanded: true, details: 18, height: 120},
            {tag: "expanded, three lines", expanded: true, details: 54, height: 156}
        ]
    }
    function test_usage_rows(data) {
        compare(Sizes.usage_row_height(data.expanded, data.details), data.height)
    }

    function test_usage_list_height_data() {
        const hundred = []
        for (let i = 0; i < 100; ++i)
            hundred.push(88)
        return [
            {tag: "empty", rows: [], height: 0},
            {tag: "one row, no gap", rows: [88], height: 88},
            {tag: "one expanded among three", rows: [88, 156, 88], height: 352},
            {tag: "100 collapsed", rows: hundred, height: 100 * 88 + 99 * 10}
        ]
    }
    function test_usage_list_height(data) {
        compare(Sizes.usage_list_height(data.rows), data.height)
    }

    function test_recharge_panel_data() {
        return [
            {tag: "one description line", description: 18, available: 500, height: 114, width: 500},
            {tag: "two description lines", description: 36, available: 500, height: 132, width: 500},
            {tag: "narrower than the buttons", description: 54, available: 120, height: 150, width: 200}
        ]
    }
    function test_recharge_panel(data) {
        compare(Sizes.recharge_panel_height(data.description), data.height)
        compare(Sizes.recharge_panel_width(data.available), data.width)
    }
}

import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 200
    height: 100

    TestCase {
        name: "LevelMeter"
        when: windowShown

        Component {
            id: meter_component
            LevelMeter {}
        }

        function cleanup() {
            Theme.dark = false
        }

        function heights(meter) {
            const out = []
            for (let i = 0; i < 5; ++i)
                out.push(findChild(meter, "bar" + i).height)
            return out
        }

        function settle(meter, expected) {
            tryVerify(() => JSON.stringify(heights(meter)) === JSON.stringify(expected), 5000,
                      "bars " + JSON.stringify(heights(meter)) + " want " + JSON.stringify(expected))
        }

        function test_bar_heights_data() {
            return [
                {tag: "active, level 2 clamps to full", active: true, level: 2, bars: [10, 14, 12, 14, 10]},
                {tag: "active, level 1", active: true, level: 1, bars: [10, 14, 12, 14, 10]},
                {tag: "active, level 0.5", active: true, level: 0.5, bars: [7, 9, 8, 9, 7]},
                {tag: "active, level 0", active: true, level: 0, bars: [4, 4, 4, 4, 4]},
                {tag: "active, negative level", active: true, level: -1, bars: [4, 4, 4, 4, 4]},
                {tag: "inactive, level 1", active: false, level: 1, bars: [4, 4, 4, 4, 4]},
                {tag: "inactive, level 2", active: false, level: 2, bars: [4, 4, 4, 4, 4]}
            ]
        }

        function test_bar_heights(data) {
            const meter = createTemporaryObject(meter_component, scene, {active: data.active, level: data.level})
            settle(meter, data.bars)
            for (let i = 0; i < 5; ++i) {
                const bar = findChild(meter, "bar" + i)
                compare(bar.x, 5 * i)
                compare(bar.width, 3)
                compare(bar.y + bar.height, 14, "bottom-aligned")
                compare(bar.radius, 2)
            }
        }

        // Heights are whole pixels: a level between two of them draws the nearer one, so a level
        // that moves by less than a pixel (a steady tone's meter, written four times a second)
        // leaves every bar where it is and starts no easing.
        function test_heights_are_whole_pixels_data() {
            return [
                {tag: "level 0.33", level: 0.33, bars: [6, 7, 7, 7, 6]},
                {tag: "level 0.71", level: 0.71, bars: [8, 11, 10, 11, 8]},
                {tag: "level 0.04", level: 0.04, bars: [4, 4, 4, 4, 4]},
                {tag: "level 0.96", level: 0.96, bars: [10, 14, 12, 14, 10]}
            ]
        }

        function test_heights_are_whole_pixels(data) {
            const meter = createTemporaryObject(meter_component, scene, {active: true, level: data.level})
            settle(meter, data.bars)
            // A move of a fraction of a pixel retargets nothing: the bars stand, exactly.
            meter.level = data.level + 0.0004
            compare(heights(meter), data.bars)
            meter.level = data.level - 0.0004
            compare(heights(meter), data.bars)
        }

        function test_colours_data() {
            return [
                {tag: "light active", dark: false, active: true, colour: "#17A34A"},
                {tag: "light idle", dark: false, active: false, colour: "#38111111"},
                {tag: "dark active", dark: true, active: true, colour: "#3EC46D"},
                {tag: "dark idle", dark: true, active: false, colour: "#38ECECEC"}
            ]
        }

        function test_colours(data) {
            Theme.dark = data.dark
            const meter = createTemporaryObject(meter_component, scene, {active: data.active, level: 0})
            tryCompare(findChild(meter, "bar2"), "color", Qt.color(data.colour), 5000)
        }

        function test_switching_off_falls_to_grey_stubs_over_time() {
            const meter = createTemporaryObject(meter_component, scene, {active: true, level: 1})
            settle(meter, [10, 14, 12, 14, 10])
            meter.active = false
            // The change is animated, not immediate.
            verify(findChild(meter, "bar1").height > 4)
            settle(meter, [4, 4, 4, 4, 4])
            tryCompare(findChild(meter, "bar1"), "color", Qt.color("#38111111"), 5000)
        }

        function test_size() {
            const meter = createTemporaryObject(meter_component, scene)
            compare(meter.width, 23)
            compare(meter.height, 14)
        }
    }
}

import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 100
    height: 100

    TestCase {
        id: test_case
        name: "Chevron"
        when: windowShown

        Component {
            id: chevron_component
            Chevron {}
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_fits_its_box_keeping_the_aspect_data() {
            return [
                {tag: "10 x 6", width: 10, height: 6, scale: 0.75, x: 0.75 + 0.5, y: 0.75},
                {tag: "20 x 12", width: 20, height: 12, scale: 1.75, x: 0.75 + (18.5 - 17.5) / 2, y: 0.75},
                {tag: "40 x 6", width: 40, height: 6, scale: 0.75, x: 0.75 + (38.5 - 7.5) / 2, y: 0.75}
            ]
        }

        function test_fits_its_box_keeping_the_aspect(data) {
            const chevron = createTemporaryObject(chevron_component, scene, {width: data.width, height: data.height})
            fuzzyCompare(chevron.fit_scale, data.scale, 1e-9)
            const shape = findChild(chevron, "shape")
            fuzzyCompare(shape.x, data.x, 1e-9)
            fuzzyCompare(shape.y, data.y, 1e-9)
            compare(chevron.stroke_width, 1.5)
        }

        function test_is_10_by_6_and_follows_the_theme() {
            const chevron = createTemporaryObject(chevron_component, scene)
            compare(chevron.width, 10)
            compare(chevron.height, 6)
            compare(chevron.color, Qt.color("#111111"))
            Theme.dark = true
            compare(chevron.color, Qt.color("#ECECEC"))
            compare(chevron.Accessible.role, Accessible.NoRole)
        }
    }
}

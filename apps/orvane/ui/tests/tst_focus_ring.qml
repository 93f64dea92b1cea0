import QtQuick
import QtTest
import Orvane.Ui

Item {
    id: scene
    width: 200
    height: 200

    TestCase {
        id: test_case
        name: "FocusRing"
        when: windowShown

        Component {
            id: host_component
            Rectangle {
                x: 20
                y: 20
                width: 100
                height: 36
                color: Theme.surface_color
                property alias ring: ring
                FocusRing {
                    id: ring
                }
            }
        }

        function cleanup() {
            Theme.dark = false
        }

        function test_stands_three_pixels_outside_its_parent() {
            const host = createTemporaryObject(host_component, scene)
            compare(host.ring.x, -3)
            compare(host.ring.y, -3)
            compare(host.ring.width, 106)
            compare(host.ring.height, 42)
            compare(host.ring.radius, 12)
            compare(host.ring.border.width, 3)
            compare(host.ring.color, Qt.color("#00000000"))
        }

        function test_follows_the_theme() {
            const host = createTemporaryObject(host_component, scene)
            compare(host.ring.border.color, Qt.color("#4D2F6FEB"))
            Theme.dark = true
            compare(host.ring.border.color, Qt.color("#4D5A8CF0"))
        }

        function test_host_can_give_another_radius() {
            const host = createTemporaryObject(host_component, scene)
            host.ring.radius = 21
            compare(host.ring.radius, 21)
        }
    }
}

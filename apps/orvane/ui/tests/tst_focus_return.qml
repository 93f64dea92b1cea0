import QtQuick
import QtTest
import Orvane.Ui

// Where FocusReturn sends the focus when a child closes with no opener to give it back to: the
// first Tab stop of what lies beneath, as Tab walks it.
Item {
    id: scene
    width: 600
    height: 400

    // A rail before the page, the page's controls (some that Tab passes over), a control after.
    Component {
        id: window_component
        Item {
            property alias page: page
            anchors.fill: parent
            Rectangle {
                objectName: "rail_button"
                width: 40
                height: 20
                activeFocusOnTab: true
            }
            Item {
                id: page
                objectName: "page"
                x: 50
                width: 400
                height: 300
                Column {
                    Rectangle {
                        objectName: "hidden"
                        width: 40
                        height: 20
                        activeFocusOnTab: true
                        visible: false
                    }
                    Rectangle {
                        objectName: "disabled"
                        width: 40
                        height: 20
                        activeFocusOnTab: true
                        enabled: false
                    }
                    Item {
                        width: 40
                        height: 20
                        opacity: 0
                        Rectangle {
                            objectName: "faded"
                            width: 40
                            height: 20
                            activeFocusOnTab: true
                        }
                    }
                    Rectangle {
                        objectName: "label"
                        width: 40
                        height: 20
                    }
                    FocusScope {
                        width: 40
                        height: 40
                        Rectangle {
                            objectName: "first"
                            width: 40
                            height: 20
                            activeFocusOnTab: true
                        }
                    }
                    Rectangle {
                        objectName: "second"
                        width: 40
                        height: 20
                        activeFocusOnTab: true
                    }
                }
                Item {
                    objectName: "empty"
                    width: 10
                    height: 10
                    Rectangle {
                        width: 5
                        height: 5
                    }
                }
            }
            Rectangle {
                objectName: "after"
                x: 500
                width: 40
                height: 20
                activeFocusOnTab: true
            }
        }
    }

    FocusReturn {
        id: keeper
    }

    TestCase {
        name: "FocusReturn"
        when: windowShown

        function test_first_tab_stop() {
            const made = createTemporaryObject(window_component, scene)
            waitForRendering(made)
            // Tab passes over what is hidden, disabled or faded out, and over what takes no focus.
            compare(keeper.first_tab_stop(made.page).objectName, "first")
            // Once it is gone, the next one.
            findChild(made, "first").visible = false
            compare(keeper.first_tab_stop(made.page).objectName, "second")
        }

        function test_no_tab_stop_inside() {
            const made = createTemporaryObject(window_component, scene)
            waitForRendering(made)
            // Nothing inside: never a control outside it (the one after, or the rail round the end).
            compare(keeper.first_tab_stop(findChild(made, "empty")), null)
            compare(keeper.first_tab_stop(null), null)
            made.page.visible = false
            compare(keeper.first_tab_stop(made.page), null)
        }
    }
}

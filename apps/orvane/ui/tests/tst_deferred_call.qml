import QtQuick
import QtTest
import Orvane.Ui

// A call deferred to the end of the current change: it comes once however often it was asked
// for, and never to an element destroyed, or whose page was taken down, before it came.
Item {
    id: scene
    width: 200
    height: 200

    property int calls: 0

    Component {
        id: holder_component
        Item {
            property alias later: later
            DeferredCall {
                id: later
                onTriggered: scene.calls += 1
            }
        }
    }
    // Pages as the shell holds them: a new list replaces the page.
    Component {
        id: pages_component
        Item {
            id: pages
            property int page: 0
            property var shown: null
            Repeater {
                model: [pages.page]
                delegate: Item {
                    id: page
                    DeferredCall {
                        id: later
                        onTriggered: scene.calls += 1
                    }
                    function ask() { later.schedule() }
                    Component.onCompleted: pages.shown = page
                }
            }
        }
    }

    TestCase {
        name: "DeferredCall"
        when: windowShown

        function init() {
            scene.calls = 0
        }

        function test_calls_asked_for_in_one_change_come_once() {
            const holder = createTemporaryObject(holder_component, scene)
            holder.later.schedule()
            holder.later.schedule()
            verify(holder.later.pending)
            compare(scene.calls, 0, "not before the change has ended")
            tryCompare(scene, "calls", 1)
            verify(!holder.later.pending)
            wait(0)
            compare(scene.calls, 1)
            holder.later.schedule()
            tryCompare(scene, "calls", 2, 5000, "asked for again, it comes again")
        }

        function test_a_cancelled_call_does_not_come() {
            const holder = createTemporaryObject(holder_component, scene)
            holder.later.schedule()
            holder.later.cancel()
            verify(!holder.later.pending)
            wait(0)
            wait(0)
            compare(scene.calls, 0)
        }

        function test_an_element_destroyed_before_its_call_gets_none() {
            const holder = holder_component.createObject(scene)
            holder.later.schedule()
            // The same change destroys the element; Qt deletes it on a later turn.
            holder.destroy()
            wait(0)
            wait(0)
            wait(10)
            compare(scene.calls, 0)
        }

        function test_a_call_inside_an_element_destroyed_with_its_parent_gets_none() {
            const outer = createTemporaryObject(pages_component, scene)
            const page = outer.shown
            page.ask()
            outer.destroy()
            wait(0)
            wait(0)
            wait(10)
            compare(scene.calls, 0)
        }

        function test_a_page_taken_down_before_its_call_gets_none() {
            const pages = createTemporaryObject(pages_component, scene)
            const first = pages.shown
            first.ask()
            // The same change replaces the page.
            pages.page = 1
            verify(pages.shown !== first)
            wait(0)
            wait(0)
            wait(10)
            compare(scene.calls, 0)
        }
    }
}

// The history list and detail, shown in history mode while there are records or a search.
// Until the list exists this page draws nothing; it carries the extents the shell compares:
// `extent_exceeded` is set by the shell whenever one of them changes.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window.
    property var window: null
    // The length of the scrolling record list, and the length available to it.
    property real content_extent: 0
    property real available_extent: height
    property bool extent_exceeded: false
}

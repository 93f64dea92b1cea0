// The application logo, drawn square at its size from the program's own artwork. An image node
// without a name for assistive tools.
import QtQuick

Image {
    id: root

    property int size: 36

    width: size
    height: size
    sourceSize: Qt.size(size, size)
    source: "image://orvane-logo/" + size
    Accessible.role: Accessible.Graphic
}

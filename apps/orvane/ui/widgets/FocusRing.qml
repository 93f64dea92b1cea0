// The keyboard focus ring: a 3 px outline 3 px outside its parent, corner radius 12 unless the
// host gives another. The host decides when it shows (usually `visible: host.activeFocus`).
import QtQuick
import Orvane.Ui

Rectangle {
    anchors.fill: parent
    anchors.margins: -Theme.focus_ring_gap
    radius: Theme.length_12
    color: Theme.transparent_color
    border.width: Theme.focus_ring_width
    border.color: Theme.focus_ring_color
}

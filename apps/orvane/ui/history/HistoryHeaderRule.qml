// The 1 px rule under the history page header.
import QtQuick
import Orvane.Ui

Rectangle {
    implicitHeight: 1
    color: Theme.border_color
}

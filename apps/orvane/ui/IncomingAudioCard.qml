// The incoming-audio row at the bottom of the route card: a 51 px row. Stand-in until the row is built.
import QtQuick

Item {
    property var window: null

    implicitHeight: 51
    height: 51
}

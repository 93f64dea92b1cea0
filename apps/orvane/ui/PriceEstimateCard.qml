// The price estimate of the summary card (signed in with the Orvane service): a 51 px row. Stand-in until the row is built.
import QtQuick

Item {
    property var window: null

    implicitHeight: 51
    height: 51
}

// The billing choice of the summary card (shown while signed in): a 51 px row. Stand-in until the row is built.
import QtQuick

Item {
    property var window: null

    implicitHeight: 51
    height: 51
}

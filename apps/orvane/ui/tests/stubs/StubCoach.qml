// Stands in for the feature tour in tests: reports a card height.
import QtQuick

Item {
    property real card_height: 180
}

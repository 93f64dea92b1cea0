// How one direction of audio flows: the source box, an arrow, the program's own box
// ("Orvane" over "Translate"), an arrow and the target box. The three boxes share the width
// equally and are centred vertically on the tallest; the diagram is as tall as that box.
import QtQuick
import Orvane.Ui
import "../widgets/layout_rules.js" as Rules

Item {
    id: root

    property string source_title: ""
    property string source_caption: ""
    property bool source_highlighted: false
    property string target_title: ""
    property string target_caption: ""
    property bool target_highlighted: false

    readonly property real diagram_height: Math.max(source_card.natural_height, middle_card.natural_height,
                                                    target_card.natural_height)
    readonly property var geometry: Rules.flow_cards_geometry(width, diagram_height)

    implicitHeight: diagram_height
    height: diagram_height

    RouteNodeCard {
        id: source_card
        objectName: "source_card"
        x: root.geometry.cards[0].x
        y: (root.diagram_height - height) / 2
        width: root.geometry.cards[0].width
        height: natural_height
        title: root.source_title
        caption: root.source_caption
        highlighted: root.source_highlighted
    }

    RouteArrow {
        objectName: "first_arrow"
        x: root.geometry.arrows[0].x
        y: root.geometry.arrows[0].y
    }

    RouteNodeCard {
        id: middle_card
        objectName: "middle_card"
        x: root.geometry.cards[1].x
        y: (root.diagram_height - height) / 2
        width: root.geometry.cards[1].width
        height: natural_height
        title: "Orvane"
        caption: Tr.t("翻译", "Translate")
    }

    RouteArrow {
        objectName: "second_arrow"
        x: root.geometry.arrows[1].x
        y: root.geometry.arrows[1].y
    }

    RouteNodeCard {
        id: target_card
        objectName: "target_card"
        x: root.geometry.cards[2].x
        y: (root.diagram_height - height) / 2
        width: root.geometry.cards[2].width
        height: natural_height
        title: root.target_title
        caption: root.target_caption
        highlighted: root.target_highlighted
    }
}

// The language list that the two language chips open: a 260 px card under the chip with a
// heading naming the side, the languages (the meeting languages, or the venue's speech or
// playback languages), a note on what is available and, for the first service, a hint to pick
// another model. It grows to 580 px and then scrolls; the window's keys move its highlight and
// keep its offset (`language_menu_scroll`).
import QtQuick
import Orvane.Ui
import "../private" as Private
import "language_menu_rules.js" as Rules

Item {
    id: root

    // The main window (the menu's side and mode, the language models, `select_language_row`).
    property var window: null
    // How far left of the window's `language_menu_x` the chip stands (LanguageMenu).
    property real chip_shift: 0

    readonly property bool venue: window ? window.venue_language_menu : false
    readonly property bool first_side: window ? window.language_menu_picker === 0 : true
    // Inner inset of the scroll area and side padding of its content.
    readonly property real inset: Platform.windows ? 1 : 7
    readonly property real padding: Platform.windows ? 6 : 0
    readonly property bool hint_shown: !window
        || Math.abs(venue ? window.venue_provider_index : window.provider_index) < 0.000001
    readonly property real content_height: column.implicitHeight
    readonly property real card_height: Rules.list_card_height(content_height)
    readonly property real visible_height: card_height - 2 * inset
    readonly property bool content_overflows: host.overflowing
    readonly property real row_width: host.content_width - 2 * padding
    readonly property string heading: venue ? (first_side ? Tr.t("现场发言的语言", "Venue speech language")
                                                          : Tr.t("扬声器播报的语言", "Speaker playback language"))
                                            : (first_side ? Tr.t("我说的语言", "Language I speak")
                                                          : Tr.t("对方说的语言", "Language they speak"))
    readonly property string note: venue
        ? Tr.t("实际可用的语言以所选口译服务与音色为准。",
               "Available languages depend on the selected interpretation service and voice.")
        : Tr.t("选了对面正在用的语言时，两边会自动互换。实际可用的语言以所选翻译服务为准。",
               "Picking the other side's language swaps the two. Available languages depend on the selected service.")
    readonly property alias scroll_host: host

    objectName: "LanguageMenuList"
    x: window ? window.language_menu_x - chip_shift : 0
    y: 50
    width: 260
    height: card_height

    Private.Shadow {
        corner_radius: Theme.radius_small
        blur: 6
    }

    Rectangle {
        objectName: "panel"
        anchors.fill: parent
        radius: Theme.radius_medium
        color: Theme.surface_color
        border.width: 1
        border.color: Theme.border_color
    }

    ScrollHost {
        id: host
        objectName: "list_host"
        x: root.inset
        y: root.inset
        width: 260 - 2 * root.inset
        height: root.visible_height
        content_height: Math.max(root.visible_height, root.content_height)
        scroll_bar_corner_radius: 11
        onValueChanged: {
            if (root.window && root.window.language_menu_scroll !== value)
                root.window.language_menu_scroll = value
        }

        Column {
            id: column
            width: host.content_width
            topPadding: root.padding
            bottomPadding: root.padding
            leftPadding: root.padding

            Item {
                objectName: "heading_strip"
                width: root.row_width
                height: 34
                Text {
                    objectName: "heading"
                    x: 10
                    y: 6
                    height: 20
                    text: root.heading
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text_color
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Repeater {
                objectName: "meeting_rows"
                model: !root.venue && root.window ? root.window.meeting_language_options : null
                delegate: MeetingLanguageRow {
                    required property int index
                    required property var model
                    objectName: "meeting_row_" + index
                    window: root.window
                    row_index: index
                    row_data: model
                    width: root.row_width
                }
            }

            Repeater {
                objectName: "venue_rows"
                model: root.venue && root.window ? Rules.values_of(root.window.venue_language_rows) : []
                delegate: VenueLanguageRow {
                    required property int index
                    required property var modelData
                    objectName: "venue_row_" + index
                    window: root.window
                    row_index: index
                    row_text: String(modelData)
                    width: Math.max(root.row_width, minimum_width)
                }
            }

            Column {
                objectName: "footer"
                width: root.row_width
                topPadding: 6
                bottomPadding: 4
                spacing: 4

                BodyText {
                    objectName: "note"
                    x: 10
                    width: Math.max(root.row_width - 20, 0)
                    height: implicitHeight
                    text: root.note
                    font_size: Theme.length_12
                    wrap: Text.WordWrap
                    color: Theme.muted_color
                }

                Loader {
                    objectName: "model_hint"
                    active: root.hint_shown
                    x: 10
                    width: Math.max(root.row_width - 20, 0)
                    height: item ? item.implicitHeight : 0
                    sourceComponent: BodyText {
                        text: Tr.t("需要其他语言请选择其他模型", "Choose another model if you need other languages.")
                        font_size: Theme.length_12
                        wrap: Text.WordWrap
                        color: Theme.muted_color
                    }
                }
            }
        }
    }

    // Both ways: the window keeps the list's offset (its keys and its opening place it).
    Binding {
        target: host
        property: "value"
        value: root.window ? root.window.language_menu_scroll : 0
    }
}

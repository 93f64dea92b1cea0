// A warning line of the monitor card: 12 px text in the danger colour, wrapped to its width.
// The text may come from the application, so it is never read as markup.
import QtQuick
import Orvane.Ui

BodyText {
    font_size: 12
    color: Theme.danger_color
    wrap: Text.WordWrap
}

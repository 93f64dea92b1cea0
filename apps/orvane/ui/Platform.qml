// Which platform's wording and fonts the components use; mirrors the main window's
// windows_platform. Components read this instead of the window's property.
pragma Singleton
import QtQuick

QtObject {
    property bool windows: false
    // Line glyphs are drawn into 4-sample layers under the hardware renderers (see Glyph); a
    // benchmark turns it off to compare.
    property bool multisampled_glyphs: true
}

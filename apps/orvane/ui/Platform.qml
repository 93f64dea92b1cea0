// Which platform's wording and fonts the components use; mirrors the main window's
// windows_platform. Components read this instead of the window's property.
pragma Singleton
import QtQuick

QtObject {
    property bool windows: false
}

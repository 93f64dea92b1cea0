// Texts the application wrote into properties, shown in the interface language through the
// runtime text localizer: `text: RuntimeText.localize(root.status_text)`. localize reads
// `ready` and `english` as properties, so such bindings update when either changes.
pragma Singleton
import QtQuick

QtObject {
    // Render runtime texts in English; kept equal to the main window's english_ui.
    property bool english: false
    // Runtime texts pass through the application's handler; until it is installed they show
    // exactly as supplied.
    property bool ready: false
    // The application's handler: an object with localize_text(text, english) -> text.
    property QtObject localize_text_handler: null

    // The handler's answer; the empty text while no handler is installed.
    function localize_text(text, in_english) {
        return localize_text_handler ? localize_text_handler.localize_text(text, in_english) : ""
    }

    function localize(text) {
        if (!ready)
            return text
        return localize_text(text, english)
    }
}

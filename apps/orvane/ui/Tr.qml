// Texts of the UI definition in both languages: Tr.t("中文", "English") follows Tr.index
// (1 English, anything else Chinese); bindings that call it update when the index changes.
pragma Singleton
import QtQuick

QtObject {
    property int index: 0

    // A missing or empty English text falls back to the Chinese one.
    function t(zh, en) {
        return index === 1 && en !== undefined && en !== null && en !== "" ? en : zh
    }
}

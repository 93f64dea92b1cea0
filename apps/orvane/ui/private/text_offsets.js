// Conversions between UTF-8 byte offsets (the application's) and positions in a QML string.
.pragma library

// The string position of a UTF-8 byte offset, moved forward to the next character boundary
// and clamped to the text.
function position_of_byte_offset(text, offset) {
    if (offset <= 0)
        return 0
    let bytes = 0
    let position = 0
    while (position < text.length && bytes < offset) {
        const code = text.codePointAt(position)
        bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4
        position += code >= 0x10000 ? 2 : 1
    }
    return position
}

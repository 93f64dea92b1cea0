// Constant path data of the line glyphs, on the 24 × 24 grid, shared by every instance.
.pragma library

// IconButton: "play" and "stop" are filled, the others stroked.
var button_glyphs = {
    "search": "M 11 4 A 7 7 0 1 1 11 18 A 7 7 0 1 1 11 4 M 20 20 L 16.5 16.5",
    "download": "M 12 4 L 12 15 M 7 10 L 12 15 L 17 10 M 5 20 L 19 20",
    "wave": "M 4 10 L 4 14 M 8 7 L 8 17 M 12 4 L 12 20 M 16 8 L 16 16 M 20 10 L 20 14",
    "trash": "M 4 7 L 20 7 M 10 11 L 10 17 M 14 11 L 14 17 M 6 7 L 7 20 L 17 20 L 18 7 M 9 7 L 9 4 L 15 4 L 15 7",
    "close": "M 6 6 L 18 18 M 18 6 L 6 18",
    "copy": "M 11 9 L 18 9 A 2 2 0 0 1 20 11 L 20 18 A 2 2 0 0 1 18 20 L 11 20 A 2 2 0 0 1 9 18 L 9 11 A 2 2 0 0 1 11 9 Z M 5 15 L 5 5 A 2 2 0 0 1 7 3 L 17 3",
    "refresh": "M 20 11 A 8 8 0 0 0 5.1 8 M 4 5 L 4 9 L 8 9 M 4 13 A 8 8 0 0 0 18.9 16 M 20 19 L 20 15 L 16 15",
    "play": "M 8 5 L 8 19 L 19 12 Z",
    "stop": "M 9 7 L 15 7 A 2 2 0 0 1 17 9 L 17 15 A 2 2 0 0 1 15 17 L 9 17 A 2 2 0 0 1 7 15 L 7 9 A 2 2 0 0 1 9 7 Z"
}

// Icon: `dots` are the subpaths drawn as round dots.
var icon_glyphs = {
    "wallet": {
        path: "M 5 4 L 19 4 L 19 7 M 4 7 L 20 7 L 20 20 L 4 20 Z M 20 11 L 15 11 L 15 16 L 20 16",
        dots: "M 16.5 13.5 L 16.51 13.5"
    },
    "return": {
        path: "M 20 4 L 20 11 Q 20 12.2426 19.1213 13.1213 Q 18.2426 14 17 14 L 4 14 M 9 9 L 4 14 L 9 19",
        dots: ""
    },
    "mic": {
        path: "M 12 3 C 10.34 3 9 4.34 9 6 L 9 12 C 9 13.66 10.34 15 12 15 C 13.66 15 15 13.66 15 12 L 15 6 C 15 4.34 13.66 3 12 3 Z M 5 11 Q 5 13.8995 7.0503 15.9497 Q 9.1005 18 12 18 Q 14.8995 18 16.9497 15.9497 Q 19 13.8995 19 11 M 12 18 L 12 21",
        dots: ""
    },
    "speaker": {
        path: "M 11 5 L 6 9 L 3 9 L 3 15 L 6 15 L 11 19 Z M 15.5 8.5 Q 16.9293 9.9582 16.9293 12 Q 16.9293 14.0418 15.5 15.5 M 18.5 5.5 Q 20.2922 7.2168 20.9515 9.6084 Q 21.6107 12 20.9515 14.3916 Q 20.2922 16.7832 18.5008 18.4993",
        dots: ""
    },
    "key": {
        path: "M 8 11 Q 6.3431 11 5.1716 12.1716 Q 4 13.3431 4 15 Q 4 16.6569 5.1716 17.8284 Q 6.3431 19 8 19 Q 9.6569 19 10.8284 17.8284 Q 12 16.6569 12 15 Q 12 13.3431 10.8284 12.1716 Q 9.6569 11 8 11 M 10.8 12.2 L 19 4 M 16 7 L 19 10 M 14 9 L 16 11",
        dots: ""
    },
    "card": {
        path: "M 6 6 L 18 6 Q 18.8284 6 19.4142 6.5858 Q 20 7.1716 20 8 L 20 16 Q 20 16.8284 19.4142 17.4142 Q 18.8284 18 18 18 L 6 18 Q 5.1716 18 4.5858 17.4142 Q 4 16.8284 4 16 L 4 8 Q 4 7.4641 4.2679 7 Q 4.5359 6.5359 5 6.2679 Q 5.4641 6 6 6 Z M 8 10 L 8 14 M 12 10 L 12 14 M 16 10 L 16 14",
        dots: ""
    },
    "monitor": {
        path: "M 3 4 L 21 4 L 21 16 L 3 16 Z M 8 20 L 16 20 M 12 16 L 12 20",
        dots: ""
    },
    "user": {
        path: "M 12 3 Q 10.3431 3 9.1716 4.1716 Q 8 5.3431 8 7 Q 8 8.6569 9.1716 9.8284 Q 10.3431 11 12 11 Q 13.6569 11 14.8284 9.8284 Q 16 8.6569 16 7 Q 16 5.3431 14.8284 4.1716 Q 13.6569 3 12 3 M 4 21 L 4 19 Q 4 15.6863 6.3431 13.3431 Q 8.6863 11 12 11 Q 15.3137 11 17.6569 13.3431 Q 20 15.6863 20 19 L 20 21",
        dots: ""
    },
    "shield": {
        path: "M 12 3 L 5 6 L 5 12 C 5 16.5 8 19.5 12 21 C 16 19.5 19 16.5 19 12 L 19 6 Z",
        dots: ""
    },
    "alert": {
        path: "M 12 3 Q 8.2721 3 5.636 5.636 Q 3 8.2721 3 12 Q 3 15.7279 5.636 18.364 Q 8.2721 21 12 21 Q 15.7279 21 18.364 18.364 Q 21 15.7279 21 12 Q 21 8.2721 18.364 5.636 Q 15.7279 3 12 3 M 12 8 L 12 13",
        dots: "M 12 16.5 L 12 16.51"
}
    }

function has(table, name) {
    return Object.prototype.hasOwnProperty.call(table, name)
}

// The IconButton glyph's path data, or "" for a name that is not one of the nine.
function button_path(name) {
    return has(button_glyphs, name) ? button_glyphs[name] : ""
}

// The Icon glyph as {path, dots}, or null for a name that is not one of the ten.
function icon_glyph(name) {
    return has(icon_glyphs, name) ? icon_glyphs[name] : null
}

// SelectableRow's check mark of the current choice.
var check_mark_path = "M 5 12 L 10 17 L 19 7"

// LineIcon: the eight item glyphs, stroked only.
var line_icon_glyphs = {
    "wave": "M 4 10 L 4 14 M 8 7 L 8 17 M 12 4 L 12 20 M 16 8 L 16 16 M 20 10 L 20 14",
    "clock": "M 12 3 A 9 9 0 0 1 12 21 A 9 9 0 0 1 12 3 M 12 7 L 12 12 L 15 14",
    "settings": "M 4 6 L 14 6 M 18 6 L 20 6 M 4 12 L 8 12 M 12 12 L 20 12 M 4 18 L 16 18 M 16 4 A 2 2 0 0 0 16 8 A 2 2 0 0 0 16 4 M 10 10 A 2 2 0 0 0 10 14 A 2 2 0 0 0 10 10 M 18 16 A 2 2 0 0 0 18 20 A 2 2 0 0 0 18 16",
    "globe": "M 12 3 A 9 9 0 0 1 12 21 A 9 9 0 0 1 12 3 M 3 12 L 21 12 M 12 3 A 14 14 0 0 1 12 21 M 12 3 A 14 14 0 0 0 12 21",
    "headphones": "M 3 18 L 3 12 A 9 9 0 0 1 21 12 L 21 18 M 21 19 A 2 2 0 0 1 19 21 L 18 21 L 18 15 L 21 15 Z M 3 19 A 2 2 0 0 0 5 21 L 6 21 L 6 15 L 3 15 Z",
    "monitor": "M 5 4 L 19 4 A 2 2 0 0 1 21 6 L 21 14 A 2 2 0 0 1 19 16 L 5 16 A 2 2 0 0 1 3 14 L 3 6 A 2 2 0 0 1 5 4 Z M 8 20 L 16 20 M 12 16 L 12 20",
    "user": "M 12 3 A 4 4 0 0 0 12 11 A 4 4 0 0 0 12 3 M 4 21 L 4 19 A 8 8 0 0 1 20 19 L 20 21",
    "receipt": "M 5 3 L 19 3 L 19 21 L 16 19 L 13 21 L 10 19 L 7 21 L 5 19 Z M 8 8 L 16 8 M 8 12 L 16 12 M 8 16 L 13 16"
}

function line_icon_path(name) {
    return has(line_icon_glyphs, name) ? line_icon_glyphs[name] : ""
}

// The rail's appearance toggle: a sun (disc of radius 4, eight rays from radius 8 to 10) and
// a crescent moon.
var sun_path = "M 16 12 A 4 4 0 1 1 8 12 A 4 4 0 1 1 16 12"
    + " M 12 2 L 12 4 M 19.0711 4.9289 L 17.6569 6.3431 M 22 12 L 20 12 M 19.0711 19.0711 L 17.6569 17.6569"
    + " M 12 22 L 12 20 M 4.9289 19.0711 L 6.3431 17.6569 M 2 12 L 4 12 M 4.9289 4.9289 L 6.3431 6.3431"
var moon_path = "M 9.5 4 A 8 8 0 1 0 20 14.5 A 8 8 0 0 1 9.5 4 Z"

// The language pair's swap: an arrow to the right above an arrow to the left.
var swap_path = "M 4 8 L 19 8 M 15 4 L 19 8 L 15 12 M 20 16 L 5 16 M 9 12 L 5 16 L 9 20"

// Whether Retry of the connection banner held the keyboard focus when it was pressed. A retry
// that fails again makes the banner anew (the old one goes as the start begins), and the new
// banner's Retry takes the focus back (ReadyConnectionBanner); a session that goes live
// forgets it (Main.qml).
.pragma library

var had_focus = false

// A key combination as a keyboard delivers it to the window. Keyboards on Windows and X11 send
// Shift+Tab as Backtab with Shift held, never as Tab with Shift: a handler that reacts to
// Backtab alone would otherwise be driven in a way no user drives it. The shot tool and the
// test control channel both press keys through this.
#pragma once

#include <QKeyCombination>
#include <QKeyEvent>
#include <QString>

namespace orvane::ui {

struct KeyStroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
};

inline KeyStroke keyboard_stroke(QKeyCombination combination) {
    const Qt::KeyboardModifiers held = combination.keyboardModifiers();
    if (combination.key() == Qt::Key_Tab && held.testFlag(Qt::ShiftModifier)) return {Qt::Key_Backtab, held};
    return {combination.key(), held};
}

// Whether the keys of `event` move the keyboard focus along the Tab order (Tab, Shift+Tab or
// Backtab, with no Ctrl, Alt or Meta, as the toolkit's own Tab order takes them), and which way.
inline bool tab_move(const QKeyEvent& event, bool& forward) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (event.key() == Qt::Key_Backtab) {
        forward = false;
        return true;
    }
    if (event.key() != Qt::Key_Tab) return false;
    forward = !(event.modifiers() & Qt::ShiftModifier);
    return true;
}

// The text of a Tab or Backtab press: the tab character, as Windows gives both.
inline QString tab_key_text() { return QStringLiteral("\t"); }

}  // namespace orvane::ui

// A key combination as a keyboard delivers it to the window. Keyboards on Windows and X11 send
// Shift+Tab as Backtab with Shift held, never as Tab with Shift: a handler that reacts to
// Backtab alone would otherwise be driven in a way no user drives it. The shot tool and the
// test control channel both press keys through this.
#pragma once

#include <QKeyCombination>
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

// The text of a Tab or Backtab press: the tab character, as Windows gives both.
inline QString tab_key_text() { return QStringLiteral("\t"); }

}  // namespace orvane::ui

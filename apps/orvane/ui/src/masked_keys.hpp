// Keeps the characters typed into a masked input (a password or key field) from the screen
// reader. The toolkit hands every key the window receives to the accessibility bus before the
// window sees it, and a screen reader decides whether to echo a key by the field that holds the
// focus when it gets to the key: on a busy machine that can be after Tab has already moved the
// focus on (the toolkit waits only briefly for the bus, then lets the window go on), and the
// last typed characters of a key were spoken. A character typed into a masked input, with no
// other key held and no Ctrl, Alt or Meta, is given to the window straight away instead, and the
// bus never carries it; every other key (Tab, the screen reader's own keys and commands) goes
// the usual way.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QSet>

namespace orvane::ui {

class MaskedKeysFilter final : public QObject, public QAccessible::ActivationObserver {
public:
    MaskedKeysFilter();
    ~MaskedKeysFilter() override;
    MaskedKeysFilter(const MaskedKeysFilter&) = delete;
    MaskedKeysFilter& operator=(const MaskedKeysFilter&) = delete;

    // Whether a key press or release of `text` with `modifiers` is a character typed into a
    // masked input, given whether another key is held down.
    static bool is_masked_character(const QString& text, Qt::KeyboardModifiers modifiers, bool other_key_held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The toolkit's accessibility bridge filters the application's events once accessibility
    // turns on; an application's filters run last installed first, so this one is put in front
    // again then.
    void accessibilityActiveChanged(bool active) override;
    void move_to_front();

    QSet<int> held_;  // keys pressed and not yet released that went the usual way
    QSet<int> bypassed_;  // keys whose press was given to the window straight away
};

}  // namespace orvane::ui

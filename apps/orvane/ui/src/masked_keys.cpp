#include "masked_keys.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace orvane::ui {

namespace {

// Whether the window's focus is in a masked single-line input.
bool masked_input_focused(QObject* watched) {
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (window == nullptr) return false;
    const QQuickItem* focused = window->activeFocusItem();
    if (focused == nullptr || !focused->inherits("QQuickTextInput")) return false;
    // TextInput.Password and TextInput.PasswordEchoOnEdit.
    const int echo = focused->property("echoMode").toInt();
    return echo == 2 || echo == 3;
}

}  // namespace

MaskedKeysFilter::MaskedKeysFilter() {
    QCoreApplication::instance()->installEventFilter(this);
    QAccessible::installActivationObserver(this);
}

MaskedKeysFilter::~MaskedKeysFilter() { QAccessible::removeActivationObserver(this); }

bool MaskedKeysFilter::is_masked_character(const QString& text, Qt::KeyboardModifiers modifiers,
                                           bool other_key_held) {
    if (other_key_held || text.isEmpty()) return false;
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    for (const QChar c : text) {
        if (!c.isPrint()) return false;
    }
    return true;
}

bool MaskedKeysFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A release the window never sees (it lost the keyboard meanwhile) leaves no key held.
    if (type == QEvent::ApplicationStateChange || type == QEvent::WindowDeactivate) {
        held_.clear();
        bypassed_.clear();
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    bool bypass = false;
    if (type == QEvent::KeyPress) {
        bypass = bypassed_.contains(code) ||
                 (masked_input_focused(watched) && is_masked_character(key->text(), key->modifiers(), !held_.isEmpty()));
        if (bypass) {
            bypassed_.insert(code);
        } else if (code != Qt::Key_Shift && code != Qt::Key_AltGr) {
            // Shift and AltGr only choose the character; any other key held (the screen
            // reader's own modifier, say) makes the next character part of a command.
            held_.insert(code);
        }
    } else if (!key->isAutoRepeat()) {
        bypass = bypassed_.remove(code);
        held_.remove(code);
    } else {
        bypass = bypassed_.contains(code);
    }
    if (!bypass) return false;
    // Sent again by the application itself: no longer spontaneous, so the bridge lets it pass.
    const std::unique_ptr<QKeyEvent> again(key->clone());
    QCoreApplication::sendEvent(watched, again.get());
    return true;
}

void MaskedKeysFilter::accessibilityActiveChanged(bool active) {
    if (active) QTimer::singleShot(0, this, [this] { move_to_front(); });
}

void MaskedKeysFilter::move_to_front() { QCoreApplication::instance()->installEventFilter(this); }

}  // namespace orvane::ui

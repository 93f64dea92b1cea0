#include "masked_keys.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <iterator>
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

MaskedKeysFilter::MaskedKeysFilter(Bridge bridge) : bridge_(bridge) {
    QCoreApplication::instance()->installEventFilter(this);
    QAccessible::installActivationObserver(this);
    limit_.setSingleShot(true);
    QObject::connect(&limit_, &QTimer::timeout, this, [this] { release_front(); });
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
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!event->spontaneous()) {
        if (sending_ || order_.empty()) return false;
        if (qobject_cast<QQuickWindow*>(watched) == nullptr) {
            // The window hands the system's event itself to its items: the bridge let it pass.
            if (!order_.back().held && order_.back().source == event) order_.pop_back();
            return false;
        }
        // The bridge hands a key back to the window it came to, as an event of the application's.
        return bus_key_back(watched, *key);
    }
    release_front();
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
    if (!bypass) {
        // The bridge holds the key until the bus has answered for it: what follows waits for it.
        const bool bridge_on = bridge_ == Bridge::always || QAccessible::isActive();
        if (bridge_on && qobject_cast<QQuickWindow*>(watched) != nullptr) {
            Typed typed;
            typed.type = type;
            typed.code = code;
            typed.repeat = key->isAutoRepeat();
            typed.handed = std::chrono::steady_clock::now();
            typed.target = watched;
            typed.source = event;
            order_.push_back(std::move(typed));
            if (!limit_.isActive()) limit_.start(kBusAnswerLimit);
        }
        return false;
    }
    if (!order_.empty()) {
        // A key before it is still on the bus: the character waits for it.
        Typed typed;
        typed.type = type;
        typed.code = code;
        typed.target = watched;
        typed.held.reset(static_cast<QKeyEvent*>(key->clone()));
        order_.push_back(std::move(typed));
        return true;
    }
    // Sent again by the application itself: no longer spontaneous, so the bridge lets it pass.
    send(watched, *key);
    return true;
}

void MaskedKeysFilter::send(QObject* target, const QKeyEvent& key) {
    if (target == nullptr) return;
    const std::unique_ptr<QKeyEvent> again(key.clone());
    const bool was_sending = sending_;
    sending_ = true;
    QCoreApplication::sendEvent(target, again.get());
    sending_ = was_sending;
}

bool MaskedKeysFilter::bus_key_back(QObject* window, const QKeyEvent& key) {
    const auto stands_for = [&](const Typed& typed) {
        return !typed.held && typed.type == key.type() && typed.code == key.key() &&
               typed.repeat == key.isAutoRepeat() && typed.target == window;
    };
    auto it = std::find_if(order_.begin(), order_.end(), stands_for);
    if (it == order_.end()) return false;
    // The keys on the bus before it were kept by the screen reader; the characters among them
    // go first.
    std::deque<Typed> before;
    before.insert(before.end(), std::make_move_iterator(order_.begin()), std::make_move_iterator(it));
    order_.erase(order_.begin(), std::next(it));
    for (const Typed& typed : before) {
        if (typed.held) send(typed.target, *typed.held);
    }
    send(window, key);
    release_front();
    return true;
}

void MaskedKeysFilter::release_front() {
    const auto now = std::chrono::steady_clock::now();
    while (!order_.empty()) {
        Typed& front = order_.front();
        if (!front.held && now - front.handed < kBusAnswerLimit) break;
        const Typed typed = std::move(front);
        order_.pop_front();
        if (typed.held) send(typed.target, *typed.held);
    }
    if (order_.empty()) {
        limit_.stop();
    } else {
        const auto waited = now - order_.front().handed;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kBusAnswerLimit - waited);
        limit_.start(std::max(left, std::chrono::milliseconds(1)));
    }
}

void MaskedKeysFilter::accessibilityActiveChanged(bool active) {
    if (active) QTimer::singleShot(0, this, [this] { move_to_front(); });
}

void MaskedKeysFilter::move_to_front() { QCoreApplication::instance()->installEventFilter(this); }

}  // namespace orvane::ui

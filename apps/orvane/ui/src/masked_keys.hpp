// Keeps the characters typed into a masked input (a password or key field) from the screen
// reader. The toolkit hands every key the window receives to the accessibility bus before the
// window sees it, and a screen reader decides whether to echo a key by the field that holds the
// focus when it gets to the key: on a busy machine that can be after Tab has already moved the
// focus on (the toolkit waits only briefly for the bus, then lets the window go on), and the
// last typed characters of a key were spoken. A character typed into a masked input, with no
// other key held and no Ctrl, Alt or Meta, is given to the window straight away instead, and the
// bus never carries it; every other key (Tab, the screen reader's own keys and commands) goes
// the usual way.
//
// The keys that go the usual way reach the window only once the bus has answered for them (the
// bridge holds each until then and gives it back, unless the screen reader kept it), so a
// character that follows such a key is held back until that key is back: "abc", Backspace, "d"
// typed faster than the bus answers still reads "abd", and a character typed after Tab lands
// where Tab has taken the focus. A key the screen reader kept never comes back: what waits
// behind it goes on once the bus has had its time (kBusAnswerLimit).
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include <QAccessible>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace orvane::ui {

class MaskedKeysFilter final : public QObject, public QAccessible::ActivationObserver {
public:
    // Whether the toolkit's bridge holds the keys for the bus: while accessibility is on, as
    // the toolkit tells it, or always (a test's stand-in for the bridge).
    enum class Bridge { while_accessible, always };
    explicit MaskedKeysFilter(Bridge bridge = Bridge::while_accessible);
    ~MaskedKeysFilter() override;
    MaskedKeysFilter(const MaskedKeysFilter&) = delete;
    MaskedKeysFilter& operator=(const MaskedKeysFilter&) = delete;

    // Whether a key press or release of `text` with `modifiers` is a character typed into a
    // masked input, given whether another key is held down.
    static bool is_masked_character(const QString& text, Qt::KeyboardModifiers modifiers, bool other_key_held);

    // How long a key handed to the bus may stay away before what waits behind it goes on: the
    // toolkit's bridge gives up on the bus after a tenth of a second and hands the key back;
    // the rest is room for a busy event loop.
    static constexpr std::chrono::milliseconds kBusAnswerLimit{1000};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The toolkit's accessibility bridge filters the application's events once accessibility
    // turns on; an application's filters run last installed first, so this one is put in front
    // again then.
    void accessibilityActiveChanged(bool active) override;
    void move_to_front();

    // A key given to the window by the bridge once the bus answered: the next entry of the
    // typing order that it stands for goes, after the characters before it; then the characters
    // that waited behind it. False when it stands for no key of the order.
    bool bus_key_back(QObject* window, const QKeyEvent& key);
    // Gives the window the characters at the front of the typing order, up to the first key
    // still on the bus; a key on the bus for longer than kBusAnswerLimit counts as kept.
    void release_front();
    void send(QObject* target, const QKeyEvent& key);

    // One key of the typing order since the first key still on the bus: a key handed to the bus
    // (its kind, code and when), or a character held back for the window.
    struct Typed {
        QEvent::Type type = QEvent::KeyPress;
        int code = 0;
        bool repeat = false;
        std::chrono::steady_clock::time_point handed{};
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> held;  // null: the key is on the bus
        const QEvent* source = nullptr;  // the system's event of a key on the bus
    };

    QSet<int> held_;  // keys pressed and not yet released that went the usual way
    QSet<int> bypassed_;  // keys whose press was given to the window straight away
    Bridge bridge_;
    std::deque<Typed> order_;
    bool sending_ = false;  // a key this filter gives the window is on its way
    QTimer limit_;  // the front key's bus time runs out
};

}  // namespace orvane::ui

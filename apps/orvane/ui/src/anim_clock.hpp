// The UI's one animation clock. Everything that moves by itself (the caret's blink, the busy
// spinner) is a pure function of `ms`, so every instance moves in step. The clock ticks, once
// per rendered frame, only while at least one shown AnimClockUser exists, so an idle window
// renders no frames. Tests and the screenshot tool freeze it and set `ms` themselves.
#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orvane::ui {

class AnimClockDriver;

class AnimClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Milliseconds of the clock; written by the ticks, or by hand while frozen.
    Q_PROPERTY(double ms READ ms WRITE set_ms NOTIFY ms_changed)
    // While true the clock never ticks by itself.
    Q_PROPERTY(bool frozen READ frozen WRITE set_frozen NOTIFY frozen_changed)
    // How many shown elements read the clock.
    Q_PROPERTY(int users READ users NOTIFY users_changed)
    Q_PROPERTY(bool ticking READ ticking NOTIFY ticking_changed)

public:
    // The process-wide clock; every QML engine shares it. UI thread only.
    static AnimClock* instance();
    static AnimClock* create(QQmlEngine*, QJSEngine*);
    ~AnimClock() override;

    double ms() const { return ms_; }
    void set_ms(double ms);
    bool frozen() const { return frozen_; }
    void set_frozen(bool frozen);
    int users() const { return users_; }
    bool ticking() const;

    // Opacity of a blinking caret at clock time `ms`: 1 for the first half of every second.
    Q_INVOKABLE static double caret_opacity(double ms);

    void add_user();
    void remove_user();

Q_SIGNALS:
    void ms_changed();
    void frozen_changed();
    void users_changed();
    void ticking_changed();

private:
    friend class AnimClockDriver;
    AnimClock();
    void update_running();
    void tick();

    double ms_ = 0;
    bool frozen_ = false;
    int users_ = 0;
    QElapsedTimer since_start_;
    std::unique_ptr<AnimClockDriver> driver_;
};

// Marks its place in the item tree as a reader of the clock: while it is shown (it and its
// ancestors visible, in a window) the clock ticks.
class AnimClockUser : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AnimClockUser(QQuickItem* parent = nullptr);
    ~AnimClockUser() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void update_hold(QQuickWindow* shown_in);
    bool holding_ = false;
};

}  // namespace orvane::ui

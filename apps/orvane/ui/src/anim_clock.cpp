/*
 * Turns the shown state of items into a running clock: an item that becomes shown counts as a
 * user, the first user starts the driver, and each frame copies the elapsed time into ms_. Changes
 * to users_ or frozen_ both end in update_running, which alone starts and stops the driver.
 */
#include "anim_clock.hpp"

#include <cmath>

#include <QAbstractAnimation>
#include <QQmlEngine>

namespace orvane::ui {

// An endless animation: the toolkit's animation driver calls it once per frame while it runs.
class AnimClockDriver final : public QAbstractAnimation {
public:
    explicit AnimClockDriver(AnimClock& clock) : clock_(clock) {}
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override { clock_.tick(); }

private:
    AnimClock& clock_;
};

AnimClock* AnimClock::instance() {
    static AnimClock* const clock = new AnimClock();
    return clock;
}

AnimClock* AnimClock::create(QQmlEngine*, QJSEngine*) {
    AnimClock* clock = instance();
    // Without this the QML engine would own the object and delete it with itself, although
    // instance() keeps handing it out.
    QQmlEngine::setObjectOwnership(clock, QQmlEngine::CppOwnership);
    return clock;
}

AnimClock::AnimClock() : driver_(std::make_unique<AnimClockDriver>(*this)) { since_start_.start(); }

AnimClock::~AnimClock() = default;

void AnimClock::set_ms(double ms) {
    if (ms == ms_) return;
    ms_ = ms;
    Q_EMIT ms_changed();
}

void AnimClock::set_frozen(bool frozen) {
    if (frozen == frozen_) return;
    frozen_ = frozen;
    Q_EMIT frozen_changed();
    update_running();
}

bool AnimClock::ticking() const { return driver_->state() == QAbstractAnimation::Running; }

double AnimClock::caret_opacity(double ms) {
    // fmod keeps the sign, so negative times are shifted up: -250 becomes 750 and gives 0, while
    // 1499.9 becomes 499 and gives 1.
    const double phase = std::fmod(std::floor(ms), 1000.0);
    return (phase < 0 ? phase + 1000.0 : phase) < 500.0 ? 1.0 : 0.0;
}

void AnimClock::add_user() {
    ++users_;
    Q_EMIT users_changed();
    update_running();
}

void AnimClock::remove_user() {
    if (users_ == 0) return;
    --users_;
    Q_EMIT users_changed();
    update_running();
}

void AnimClock::update_running() {
    const bool run = users_ > 0 && !frozen_;
    if (run == ticking()) return;
    if (run) {
        // since_start_ keeps counting while the driver is stopped, so ms_ is brought up to date
        // before the first frame.
        tick();
        driver_->start();
    } else {
        driver_->stop();
    }
    Q_EMIT ticking_changed();
}

void AnimClock::tick() { set_ms(static_cast<double>(since_start_.elapsed())); }

AnimClockUser::AnimClockUser(QQuickItem* parent) : QQuickItem(parent) {}

AnimClockUser::~AnimClockUser() {
    // itemChange no longer reaches this class once its destructor has run, so a remaining hold is
    // given back here.
    if (holding_) AnimClock::instance()->remove_user();
}

void AnimClockUser::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        update_hold(data.window);
    } else if (change == ItemVisibleHasChanged) {
        update_hold(window());
    }
}

void AnimClockUser::update_hold(QQuickWindow* shown_in) {
    const bool hold = isVisible() && shown_in != nullptr;
    // holding_ pairs each add_user with one remove_user, however often visibility or window
    // changes repeat.
    if (hold == holding_) return;
    holding_ = hold;
    if (hold) {
        AnimClock::instance()->add_user();
    } else {
        AnimClock::instance()->remove_user();
    }
}

}  // namespace orvane::ui

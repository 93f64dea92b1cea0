// The window callbacks that start-up registers itself, in their order and at the point of
// start-up where their handlers have what they use; the binders it calls register the others. A callback whose handler does not exist in
// this build keeps its slot empty (the window then answers with the default).
//
// Thread contract: UI thread, during start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "orvane/ui/main_window.hpp"

namespace orvane {

// The points of start-up at which a group of callbacks goes on the window, in start-up order.
// A group is registered once everything its handlers reach exists, and before the first timer or
// binder that could make the window call them.
enum class CallbackStage : std::uint8_t {
    FirstValuesShown,      // the window holds its first values: clipboard and privacy shortcuts
    ArchiveOpened,         // the history archive exists: the history page and the cable install
    DeviceChoicesBuilt,    // the device choices exist: closing a history record
    SettingsBound,         // the settings cell exists: speaker volume and node choice
    AccountClientCreated,  // the account client exists (or is known to be missing): Start
    DriverStatusShown,     // the cable status is shown: cable set-up, appearance, onboarding
    AccountTimersStarted,  // the account timers run: a refresh the user asks for
    VoicesBound,           // the voice pickers exist: service, direction, voices and keys
    VenueInstalled,        // the venue page exists: the device and source pickers
    DeviceTimersStarted,   // the device timers run: refreshing the device lists
    LateTimersStarted,     // every timer runs: session, account, sign-in and guide actions
};

// Every stage, in start-up order.
inline constexpr CallbackStage kCallbackStages[] = {
    CallbackStage::FirstValuesShown,     CallbackStage::ArchiveOpened,       CallbackStage::DeviceChoicesBuilt,
    CallbackStage::SettingsBound,        CallbackStage::AccountClientCreated, CallbackStage::DriverStatusShown,
    CallbackStage::AccountTimersStarted, CallbackStage::VoicesBound,          CallbackStage::VenueInstalled,
    CallbackStage::DeviceTimersStarted,  CallbackStage::LateTimersStarted,
};

struct StartupCallback {
    CallbackStage stage;
    ui::CallbackId id;
    std::string_view name;
};

// The 52 registrations in order.
std::span<const StartupCallback> startup_callback_table();

class StartupCallbacks {
public:
    // Registers one callback's handler on the window.
    using Install = std::function<void(ui::MainWindow&)>;

    // The handler of `id`; a later call replaces an earlier one.
    void provide(ui::CallbackId id, Install install);
    bool provided(ui::CallbackId id) const { return installers_.contains(id); }

    // Registers, in table order, every row of `stage` that has a handler. `observe`, when set,
    // sees each registration right after it.
    void register_stage(ui::MainWindow& window, CallbackStage stage) const;
    void set_observer(std::function<void(const StartupCallback&)> observe) { observe_ = std::move(observe); }

private:
    std::map<ui::CallbackId, Install> installers_;
    std::function<void(const StartupCallback&)> observe_;
};

// The phone number the two SMS-code requests send: spaces and "-" removed from the trimmed
// number; a number starting with "+" as it is, else the trimmed country code ("+86" when empty,
// a "+" put in front when missing) followed by the number.
std::string format_phone_number(std::string_view number, std::string_view country_code);

}  // namespace orvane

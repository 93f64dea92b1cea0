// The window callbacks that start-up registers itself, in their order and at their start-up
// steps; the binders it calls register the others. A callback whose handler does not exist in
// this build keeps its slot empty (the window then answers with the default).
//
// Thread contract: UI thread, during start-up.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "orvane/ui/main_window.hpp"

namespace orvane {

struct StartupCallback {
    int step;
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

    // Registers, in table order, every row of `step` that has a handler. `observe`, when set,
    // sees each registration right after it.
    void register_step(ui::MainWindow& window, int step) const;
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

// A line-oriented command language that drives the main window from behind its controls: set
// properties, raise callbacks, call the window's functions, read properties and wait for them.
// The development tool's scenarios and the program's test control channel share it; each adds
// verbs of its own (add_verb). The test control channel adds the user's own steps (press,
// choose, type, key: a click or key presses on a shown control); set, invoke and call arrange
// the world a test starts from and never stand for a step a user takes.
//
// Built-in verbs, one command per line (blank lines and lines starting with '#' do nothing):
//   set NAME VALUE          any property; true/false, an integer, a number, a JSON array for a
//                           list, or the rest of the line as text
//   invoke CALLBACK [ARGS]  raises the callback as the UI does, with or without an invoker;
//                           arguments are separated by spaces, a last text argument takes the
//                           rest of the line
//   call FUNCTION [ARG]     open_hifi_cable_guide STEP, toggle_language_side_menu SIDE,
//                           open_language_menu SLOT, cancel_audio_preparation,
//                           redetect_audio_devices, start_configuration_guide,
//                           open_account_settings, finish_onboarding_wizard,
//                           toggle_session (the start button: start or stop in one step)
//   print NAME              prints "NAME=<value>"
//   wait NAME VALUE MS      lets the UI loop run until the property reads VALUE; when MS
//                           milliseconds pass first, prints "timeout NAME=<value>"
//   sleep MS                lets the UI loop run for MS milliseconds
//   unhandled               prints "unhandled=<names>": the callbacks whose slot has no handler,
//                           in table order, separated by commas
// Values read as texts as they are, true/false, integers, numbers in their shortest form, and
// lists as a compact JSON array (one-role lists as plain values, others as objects by role).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane::ui {

// How commands reach the UI thread and let time pass.
class CommandPump {
public:
    virtual ~CommandPump() = default;
    // Runs `work` on the UI thread and returns once it has run; false (not run) when the UI
    // loop no longer runs.
    virtual bool run_on_ui(const std::function<void()>& work) = 0;
    // Lets the UI loop run until `done` (evaluated on the UI thread) holds or `limit` passes.
    // True when it held.
    virtual bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
};

// For a driver on the UI thread over a manual loop (the development tool): work runs at once;
// waiting runs the loop in real time, so posted results arrive and timers fire.
class ManualLoopPump final : public CommandPump {
public:
    explicit ManualLoopPump(ManualUiLoop& loop) : loop_(loop) {}
    bool run_on_ui(const std::function<void()>& work) override;
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override;

private:
    ManualUiLoop& loop_;
};

// For a driver on another thread (a reader of commands): work is posted and awaited; waiting
// checks again every 20 ms from the driver's thread, so the UI thread never blocks.
class PostingPump final : public CommandPump {
public:
    explicit PostingPump(std::shared_ptr<UiLoop> loop) : loop_(std::move(loop)) {}
    bool run_on_ui(const std::function<void()>& work) override;
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override;

private:
    std::shared_ptr<UiLoop> loop_;
};

struct CommandResult {
    enum class Status : std::uint8_t {
        ok,
        timeout,  // a wait ran out; `lines` holds "timeout NAME=<value>"
        error,    // a bad command; `error` says why; nothing was changed
        stop,     // the driver should stop reading (a verb such as quit)
    };
    Status status = Status::ok;
    std::vector<std::string> lines;  // output, one line each, without line breaks
    std::string error;

    static CommandResult fail(std::string text) { return {Status::error, {}, std::move(text)}; }
    static CommandResult output(std::vector<std::string> lines) { return {Status::ok, std::move(lines), {}}; }
};

class WindowCommandInterpreter {
public:
    // A verb of the driver's own: gets the text after the verb and its space.
    using Verb = std::function<CommandResult(std::string_view arguments)>;

    // `pump` must outlive the interpreter. The window is used only through the pump.
    WindowCommandInterpreter(std::shared_ptr<MainWindow> window, CommandPump& pump);

    // Adds a verb or replaces a built-in one.
    void add_verb(std::string verb, Verb handler);

    // Runs one line. Any thread the pump allows.
    CommandResult execute(std::string_view line);

    CommandPump& pump() { return pump_; }
    const std::shared_ptr<MainWindow>& window() const { return window_; }

private:
    CommandResult set(std::string_view arguments);
    CommandResult invoke(std::string_view arguments);
    CommandResult call(std::string_view arguments);
    CommandResult print(std::string_view arguments);
    CommandResult wait(std::string_view arguments);
    CommandResult sleep(std::string_view arguments);
    CommandResult unhandled(std::string_view arguments);
    // Runs `work` on the UI thread; an error result when the loop no longer runs.
    CommandResult on_ui(const std::function<CommandResult()>& work);

    std::shared_ptr<MainWindow> window_;
    CommandPump& pump_;
    std::map<std::string, Verb, std::less<>> verbs_;
};

// The property's value as print shows it. UI thread.
std::string format_property_value(const MainWindow& window, Prop prop);

}  // namespace orvane::ui

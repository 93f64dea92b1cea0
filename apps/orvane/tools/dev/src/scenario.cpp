/*
 * Drives a headless window from lines of text and turns the outcome into an exit code.
 * run_scenario_command picks the input stream and calls make_scenario_context, which builds the
 * context and runs the installs on it; run_scenario then hands each line to the context's
 * interpreter. Session commands that handlers send wait in the context's channel until a
 * print-commands line takes them out and format_session_command renders them. The installs must
 * have run before the first line is executed.
 */
#include "scenario.hpp"

#include <fstream>
#include <iostream>

#include <fmt/format.h>

#include "orvane/audio/playback_queue.hpp"
#include "orvane/core/log.hpp"
#include "settings/settings_store.hpp"

namespace orvane::dev {
namespace {

// The program's channel capacity; the queues only need to exist.
constexpr std::size_t kCommandCapacity = 32;
constexpr std::size_t kQueueSamples = 4800;

std::string_view direction_name(Direction direction) { return direction == Direction::Speak ? "Speak" : "Listen"; }

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list:
// pump needs loop, and interpreter needs both window and pump, so moving their declarations can
// break construction.
ScenarioContext::ScenarioContext(Settings initial, std::shared_ptr<platform::Launcher> launcher_in)
    : loop(std::make_shared<ui::ManualUiLoop>()),
      window(ui::MainWindow::create_headless()),
      weak_window(window),
      settings(std::make_shared<Guarded<Settings>>(std::move(initial))),
      command_channel(SessionCommands::create(kCommandCapacity, PlaybackQueue::create(kQueueSamples),
                                              PlaybackQueue::create(kQueueSamples))),
      launcher(std::move(launcher_in)),
      pump(*loop),
      interpreter(window, pump) {
    // Capturing this holds because the context can be neither copied nor moved and the interpreter
    // is its own member.
    interpreter.add_verb("print-commands", [this](std::string_view arguments) {
        if (!arguments.empty()) return ui::CommandResult::fail("print-commands takes no argument");
        // The loop below stops as soon as nothing is queued instead of waiting, so a repeat with
        // no new commands prints no lines.
        std::vector<std::string> lines;
        while (auto envelope = command_channel.receiver.try_receive()) lines.push_back(format_session_command(*envelope));
        return ui::CommandResult::output(std::move(lines));
    });
}

// This body runs before any member is destroyed, so the loop ends while the handlers and
// keep_alive still exist.
ScenarioContext::~ScenarioContext() { loop->end(); }

std::unique_ptr<ScenarioContext> make_scenario_context(Settings settings, std::shared_ptr<platform::Launcher> launcher,
                                                       std::span<const ScenarioInstall> installs) {
    auto context = std::make_unique<ScenarioContext>(std::move(settings), std::move(launcher));
    // Order matters: install_settings_handlers fills meeting_pair and install_history_page fills
    // archive, and later installs copy both.
    for (const auto install : installs) install(*context);
    return context;
}

std::string format_session_command(const SessionCommandEnvelope& envelope) {
    const SessionCommand& command = envelope.command;
    const Direction direction = command.direction();
    // A stop must return here, since std::get below throws when the command holds no Start.
    if (!command.is_start()) return fmt::format("Stop {} {}", direction_name(direction), envelope.sequence);
    const auto& start = std::get<SessionCommand::Start>(command.value);
    const bool speak = direction == Direction::Speak;
    return fmt::format("Start {} {} {} {}>{}", direction_name(direction), envelope.sequence,
                       provider_display_name(start.provider),
                       speak ? start.languages.speak_source() : start.languages.listen_source(),
                       speak ? start.languages.speak_target() : start.languages.listen_target());
}

int run_scenario(ScenarioContext& context, std::istream& input, std::string_view source, const LineSink& out,
                 const LineSink& err) {
    std::string line;
    // Blank lines count too, so a bad third line of demo.txt is reported as demo.txt:3.
    for (int number = 1; std::getline(input, line); ++number) {
        const ui::CommandResult result = context.interpreter.execute(line);
        // Printed before the status is looked at, so a timeout's own line still appears ahead of
        // the return.
        for (const auto& text : result.lines) out(text);
        switch (result.status) {
            case ui::CommandResult::Status::ok:
                break;
            case ui::CommandResult::Status::timeout:
                return 1;
            case ui::CommandResult::Status::error:
                err(fmt::format("{}:{}: {}", source, number, result.error));
                return 2;
            case ui::CommandResult::Status::stop:
                return 0;
        }
    }
    // Work the last commands started but nobody waited for still runs, as in the program.
    context.loop->run_pending();
    return 0;
}

int run_scenario_command(std::span<const std::string> arguments) {
    if (arguments.size() != 1) {
        log_line(LogStream::Err, "usage: orvane-dev scenario FILE", {});
        return 2;
    }
    const std::string& file = arguments[0];
    // Declared outside the branch because input may refer to it for the whole run; with "-" it is
    // never opened.
    std::ifstream opened;
    if (file != "-") {
        opened.open(file);
        if (!opened) {
            log_line(LogStream::Err, fmt::format("orvane-dev: cannot read {}", file), {});
            return 2;
        }
    }
    std::istream& input = file == "-" ? std::cin : opened;
    auto context = make_scenario_context(load_settings(), platform::system_launcher());
    // One write per line, so the lines keep their order with the handlers' own diagnostics.
    return run_scenario(
        *context, input, file == "-" ? "stdin" : file, [](std::string_view text) { log_line(LogStream::Out, text, {}); },
        [](std::string_view text) { log_line(LogStream::Err, text, {}); });
}

}  // namespace orvane::dev

/*
 * Chooses a subcommand by the first argument and returns its exit code, or prints the usage text.
 * One macro list is expanded twice, into function declarations and into the table, so a name, its
 * help text and its function stay together. Both dispatch and print_usage walk that table through
 * subcommands(). Asking for help gives 0, while an empty or unknown command gives 2.
 */
#include "subcommands.hpp"

#include <fmt/format.h>

#include "orvane/core/log.hpp"

namespace orvane::dev {

// One line per subcommand: X(name, "usage", "summary"). The function is run_<name>_command.
#define ORVANE_DEV_SUBCOMMANDS(X)                                                                                  \
    X(scenario, "FILE", "runs a scenario of window commands on the headless window (FILE - reads standard input)") \
    X(account, "origin|store-login TOKEN|token|profile|sign-out",                                                 \
      "runs one account operation against ORVANE_SERVER_URL; prints \"ok ...\" or \"error TEXT\"")          \
    X(voice,                                                                                                     \
      "qwen-create --region intl|beijing [--workspace ID] --name PREFIX --lang zh|en --wav FILE [--text T]"      \
      "|doubao-query --prepaid ID|--postpaid ID",                                                                \
      "runs one voice enrollment request with the keys of the environment; prints \"ok ...\" or \"error TEXT\"") \
    X(venue, "--input REF --output SINK=LANG... --service qwen|doubao --seconds N",                              \
      "runs one personal-key venue session with the keys of the environment, stops it after N seconds; prints "  \
      "\"ok phase=NAME notice=TEXT\"")

// For the scenario entry this declares run_scenario_command; an entry whose function is defined
// nowhere fails at link time.
#define ORVANE_DEV_DECLARE(name, usage, summary) int run_##name##_command(std::span<const std::string> arguments);
ORVANE_DEV_SUBCOMMANDS(ORVANE_DEV_DECLARE)
#undef ORVANE_DEV_DECLARE

std::span<const Subcommand> subcommands() {
// The typed name is the identifier itself turned into a string, so it can only contain characters
// allowed in a C++ identifier.
#define ORVANE_DEV_ENTRY(name, usage, summary) Subcommand{#name, usage, summary, &run_##name##_command},
    // Static, because the returned span points into the table and must stay valid after the call.
    static const Subcommand table[] = {ORVANE_DEV_SUBCOMMANDS(ORVANE_DEV_ENTRY)};
#undef ORVANE_DEV_ENTRY
    return table;
}

namespace {

// On standard output when asked for with --help, on standard error after a wrong call.
void print_usage(LogStream stream) {
    std::string text = "usage: orvane-dev COMMAND [ARGUMENTS]\n";
    for (const auto& command : subcommands()) {
        text += fmt::format("  {} {}\n      {}\n", command.name, command.usage, command.summary);
    }
    // Drops the newline of the last entry, as log_line is given text without a closing newline
    // elsewhere too. The heading guarantees the text is not empty.
    text.pop_back();
    log_line(stream, text, {});
}

}  // namespace

int dispatch(std::span<const std::string> arguments) {
    if (arguments.empty()) {
        print_usage(LogStream::Err);
        return 2;
    }
    if (arguments[0] == "--help" || arguments[0] == "-h") {
        print_usage(LogStream::Out);
        return 0;
    }
    for (const auto& command : subcommands()) {
        // The name is cut off: "voice qwen-create --region intl" reaches run_voice_command
        // starting at qwen-create.
        if (command.name == arguments[0]) return command.run(arguments.subspan(1));
    }
    log_line(LogStream::Err, fmt::format("orvane-dev: unknown command \"{}\"", arguments[0]), {});
    print_usage(LogStream::Err);
    return 2;
}

}  // namespace orvane::dev

// The subcommands of orvane-dev. Each lives in its own file of this folder as
//   int run_<name>_command(std::span<const std::string> arguments);
// and is listed once in subcommands.cpp. Arguments are those after the subcommand's name; the
// result is the program's exit code. Output goes to standard output, errors to standard error.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane::dev {

struct Subcommand {
    std::string_view name;
    std::string_view usage;  // the arguments, e.g. "FILE"
    std::string_view summary;
    int (*run)(std::span<const std::string> arguments);
};

std::span<const Subcommand> subcommands();

// Runs `arguments` (without the program name): the named subcommand, or the usage text.
int dispatch(std::span<const std::string> arguments);

}  // namespace orvane::dev

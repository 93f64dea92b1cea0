// The audio host's command line: list the selectable processes, or capture one process tree
// (or everything but the application's tree).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "orvane/core/result.hpp"
#include "orvane/platform/process_info.hpp"

namespace orvane::audio_host {

using platform::Pid;

// A failure text: it becomes the "message" of the error line unchanged.
struct HostFailure {
    std::string message;
    std::string display() const { return message; }
    friend bool operator==(const HostFailure&, const HostFailure&) = default;
};

// All audio of the machine except the excluded application's tree.
struct SystemTarget {
    friend bool operator==(const SystemTarget&, const SystemTarget&) = default;
};

// One process tree, with the identity the process list reported for its root.
struct ProcessTarget {
    Pid pid = 0;                       // never 0
    std::string expected_exe;          // never empty
    std::uint64_t expected_start = 0;  // FILETIME units; never 0
    friend bool operator==(const ProcessTarget&, const ProcessTarget&) = default;
};

using CaptureTarget = std::variant<SystemTarget, ProcessTarget>;

struct ListCommand {
    friend bool operator==(const ListCommand&, const ListCommand&) = default;
};

struct CaptureCommand {
    CaptureTarget target;
    // The application that started the host; its tree is never captured. Never 0.
    Pid excluded_pid = 0;
    friend bool operator==(const CaptureCommand&, const CaptureCommand&) = default;
};

// "--help" (or "-h") alone: the usage on standard output, nothing else.
struct HelpCommand {
    friend bool operator==(const HelpCommand&, const HelpCommand&) = default;
};

using HostCommand = std::variant<ListCommand, CaptureCommand, HelpCommand>;

// What --help prints: the three forms of the command line and the rules a caller meets, the
// number rules and every kind of line on standard error (the JSON events, the statistics lines
// the capture pipeline writes).
std::string_view host_usage();

// The arguments after the program name. The checks run in a fixed order and the first that
// fails decides the text ("arguments must be flag/value pairs", "unknown or duplicate
// argument", "one excluded parent PID is required", "exactly one positive excluded PID is
// required", "target is required", "process identity is not valid for system capture",
// "target must be system or pid:N", "expected executable is required", "expected process
// creation time is required").
Result<HostCommand, HostFailure> parse_host_arguments(std::span<const std::string> args);

// A decimal number as the command line writes PIDs and creation times: an optional single
// "+", then one or more ASCII digits and nothing else (leading zeros allowed); none when the
// text breaks that rule or the value does not fit.
std::optional<std::uint32_t> parse_u32_argument(std::string_view text);
std::optional<std::uint64_t> parse_u64_argument(std::string_view text);

}  // namespace orvane::audio_host

/*
 * Turns the host's command line into one typed command, or into a failure with a short text. The
 * lone-word forms are matched first; all else is read as flag/value pairs into a table indexed by
 * flag, and only then checked, so flags may come in any order. The numbers go through one strict
 * reader of decimal digits, and zero is refused afterwards by the caller. Nothing here looks at
 * running processes: the values are checked for form alone.
 */
#include "host_command.hpp"

#include <array>
#include <charconv>

namespace orvane::audio_host {

namespace {

template <class T>
std::optional<T> parse_unsigned(std::string_view text) {
    // Only one sign is dropped: "+7" gives 7, "++7" fails at the digit loop, and "+" alone is
    // caught by the empty test.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars alone would also take what follows the digits; every byte must be a digit.
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits alone left, this catches overflow: "4294967296" is refused as 32 bits but read
    // as 64 bits. Zero passes, so callers that need a positive number test for it themselves.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

HostFailure failure(std::string_view text) { return HostFailure{std::string(text)}; }

// The enumerators index both kFlagNames and the parser's table of values, so their order must
// match the names below. kFlagCount stays last: it is the size of both arrays and also the mark
// for a flag not found.
enum Flag : std::size_t { kTarget, kExcludePids, kExpectedExe, kExpectedStart, kFlagCount };

constexpr std::array<std::string_view, kFlagCount> kFlagNames{"--target", "--exclude-pids", "--expected-exe",
                                                              "--expected-start"};

}  // namespace

std::optional<std::uint32_t> parse_u32_argument(std::string_view text) { return parse_unsigned<std::uint32_t>(text); }

std::optional<std::uint64_t> parse_u64_argument(std::string_view text) { return parse_unsigned<std::uint64_t>(text); }

// The number ranges and forms promised here are kept by parse_unsigned and the zero tests in
// parse_host_arguments; change them together.
std::string_view host_usage() {
    return "usage: orvane-audio-host --list\n"
           "       orvane-audio-host --target pid:N --exclude-pids PID --expected-exe PATH --expected-start TIME\n"
           "       orvane-audio-host --target system --exclude-pids PID\n"
           "\n"
           "--list prints one JSON array of the processes playing audio on standard output:\n"
           "  [{\"id\":\"pid:N\",\"label\":...,\"exe\":...,\"start_time\":N,\"active\":...}, ...]\n"
           "--target pid:N captures what process N and its children play; --expected-exe and\n"
           "  --expected-start are its \"exe\" and \"start_time\" as --list reported them, so a\n"
           "  process that ended and gave its PID to another is refused.\n"
           "--target system captures everything the system plays except the excluded tree.\n"
           "--exclude-pids PID names the application that started the host: it must be the host's\n"
           "  own parent process (the caller itself, not a shell or a wrapper in between), and the\n"
           "  target must lie outside its process tree. Run from a shell, $$ is that shell, and a\n"
           "  player started from the same shell is inside its tree: start the player elsewhere\n"
           "  (another terminal, or setsid -f).\n"
           "N, PID and TIME are decimal numbers: ASCII digits (leading zeros allowed), optionally\n"
           "  after one \"+\"; N and PID from 1 to 4294967295, TIME from 1 to 18446744073709551615.\n"
           "\n"
           "A capture writes raw PCM (mono, 16-bit little-endian, 48000 Hz) on standard output and\n"
           "its events on standard error, one JSON object a line: first {\"event\":\"format\",...},\n"
           "later {\"event\":\"error\",\"code\":...,\"message\":...}. Standard error also carries the\n"
           "capture's statistics, lines that are not JSON and start with ORVANE_CAPTURE:\n"
           "  ORVANE_CAPTURE rate=48000 channels=2 accepted_frames=N dropped_frames=N discontinuities=N\n"
           "  at most one a second, while frames are lost (a reader of standard output that falls\n"
           "  behind, also while it stalls) or, with ORVANE_AUDIO_DIAGNOSTICS set, every second.\n"
           "It runs until SIGINT or SIGTERM. Exit status 0 on success, 1 after an error line.\n";
}

Result<HostCommand, HostFailure> parse_host_arguments(std::span<const std::string> args) {
    if (args.size() == 1 && args[0] == "--list") return HostCommand{ListCommand{}};
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return HostCommand{HelpCommand{}};
    // An empty command line has an even count and passes here; it is refused below for want of the
    // excluded PID.
    if (args.size() % 2 != 0) return fail(failure("arguments must be flag/value pairs"));

    // The views point into the caller's strings, and an empty optional means the flag was not
    // given, which differs from one given an empty value.
    std::array<std::optional<std::string_view>, kFlagCount> values;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        std::size_t flag = kFlagCount;
        for (std::size_t f = 0; f < kFlagCount; ++f) {
            if (args[i] == kFlagNames[f]) flag = f;
        }
        // A repeated flag is refused even with the same value, so neither occurrence silently
        // wins. The value itself is taken whatever it looks like, even if it is spelled like a
        // flag.
        if (flag == kFlagCount || values[flag]) return fail(failure("unknown or duplicate argument"));
        values[flag] = args[i + 1];
    }

    if (!values[kExcludePids]) return fail(failure("one excluded parent PID is required"));
    // A list such as "12,13" fails here, since a comma is not a digit.
    const auto excluded = parse_u32_argument(*values[kExcludePids]);
    if (!excluded || *excluded == 0) return fail(failure("exactly one positive excluded PID is required"));

    if (!values[kTarget]) return fail(failure("target is required"));
    const std::string_view target = *values[kTarget];
    if (target == "system") {
        if (values[kExpectedExe] || values[kExpectedStart]) {
            return fail(failure("process identity is not valid for system capture"));
        }
        return HostCommand{CaptureCommand{SystemTarget{}, *excluded}};
    }

    constexpr std::string_view kPidPrefix = "pid:";
    // Stays empty for a missing prefix as well as for a bad number, so "1234", "pid:" and
    // "pid:12x" all end in the one refusal below, together with "pid:0".
    std::optional<std::uint32_t> pid;
    if (target.starts_with(kPidPrefix)) pid = parse_u32_argument(target.substr(kPidPrefix.size()));
    if (!pid || *pid == 0) return fail(failure("target must be system or pid:N"));

    if (!values[kExpectedExe] || values[kExpectedExe]->empty()) {
        return fail(failure("expected executable is required"));
    }
    std::optional<std::uint64_t> start;
    if (values[kExpectedStart]) start = parse_u64_argument(*values[kExpectedStart]);
    if (!start || *start == 0) return fail(failure("expected process creation time is required"));

    // The path is copied into its own string here, so the command does not depend on the
    // arguments' lifetime.
    return HostCommand{CaptureCommand{ProcessTarget{*pid, std::string(*values[kExpectedExe]), *start}, *excluded}};
}

}  // namespace orvane::audio_host

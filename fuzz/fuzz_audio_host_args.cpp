// The audio host's command line: the input cut at NUL bytes into arguments.
#include <limits>
#include <optional>

#include "fuzz_support.hpp"
#include "host_command.hpp"

namespace {

// The number rules read once more, plainly: one optional "+", then ASCII digits and nothing
// else, the value built digit by digit and refused once it leaves the range.
template <class T>
std::optional<T> plain_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<T>(c - '0');
        if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
        value = static_cast<T>(value * 10 + digit);
    }
    return value;
}

// The value of `flag` among flag/value pairs, when it occurs.
std::optional<std::string_view> value_of(const std::vector<std::string>& args, std::string_view flag) {
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == flag) return args[i + 1];
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::audio_host;
    using orvane::fuzz::check;
    const std::string_view text = orvane::fuzz::as_text(data, size);
    const std::vector<std::string> args = orvane::fuzz::split_at_nul(text);
    auto command = parse_host_arguments(args);
    if (!command) check(!command.error().message.empty(), "a refusal says why");

    // A capture holds exactly the numbers its arguments write, none of them 0.
    if (command && std::holds_alternative<CaptureCommand>(*command)) {
        const auto& capture = std::get<CaptureCommand>(*command);
        const auto excluded = value_of(args, "--exclude-pids");
        check(excluded && plain_number<std::uint32_t>(*excluded) == capture.excluded_pid && capture.excluded_pid != 0,
              "the excluded PID is the number its argument writes");
        if (const auto* process = std::get_if<ProcessTarget>(&capture.target)) {
            const auto target = value_of(args, "--target");
            check(target && target->starts_with("pid:") &&
                      plain_number<std::uint32_t>(target->substr(4)) == process->pid && process->pid != 0,
                  "the target PID is the number its argument writes");
            const auto start = value_of(args, "--expected-start");
            check(start && plain_number<std::uint64_t>(*start) == process->expected_start &&
                      process->expected_start != 0,
                  "the creation time is the number its argument writes");
        }
    }

    const auto u32 = parse_u32_argument(text);
    const auto u64 = parse_u64_argument(text);
    check(u32 == plain_number<std::uint32_t>(text), "a 32-bit number follows the number rules");
    check(u64 == plain_number<std::uint64_t>(text), "a 64-bit number follows the number rules");
    if (u32) check(u64 && *u64 == *u32, "a 32-bit number reads the same as a 64-bit one");
    return 0;
}

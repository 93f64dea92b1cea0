// The audio host's command line: the input cut at NUL bytes into arguments.
#include "fuzz_support.hpp"
#include "host_command.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::audio_host;
    const std::string_view text = orvane::fuzz::as_text(data, size);
    const std::vector<std::string> args = orvane::fuzz::split_at_nul(text);
    auto command = parse_host_arguments(args);
    if (!command) orvane::fuzz::check(!command.error().message.empty(), "a refusal says why");
    const auto u32 = parse_u32_argument(text);
    const auto u64 = parse_u64_argument(text);
    if (u32) orvane::fuzz::check(u64 && *u64 == *u32, "a 32-bit number reads the same as a 64-bit one");
    return 0;
}

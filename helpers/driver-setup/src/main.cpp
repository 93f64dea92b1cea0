// orvane-driver-setup: creates the program's two virtual cables on the sound server when they
// are missing. Takes no arguments and needs no special rights. Exit status 0 when both cables
// exist afterwards; 1 after one line on standard error otherwise. `--help` prints the usage and
// touches nothing; any other argument is refused with status 2, before the sound server is
// reached.
#include <cstdio>
#include <string>
#include <string_view>

#include "cable_setup.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: orvane-driver-setup\n"
    "\n"
    "Creates the two virtual cables on the running sound server when they are missing: the\n"
    "Speak cable (the sink OrvaneVirtualMic, whose monitor OrvaneVirtualMic.capture is the\n"
    "meeting application's microphone) and the Listen cable (the sink OrvaneMeetingBus, the\n"
    "meeting application's speaker, captured as OrvaneMeetingBus.capture). A cable that exists\n"
    "is left as it is. Exit status 0 when both exist afterwards, 1 after one line on standard\n"
    "error otherwise.\n";

void write(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        write(stdout, kUsage);
        return 0;
    }
    if (argc > 1) {
        write(stderr, "orvane-driver-setup: unknown argument \"" + std::string(argv[1]) + "\"\n");
        write(stderr, kUsage);
        return 2;
    }
    auto created = orvane::driver_setup::create_missing_cables();
    if (!created) {
        write(stderr, "orvane-driver-setup: " + created.error() + "\n");
        return 1;
    }
    return 0;
}

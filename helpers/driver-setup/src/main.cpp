// orvane-driver-setup: creates the program's two virtual cables on the sound server when they
// are missing. Takes no arguments and needs no special rights. Exit status 0 when both cables
// exist afterwards; 1 after one line on standard error otherwise.
#include <cstdio>
#include <string>

#include "cable_setup.hpp"

int main() {
    auto created = orvane::driver_setup::create_missing_cables();
    if (!created) {
        const std::string line = "orvane-driver-setup: " + created.error() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return 1;
    }
    return 0;
}

// orvane-dev: the development build's command-line driver (see subcommands.hpp).
#include <string>
#include <vector>

#include "subcommands.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return orvane::dev::dispatch(arguments);
}

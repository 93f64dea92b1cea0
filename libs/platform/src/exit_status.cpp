// The exit status as its owner reads it, on every system.
#include "orvane/platform/child_process.hpp"

#include <fmt/format.h>

namespace orvane::platform {

std::string ExitStatus::display() const {
    return kind == Kind::exited ? fmt::format("exit status: {}", value) : fmt::format("signal: {}", value);
}

}  // namespace orvane::platform

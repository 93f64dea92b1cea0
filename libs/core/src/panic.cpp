/*
 * Throws failures as Panic exceptions and counts the Panic objects alive on each thread, so that
 * panic_in_flight() can tell whether one exists on the calling thread.
 */
#include "orvane/core/panic.hpp"

#include <utility>

namespace orvane {
namespace {
thread_local int live_panics = 0;
}

Panic::Panic(std::string message) : message_(std::move(message)) { ++live_panics; }
// A copy runs the destructor too, so it has to be counted. No move constructor is declared, so
// moves also come here.
Panic::Panic(const Panic& other) : std::exception(other), message_(other.message_) { ++live_panics; }
Panic& Panic::operator=(const Panic& other) = default;
Panic::~Panic() { --live_panics; }

void panic(std::string message) { throw Panic(std::move(message)); }

bool panic_in_flight() noexcept { return live_panics > 0; }

}  // namespace orvane
